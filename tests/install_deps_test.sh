#!/usr/bin/env bash
# tools/install-test-deps.sh against fake dpkg, apt-get, id and sudo: what
# it takes as installed, what it runs, as whom, and what it tells a user who
# can install nothing. Nothing on the machine is installed or queried.
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/tools/install-test-deps.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The fakes keep their state in $FAKE: "installed" and "removed" (package
# names, a line each), "archs", "uid"; they log what they are asked to do.
bin=$scratch/bin
mkdir -p "$bin"
for tool in bash env grep cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
# Asked once per package: it reads its lists without starting more programs.
cat >"$bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
pkg=${!#}
listed() { local line; while read -r line; do [ "$line" = "$pkg" ] && return 0; done <"$1"; return 1; }
if listed "$FAKE/installed"; then printf 'install ok installed'
elif listed "$FAKE/removed"; then printf 'deinstall ok config-files'
else echo "dpkg-query: no packages found matching $pkg" >&2; exit 1; fi
FAKE
cat >"$bin/dpkg" <<'FAKE'
#!/usr/bin/env bash
case $1 in
  --print-foreign-architectures) cat "$FAKE/archs" ;;
  --add-architecture) echo "${VIA:-}dpkg $*" >>"$FAKE/log"; echo "$2" >>"$FAKE/archs" ;;
  *) exit 2 ;;
esac
FAKE
# Installs what it is asked to, but never a package listed in "broken";
# exits 100 when "apt-fails" exists.
cat >"$bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "${VIA:-}${DEBIAN_FRONTEND:+$DEBIAN_FRONTEND: }apt-get $*" >>"$FAKE/log"
[ -e "$FAKE/apt-fails" ] && exit 100
if [ "$1" = install ]; then
  for arg in "$@"; do
    case $arg in -*|install) ;; *) grep -qx "$arg" "$FAKE/broken" || echo "$arg" >>"$FAKE/installed" ;; esac
  done
fi
exit 0
FAKE
cat >"$bin/id" <<'FAKE'
#!/usr/bin/env bash
cat "$FAKE/uid"
FAKE
cat >"$bin/sudo" <<'FAKE'
#!/usr/bin/env bash
VIA="sudo " exec "$@"
FAKE
chmod +x "$bin"/*

base="cmake g++ make libgtest-dev libgmock-dev libxxhash-dev"
fuzz="clang libclang-rt-14-dev"
exfat="exfat-fuse exfatprogs"
windows="g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine64 qemu-user-static wine32:i386 zip unzip clang-tidy"
quiet="noninteractive: apt-get install -y -qq"

# PATH for a user without sudo: the same tools less sudo.
nosudo=$scratch/nosudo
mkdir -p "$nosudo"
for f in "$bin"/*; do [ "${f##*/}" = sudo ] || ln -s "$f" "$nosudo/"; done

fail=0 pass=0
# A case: its name, then KEY=VALUE words. args: the script's arguments;
# uid (default 0) and sudo=yes; installed, removed (config files left),
# archs (foreign), broken (apt-get "installs" them but they stay missing):
# package lists; aptfails=yes: apt-get exits 100. Expected: status (or
# "nonzero"), log (the commands run, ";" between them), err (held by stderr).
check() {
  local name=$1 args= uid=0 sudo=no installed= removed= archs= broken= aptfails=no status=0 log= err=
  shift
  local kv
  for kv in "$@"; do local "$kv"; done
  FAKE=$scratch/state
  rm -rf "$FAKE" && mkdir -p "$FAKE"
  local list
  for list in installed removed archs broken; do tr ' ' '\n' <<<"${!list}" >"$FAKE/$list"; done
  echo "$uid" >"$FAKE/uid"
  : >"$FAKE/log"
  [ "$aptfails" = yes ] && touch "$FAKE/apt-fails"
  local path=$nosudo got=0
  [ "$sudo" = yes ] && path=$bin
  # shellcheck disable=SC2086  # the arguments are words
  FAKE=$FAKE PATH=$path "$bin/env" -u DEBIAN_FRONTEND "$bin/bash" "$script" $args \
    >"$scratch/out" 2>"$scratch/err" || got=$?
  local expected_log ok=yes
  expected_log=$(tr ';' '\n' <<<"$log")
  if [ "$status" = nonzero ]; then [ "$got" -ne 0 ] || ok=no; else [ "$got" = "$status" ] || ok=no; fi
  [ "$(cat "$FAKE/log")" = "$expected_log" ] || ok=no
  [ -z "$err" ] || grep -qF -- "$err" "$scratch/err" || ok=no
  if [ "$ok" = yes ]; then
    pass=$((pass + 1)); echo "ok   $name"
  else
    fail=$((fail + 1)); echo "FAIL $name: status $got (expected $status)"
    echo "  log:"; sed 's/^/    /' "$FAKE/log"; echo "  expected:"; sed 's/^/    /' <<<"$expected_log"
    echo "  stderr:"; sed 's/^/    /' "$scratch/err"
  fi
}

check "all there: nothing run" installed="$base"
check "all of CI's set there, as a user: nothing run" args=--all uid=1000 \
  installed="$base $fuzz $windows $exfat" archs=i386
check "one missing: only it" installed="cmake g++ make libgtest-dev libxxhash-dev" \
  log="apt-get update -qq;$quiet libgmock-dev"
check "removed with its config files left: missing" installed="cmake g++ make libgmock-dev libxxhash-dev" \
  removed=libgtest-dev log="apt-get update -qq;$quiet libgtest-dev"
check "--fuzz adds the fuzz set, not the Windows one" args=--fuzz installed="$base" \
  log="apt-get update -qq;$quiet $fuzz"
check "--windows: only the architecture missing" args=--windows installed="$base $windows" \
  log="dpkg --add-architecture i386"
check "--windows: the architecture, then its package" args=--windows \
  installed="$base ${windows/wine32:i386/}" log="dpkg --add-architecture i386;apt-get update -qq;$quiet wine32:i386"
check "no architecture asked for without --windows" args=--fuzz installed="$base $fuzz"
check "--lint adds clang-tidy alone" args=--lint installed="$base" \
  log="apt-get update -qq;$quiet clang-tidy"
check "--lint and --windows ask for clang-tidy once" args="--lint --windows" archs=i386 \
  installed="$base ${windows/ clang-tidy/}" log="apt-get update -qq;$quiet clang-tidy"
check "--exfat adds the exFAT set alone" args=--exfat installed="$base" \
  log="apt-get update -qq;$quiet $exfat"
check "through sudo" uid=1000 sudo=yes installed="cmake make libxxhash-dev" \
  log="sudo apt-get update -qq;sudo $quiet g++ libgtest-dev libgmock-dev"
check "no root, no sudo: the architecture command" args=--all uid=1000 installed="$base $fuzz $windows $exfat" \
  status=1 err="  dpkg --add-architecture i386"
check "no root, no sudo: the install command" args=--all uid=1000 installed="$base $windows" archs=i386 \
  status=1 err="  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $fuzz $exfat"
check "an install that leaves one out" installed="cmake g++ make libxxhash-dev" broken=libgmock-dev status=1 \
  log="apt-get update -qq;$quiet libgtest-dev libgmock-dev" err="Still missing after the install: libgmock-dev"
check "apt-get fails" installed="cmake g++ make libgtest-dev libxxhash-dev" aptfails=yes status=nonzero \
  log="apt-get update -qq"
check "a bad argument" args=--everything status=2 err="usage:"

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
