#!/usr/bin/env bash
# Runs the Windows builds under Wine and compares them with the Linux build:
# console output (with the console's CR LF line ends), exit status, and the
# output file byte for byte. The i686 build is the operators' program: it is
# run as it ships, under 32-bit Wine, which this machine (it cannot start
# i386 Linux programs) starts only through the user-mode emulator; each such
# run takes a minute or more, so it gets a few small cases. The x86_64 build
# of the same sources runs under 64-bit Wine for the rest. The i686 programs
# are the ones in the release zip, taken out of it. The test program of the
# text image's vector loops comes from both Windows builds.
#   test-windows.sh LINUX-BUILD RELEASE-ZIP WIN-X86_64-BUILD VERSION WIN-I686-BUILD
set -euo pipefail
linux=$(cd "$1" && pwd)
zip=$2
win64=$(cd "$3" && pwd)
version=$4
win32build=$(cd "$5" && pwd)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver64 || echo /usr/lib/wine/wineserver64)
# The 32-bit loader itself (an i386 ELF file named wine), not the wrapper
# script on PATH, which would try to start it natively.
wine32=
while IFS= read -r f; do
  [ -f "$f" ] && [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] && { wine32=$f; break; }
done < <(dpkg -L wine32:i386 2>/dev/null | grep '/wine$')
[ -n "$wine32" ] || { echo "no 32-bit Wine loader: install wine32:i386 and qemu-user-static" >&2; exit 1; }

fail=0
pass=0
check() {  # name, condition result
  if [ "$2" = ok ]; then pass=$((pass + 1)); echo "ok   $1"; else fail=$((fail + 1)); echo "FAIL $1"; fi
}

scratch=$(mktemp -d)
# The prefix's server outlives the runs; it must end before its folder goes.
# The small disk's tmpfs too, should a case stop before it is unmounted.
trap '"$wineserver" -k 2>/dev/null || true; umount "$scratch/small-disk" 2>/dev/null || true
  rm -rf "$scratch"' EXIT

# The release zip: the four programs, the guide and the SHA-256 list, which
# checks out; text files with CR LF line ends only.
win32=$scratch/release
mkdir -p "$win32"
unzip -q "$zip" -d "$win32"
[ "$(cd "$win32" && LC_ALL=C ls | tr '\n' ' ')" = "README.txt SHA256SUMS.txt qrvclean.exe qrvreplace.exe qrvrestore.exe qrvsetcount.exe " ] \
  && check "release zip holds the four programs, README.txt and SHA256SUMS.txt" ok \
  || check "release zip holds $(cd "$win32" && LC_ALL=C ls | tr '\n' ' ')" no
(cd "$win32" && sha256sum --quiet -c SHA256SUMS.txt) && check "release zip: SHA256SUMS.txt checks out" ok \
  || check "release zip: SHA256SUMS.txt checks out" no
for text in README.txt SHA256SUMS.txt; do
  [ -s "$win32/$text" ] && ! grep -qv $'\r$' "$win32/$text" && check "release zip: $text has CR LF line ends" ok \
    || check "release zip: $text has CR LF line ends" no
done
# The guide as plain text, with an entry for every exit status of every
# program, as the programs' own arrays of codes list them.
missing=
while read -r program codes; do
  for code in $codes; do
    if [ "$code" = 0 ]; then status="$program: Done!, status 0"; else status="$program: error $code"; fi
    grep -q "^$status" "$win32/README.txt" || missing+=" [$status]"
  done
done < <("$linux/qrvcodes")
[ -z "$missing" ] && ! grep -q '[`|]' "$win32/README.txt" \
  && check "release zip: README.txt is the plain-text guide with every exit status" ok \
  || check "release zip: README.txt is the plain-text guide; missing:$missing" no
# Each program's version resource, which Windows shows in its properties,
# and its manifest, which asks for no administrator's rights.
for program in qrvclean qrvsetcount qrvreplace qrvrestore; do
  resource=$(i686-w64-mingw32-windres -J coff -O rc -i "$win32/$program.exe" 2>&1 || true)
  want=("FILEVERSION ${version//./, }, 0" "PRODUCTVERSION ${version//./, }, 0"
    "VALUE \"ProductName\", \"qrvclean\"" "VALUE \"FileDescription\", \"$program "
    "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\""
    "VALUE \"OriginalFilename\", \"$program.exe\"")
  missing=
  for line in "${want[@]}"; do [[ $resource == *"$line"* ]] || missing+=" [$line]"; done
  [ -z "$missing" ] && check "$program.exe carries the version resource of $version" ok \
    || check "$program.exe version resource lacks$missing" no
  grep -q 'requestedExecutionLevel level="asInvoker"' "$win32/$program.exe" \
    && check "$program.exe carries an asInvoker manifest" ok \
    || check "$program.exe carries an asInvoker manifest" no
done

# The 32-bit program: a PE32 console executable that needs no MinGW DLLs.
info=$(i686-w64-mingw32-objdump -p "$win32/qrvclean.exe")
head=$(i686-w64-mingw32-objdump -f "$win32/qrvclean.exe")
[[ "$head" == *"file format pei-i386"* ]] && check "i686 build is PE32 (pei-i386)" ok || check "i686 build is PE32 (pei-i386)" no
[[ "$info" == *"Subsystem		00000003"* ]] && check "i686 build is a console program" ok || check "i686 build is a console program" no
dlls=$(grep 'DLL Name' <<<"$info" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$dlls" = "KERNEL32.dll msvcrt.dll " ] && check "i686 build needs only system DLLs ($dlls)" ok \
  || check "i686 build needs only system DLLs ($dlls)" no
# Without it 64-bit Windows gives the program 2 GiB of address space, not 4.
characteristics=$(sed -n '/^Characteristics/,/^$/p' <<<"$info")
[[ "$characteristics" == *"large address aware"* ]] && check "i686 build is large address aware" ok \
  || check "i686 build is large address aware" no

# The wide vector loops are in the programs, and GCC cannot align the stack
# to 32 bytes on 64-bit Windows (its bug 54412): the x86_64 program must hold
# no aligned 32- or 64-byte move to or from memory, which would fault on a
# vector spilled to a slot only 16 bytes aligned.
code64=$(x86_64-w64-mingw32-objdump -d "$win64/qrvclean.exe")
code32=$(i686-w64-mingw32-objdump -d "$win32/qrvclean.exe")
for wide in ymm zmm; do
  grep -q "%$wide" <<<"$code64" && check "x86_64 build holds $wide code" ok || check "x86_64 build holds $wide code" no
  grep -q "%$wide" <<<"$code32" && check "i686 build holds $wide code" ok || check "i686 build holds $wide code" no
done
aligned=$(grep -E $'\tvmov(dqa|aps|apd)[0-9]* .*%[yz]mm' <<<"$code64" | grep '(%' || true)
[ -z "$aligned" ] && check "x86_64 build: no aligned wide vector move to or from memory" ok \
  || { check "x86_64 build: no aligned wide vector move to or from memory" no; head -5 <<<"$aligned"; }

# The -win32.cc files, which make lint on Linux cannot
# compile, under the same clang-tidy rules (.clang-tidy): with the i686
# build's flags, for the MinGW target and its compiler's C++ library, which
# clang does not find by itself.
source=$(cd "$(dirname "$0")/../.." && pwd)
tidy_args=(-p "$win32build" --quiet --extra-arg=--target=i686-w64-mingw32 --header-filter="^$source/src/")
while read -r dir; do tidy_args+=("--extra-arg=-isystem$dir"); done < <(
  i686-w64-mingw32-g++-posix -E -x c++ -v /dev/null 2>&1 \
    | sed -n '/<\.\.\.> search starts/,/End of search/p' | grep '/c++')
if tidy=$(clang-tidy "${tidy_args[@]}" "$source"/src/*/*-win32.cc 2>&1); then
  check "clang-tidy finds nothing in the -win32.cc files" ok
else
  check "clang-tidy finds nothing in the -win32.cc files" no
  grep -v 'warnings\( and [0-9]* errors\)\? generated' <<<"$tidy" | head -20 || true
fi

export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Set up the throwaway prefix once, so the first case is not timed with it.
timeout 300 setsid "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
# Its 32-bit half: 64-bit Wine leaves syswow64 empty here, and 32-bit Wine
# cannot make it, so it gets the 32-bit Windows DLLs and programs of
# libwine:i386 (links: they are read, never written).
dpkg -L libwine:i386 | grep -E '/i386-windows/[^/]+\.(dll|exe)$' \
  | xargs ln -sft "$WINEPREFIX/drive_c/windows/syswow64/"

gen="$linux/qrvgen"
# A Windows program of a build in the current folder, without a terminal.
run_windows() {  # x86_64|i686, program (qrvclean|qrvsetcount)
  if [ "$1" = x86_64 ]; then
    timeout 120 setsid "$wine" "$win64/$2.exe" </dev/null
  else
    emulate_i686 "$win32/$2.exe"
  fi
}

# An i686 Windows program under 32-bit Wine and the emulator, whose
# processor model QEMU_CPU names (its widest, with AVX2, when unset).
emulate_i686() {  # program file
  # -R: Wine maps its shared data page high; the emulator must reserve
  # that much guest address space. Nothing that starts a window or
  # re-executes the loader natively may start.
  WINELOADERNOEXEC=1 WINEDLLOVERRIDES="explorer.exe=d;winemenubuilder.exe=d;wineboot.exe=d;services.exe=d" \
    timeout 600 setsid qemu-i386-static -R 0xf7000000 "$wine32" "$1" </dev/null
}

# A case's databases and runs: the Linux build and a Windows build in folders
# of their own, each with the same files; the runs' results stay in files
# for check_case. Options before the generator arguments: --setcount runs
# qrvsetcount instead of qrvclean, beside Qrvdata.out made by the Linux
# qrvclean; --cut-output cuts that Qrvdata.out in half; --linked-output
# makes Qrvdata.out a hard link to Qrvdata.sds; --old-output puts last
# month's Qrvdata.out there, which a clean must replace; --readonly-output
# makes Qrvdata.out read-only (Wine: the read-only attribute), which either
# program replaces all the same, as a rename does on Linux.
start_case() {  # build, name, [options], generator arguments (none: no input)
  local build=$1 name="$1-$2"; shift 2
  local program=qrvclean linked=no old=no cut=no readonly=no
  while [[ "${1:-}" =~ ^--(setcount|cut-output|linked-output|old-output|readonly-output)$ ]]; do
    case $1 in
      --setcount) program=qrvsetcount ;;
      --cut-output) cut=yes ;;
      --linked-output) linked=yes ;;
      --old-output) old=yes ;;
      --readonly-output) readonly=yes ;;
    esac
    shift
  done
  local lin="$scratch/$name-linux" win="$scratch/$name-wine"
  mkdir -p "$lin" "$win"
  if [ $# -gt 0 ]; then
    "$gen" "$scratch/$name.sds" "$@"
    for d in "$lin" "$win"; do
      cp "$scratch/$name.sds" "$d/Qrvdata.sds"
      [ "$linked" = yes ] && ln "$d/Qrvdata.sds" "$d/Qrvdata.out"
      [ "$old" = yes ] && printf 'last month' >"$d/Qrvdata.out"
    done
    [ "$old" = yes ] && touch "$scratch/$name.old"
    if [ "$program" = qrvsetcount ]; then
      (cd "$lin" && setsid "$linux/qrvclean" </dev/null >/dev/null 2>&1) || true
      [ "$cut" = yes ] && truncate -s "$(($(stat -c %s "$lin/Qrvdata.out") / 2))" "$lin/Qrvdata.out"
      cp "$lin/Qrvdata.out" "$win/Qrvdata.out"
      cp "$lin/Qrvdata.out" "$scratch/$name.before"
    fi
    if [ "$readonly" = yes ]; then
      chmod a-w "$lin/Qrvdata.out" "$win/Qrvdata.out"
      touch "$scratch/$name.readonly"
    fi
  fi
  local ls=0 ws=0
  (cd "$lin" && setsid "$linux/$program" </dev/null >"$scratch/$name.linux.txt" 2>/dev/null) || ls=$?
  echo "$ls" >"$scratch/$name.linux.rc"
  (cd "$win" && run_windows "$build" "$program" >"$scratch/$name.wine.txt" 2>/dev/null) || ws=$?
  echo "$ws" >"$scratch/$name.wine.rc"
}

check_case() {  # build, name
  local name="$1-$2" label="$1 $2"
  local lin="$scratch/$name-linux" win="$scratch/$name-wine"
  local ls ws
  # A case whose set-up failed has no statuses: it fails, it does not stop the rest.
  ls=$(cat "$scratch/$name.linux.rc" 2>/dev/null || echo none)
  ws=$(cat "$scratch/$name.wine.rc" 2>/dev/null || echo none)
  touch "$scratch/$name.linux.txt" "$scratch/$name.wine.txt"
  sed 's/$/\r/' "$scratch/$name.linux.txt" | head -c -1 >"$scratch/$name.expected.txt"
  # The last line, the prompt, has no line end, so sed's added CR goes too.
  cmp -s "$scratch/$name.expected.txt" "$scratch/$name.wine.txt" && check "$label: console output" ok \
    || { check "$label: console output" no
         diff <(od -c "$scratch/$name.expected.txt") <(od -c "$scratch/$name.wine.txt") | head -10 || true; }
  [ "$ls" = "$ws" ] && check "$label: exit status $ws" ok || check "$label: exit status $ws, Linux $ls" no
  if [ -e "$lin/Qrvdata.out" ] || [ -e "$win/Qrvdata.out" ]; then
    cmp -s "$lin/Qrvdata.out" "$win/Qrvdata.out" && check "$label: Qrvdata.out byte for byte" ok \
      || check "$label: Qrvdata.out byte for byte" no
  fi
  [ -e "$win/Qrvdata.out.tmp" ] && check "$label: no new file left behind" no \
    || check "$label: no new file left behind" ok
  if [ -e "$scratch/$name.old" ]; then
    [ -e "$win/Qrvdata.out" ] && [ "$(head -c 10 "$win/Qrvdata.out")" != "last month" ] \
      && check "$label: last month's Qrvdata.out replaced" ok \
      || check "$label: last month's Qrvdata.out replaced" no
  fi
  if [ -e "$scratch/$name.readonly" ]; then
    [ "$ws" = 0 ] && check "$label: a read-only Qrvdata.out replaced" ok \
      || check "$label: a read-only Qrvdata.out replaced" no
  fi
  # A refused count leaves Qrvdata.out as it was; a written one changes it.
  if [ -e "$scratch/$name.before" ]; then
    if [ "$ws" = 0 ]; then
      cmp -s "$scratch/$name.before" "$win/Qrvdata.out" && check "$label: header count written" no \
        || check "$label: header count written" ok
    else
      cmp -s "$scratch/$name.before" "$win/Qrvdata.out" && check "$label: Qrvdata.out left as it was" ok \
        || check "$label: Qrvdata.out left as it was" no
    fi
  fi
  # Against the generated file, not the Linux run's copy: both runs could
  # spoil their input alike.
  if [ -e "$scratch/$name.sds" ]; then
    cmp -s "$scratch/$name.sds" "$win/Qrvdata.sds" && check "$label: input unchanged" ok \
      || check "$label: input unchanged" no
  fi
}

run_case() {  # build, name, [--linked-output], generator arguments
  start_case "$@"
  check_case "$1" "$2"
}

# The key wait, on a terminal: Wine's console reads the keys from it.
# Wine's console draws the screen a character at a time between cursor
# sequences, and a space as a cursor move: the prompt, as it shows there.
prompt_shown() {
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$1" | tr -d ' ' | grep -a 'Pressanykeytoexit' >/dev/null
}

key_case() {  # name, what types the keys once the prompt shows, expected: ended|waiting
  local name=$1 keys=$2 expected=$3
  local dir="$scratch/key-$name"
  # A wait that must end gets time to spare: Wine starts and stops slowly
  # on a busy machine, and only a wait that must go on is timed.
  local limit=60
  [ "$expected" = waiting ] && limit=15
  mkdir -p "$dir"
  : >"$dir/screen.txt"
  # The keys go once the prompt is on the screen (a slow start must not eat
  # them), and the terminal's input stays open until the program ends: at
  # its end script would type an end-of-file, itself a key. script's shell
  # is pinned, and catches Ctrl+C's SIGINT with a trap (not an ignore, which
  # Wine would inherit) so that it lives to print the code.
  {
    for _ in $(seq 100); do prompt_shown "$dir/screen.txt" && break; sleep 0.1; done
    sleep 1; eval "$keys"
    for _ in $(seq 600); do [ -e "$dir/ended" ] && break; sleep 0.1; done
  } | (cd "$dir" && { SHELL=/bin/sh timeout "$limit" script -qfec \
      "trap : INT; \"$wine\" \"$win64/qrvclean.exe\"; echo \"[rc=\$?]\"" /dev/null >screen.txt 2>&1 \
      || true; } && touch ended) || true  # keys typed after the end meet a closed pipe
  local rc prompt=no
  rc=$(grep -ao '\[rc=[0-9]*\]' "$dir/screen.txt" || true)
  prompt_shown "$dir/screen.txt" && prompt=yes
  if [ "$expected" = waiting ]; then
    [ -z "$rc" ] && [ "$prompt" = yes ] && check "key wait: $name: still waiting at the prompt after 15 s" ok \
      || check "key wait: $name: ended ($rc, prompt shown: $prompt)" no
  else
    [ "$rc" = "[rc=255]" ] && check "key wait: $name: ends it, code kept" ok \
      || check "key wait: $name: '$rc', prompt shown: $prompt" no
  fi
}
key_case no-key ':' waiting
key_case letter "printf x" ended
key_case cursor-key "printf '\\033[A'" ended
# Wine's console turns Ctrl+C into a signal, which the wait ignores: the
# run's code must survive it, and the next key ends the wait.
key_case ctrl-c-then-letter "printf '\\003'; sleep 1; printf y" ended

# Console events that no terminal can send (a modifier alone, a release, a
# focus change): a test program puts them into its console's input and runs
# the wait on them, a line per case.
events_dir="$scratch/key-events"
mkdir -p "$events_dir"
{ for _ in $(seq 300); do [ -e "$events_dir/ended" ] && break; sleep 0.1; done; } \
  | (cd "$events_dir" && { SHELL=/bin/sh timeout 30 script -qfec \
      "\"$wine\" \"$win64/qrvkeyevents.exe\"; echo \"[rc=\$?]\"" /dev/null >screen.txt 2>&1 \
      || true; } && touch ended) || true
events=$(sed 's/\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[A-Za-z]//g' "$events_dir/screen.txt" | tr '\r' '\n' \
  | grep -aE '^(ok|FAIL) ' || true)
while IFS= read -r line; do
  [ -n "$line" ] || continue
  name=$(sed -E 's/^(ok|FAIL) +//' <<<"$line")
  [[ $line == ok* ]] && check "key events: $name" ok || check "key events: $name" no
done <<<"$events"
grep -aq '\[rc=0\]' "$events_dir/screen.txt" && check "key events: every case ran and passed" ok \
  || check "key events: every case ran and passed" no

run_case x86_64 missing-input
run_case x86_64 count-mismatch --size 200000 --seed 5 --headerDelta 1
run_case x86_64 unaccounted --size 200000 --seed 6 --furtherObjects 2
run_case x86_64 full-clean --old-output --size 2000000 --seed 7
run_case x86_64 linked-output --linked-output --size 200000 --seed 8

# qrvsetcount on the clean that the Linux qrvclean wrote (its count then
# written), and on that clean cut short (refused, nothing changed).
run_case x86_64 setcount-right --setcount --size 300000 --seed 21
run_case x86_64 setcount-cut --setcount --cut-output --size 300000 --seed 22
# A read-only Qrvdata.out: one answer in both programs, the Linux one.
run_case x86_64 readonly-clean --old-output --readonly-output --size 200000 --seed 9
run_case x86_64 readonly-setcount --setcount --readonly-output --size 300000 --seed 23

# The database folder on a small file system of its own, where the clean
# does not fit: the free space must be that folder's, not the current
# drive's root (Wine's Z:, which is /, with room to spare), or last month's
# Qrvdata.out goes before the write fails. A tmpfs needs mount, which CI's
# root may do; elsewhere the case is skipped.
small_disk_case() {
  local disk="$scratch/small-disk" linux_dir="$scratch/small-disk-linux"
  mkdir -p "$disk" "$linux_dir"
  if ! mount -t tmpfs -o size=2m tmpfs "$disk" 2>/dev/null; then
    echo "skip x86_64 small-disk: cannot mount a tmpfs here (mount needs root)"
    return 0
  fi
  # 1.1 MB of database on 2 MiB leaves about 0.9 MB for a clean of about 1.1.
  "$gen" "$linux_dir/Qrvdata.sds" --size 1200000 --seed 41 >/dev/null
  cp "$linux_dir/Qrvdata.sds" "$disk/Qrvdata.sds"
  printf 'last month' >"$disk/Qrvdata.out"
  (cd "$linux_dir" && setsid "$linux/qrvclean" </dev/null >/dev/null 2>&1) || true
  local needed status=0 free
  needed=$(stat -c %s "$linux_dir/Qrvdata.out" 2>/dev/null || echo none)
  (cd "$disk" && timeout 120 setsid "$wine" "$win64/qrvclean.exe" </dev/null \
    >"$scratch/small-disk.txt" 2>/dev/null) || status=$?
  free=$(tr -d '\r' <"$scratch/small-disk.txt" | paste -sd ' ' \
    | sed -n "s/.*Fatal:  Not enough room for Qrvdata.out: the disk has \([0-9]*\) bytes free here, *and the cleaned database needs $needed\. .*/\1/p")
  [ -n "$free" ] && [ "$free" -le $((2 << 20)) ] \
    && check "x86_64 small-disk: refused, $free bytes free in the folder, $needed needed" ok \
    || { check "x86_64 small-disk: no refusal that counts the folder's free bytes ('$free')" no
         tr -d '\r' <"$scratch/small-disk.txt" | grep '^Fatal' || true; }
  tr -d '\r' <"$scratch/small-disk.txt" | grep -qxF "        Qrvdata.out was left as it was." \
    && check "x86_64 small-disk: says Qrvdata.out was left as it was" ok \
    || check "x86_64 small-disk: says Qrvdata.out was left as it was" no
  [ "$status" = 250 ] && check "x86_64 small-disk: exit status 250" ok \
    || check "x86_64 small-disk: exit status $status, wanted 250" no
  cmp -s "$disk/Qrvdata.out" <(printf 'last month') \
    && check "x86_64 small-disk: last month's Qrvdata.out left as it was" ok \
    || check "x86_64 small-disk: last month's Qrvdata.out changed or gone" no
  [ -e "$disk/Qrvdata.out.tmp" ] && check "x86_64 small-disk: no new file left behind" no \
    || check "x86_64 small-disk: no new file left behind" ok
  cmp -s "$disk/Qrvdata.sds" "$linux_dir/Qrvdata.sds" && check "x86_64 small-disk: input unchanged" ok \
    || check "x86_64 small-disk: input unchanged" no
  umount "$disk" 2>/dev/null || umount -l "$disk" || true
}
small_disk_case

# Another program holding a file under a run (x86_64): held_case name,
# program, wait-for, held file, how, ms, expected status, expected words
# (grep -F, all of them), what Qrvdata.out must be afterwards (clean|old).
wineserver_up=no
held_case() {
  local name=$1 program=$2 waitFor=$3 held=$4 how=$5 ms=$6 want=$7 words=$8 left=$9
  local dir="$scratch/held-$name"
  mkdir -p "$dir"
  "$gen" "$dir/Qrvdata.sds" --size 200000 --seed 31 >/dev/null
  printf 'last month' >"$dir/Qrvdata.out"
  mkdir -p "$dir/linux" && cp "$dir/Qrvdata.sds" "$dir/linux/"
  (cd "$dir/linux" && setsid "$linux/qrvclean" </dev/null >/dev/null 2>&1) || true
  # One server for the holder and the run, so that they see each other's
  # handles.
  [ "$wineserver_up" = yes ] || { "$wineserver" -p 2>/dev/null || true; wineserver_up=yes; }
  (cd "$dir" && setsid "$wine" "$win64/qrvholdfile.exe" "$waitFor" "$held" "$how" "$ms" \
    </dev/null >hold.txt 2>&1 &)
  # A file there already is held before the run starts; one the run makes,
  # from the moment it appears.
  local mark=ready
  [ -e "$dir/$waitFor" ] && mark=held
  for _ in $(seq 300); do grep -q "$mark" "$dir/hold.txt" 2>/dev/null && break; sleep 0.1; done
  local status=0
  (cd "$dir" && timeout 120 setsid "$wine" "$win64/$program.exe" </dev/null >out.txt 2>&1) || status=$?
  sleep "$(( ms / 1000 + 1 ))"
  local missing=
  while IFS= read -r w; do
    [ -z "$w" ] || grep -qF -- "$w" "$dir/out.txt" || missing+=" [$w]"
  done <<<"$words"
  local after=other
  cmp -s "$dir/Qrvdata.out" "$dir/linux/Qrvdata.out" && after=clean
  cmp -s "$dir/Qrvdata.out" <(printf 'last month') && after=old
  [ "$status" = "$want" ] && [ -z "$missing" ] && [ "$after" = "$left" ] \
    && check "held: $name: status $status, Qrvdata.out $after" ok \
    || { check "held: $name: status $status (want $want), Qrvdata.out $after (want $left), missing:$missing" no
         cat "$dir/hold.txt" "$dir/out.txt" | tail -12; }
}
# Wine refuses to remove a file another program holds without delete
# sharing, as Windows does: held for long, the run says so and leaves the old
# output; held for a moment, as a virus scanner does, the run waits it out.
held_case long qrvclean Qrvdata.out.tmp Qrvdata.out nodelete 5000 250 \
  "Fatal:  Couldn't remove the old Qrvdata.out: "$'\n'"Another program (a virus scanner, an indexer, an editor?) has the file open."$'\n'"Qrvdata.out was left as it was." old
held_case brief qrvclean Qrvdata.out.tmp Qrvdata.out nodelete 500 0 "Info:   Done!" clean
# A server that holds its database open for writing: refused at once.
held_case server-clean qrvclean Qrvdata.sds Qrvdata.sds write 8000 255 \
  "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?)." old
held_case server-setcount qrvsetcount Qrvdata.sds Qrvdata.sds write 8000 253 \
  "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?)." old

held_case server-replace qrvreplace Qrvdata.sds Qrvdata.sds write 8000 251 \
  "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?)." old

# Something under Qrvdata.lock beside Qrvdata.sds (x86_64): a folder, or a
# link to a file with bytes in it (which Wine follows), would turn the lock
# off for every run, and is refused with its own line, left as it is (the
# link's target too) and nothing written; so is a link to nothing, which a
# look that follows it would call no name at all; an empty file, as a computer that
# stopped leaves the lock, is held as the lock and left. Something planted
# under the probe's scratch name Qrvdata.lock.tmp as well (a file, a folder,
# a dangling link) must not pass the folder off as one no run could write,
# which would run it without the lock: refused the same, the plant left.
lock_case() {  # name, program, folder|link|dangling|empty, expected status, expected words (grep -F)[, file|folder|link under Qrvdata.lock.tmp]
  local name=$1 program=$2 what=$3 want=$4 words=$5 plant=${6:-}
  local dir="$scratch/lock-$name"
  mkdir -p "$dir"
  "$gen" "$dir/Qrvdata.sds" --size 200000 --seed 41 >/dev/null
  if [ "$program" = qrvsetcount ]; then
    (cd "$dir" && setsid "$linux/qrvclean" </dev/null >/dev/null 2>&1) || true
  fi
  cp "$dir/Qrvdata.sds" "$dir/input.before"
  [ -e "$dir/Qrvdata.out" ] && cp "$dir/Qrvdata.out" "$dir/output.before"
  case $what in
    folder) mkdir "$dir/Qrvdata.lock" ;;
    link) printf 'not a lock' >"$dir/target" && ln -s "$dir/target" "$dir/Qrvdata.lock" ;;
    dangling) ln -s "$dir/nowhere" "$dir/Qrvdata.lock" ;;
    empty) : >"$dir/Qrvdata.lock" ;;
  esac
  case $plant in
    file) printf 'planted' >"$dir/Qrvdata.lock.tmp" ;;
    folder) mkdir "$dir/Qrvdata.lock.tmp" ;;
    link) ln -s "$dir/nowhere" "$dir/Qrvdata.lock.tmp" ;;
  esac
  local status=0
  (cd "$dir" && timeout 120 setsid "$wine" "$win64/$program.exe" </dev/null >out.txt 2>&1) || status=$?
  local lock=gone output=same
  [ -d "$dir/Qrvdata.lock" ] && lock=folder
  [ -f "$dir/Qrvdata.lock" ] && lock=empty
  [ -L "$dir/Qrvdata.lock" ] && lock=link
  [ -L "$dir/Qrvdata.lock" ] && [ ! -e "$dir/Qrvdata.lock" ] && lock=dangling
  if [ -e "$dir/output.before" ]; then
    cmp -s "$dir/output.before" "$dir/Qrvdata.out" || output=changed
  elif [ -e "$dir/Qrvdata.out" ]; then
    output=written
  fi
  local ok=no
  [ "$lock" = "$what" ] && ok=yes
  [ "$what" = empty ] || [ "$output" = same ] || ok=no
  [ "$what" != link ] || [ "$(cat "$dir/target" 2>/dev/null)" = 'not a lock' ] || ok=no
  [ "$what" != dangling ] || [ ! -e "$dir/nowhere" ] || ok=no
  cmp -s "$dir/input.before" "$dir/Qrvdata.sds" || ok=no
  case $plant in
    file) [ "$(cat "$dir/Qrvdata.lock.tmp" 2>/dev/null)" = planted ] || ok=no ;;
    folder) [ -d "$dir/Qrvdata.lock.tmp" ] || ok=no ;;
    link) [ -L "$dir/Qrvdata.lock.tmp" ] || ok=no ;;
  esac
  [ "$status" = "$want" ] && grep -qF -- "$words" "$dir/out.txt" && [ "$ok" = yes ] \
    && check "lock: $name: status $status, Qrvdata.lock $lock, Qrvdata.out $output" ok \
    || { check "lock: $name: status $status (want $want), Qrvdata.lock $lock, Qrvdata.out $output" no
         tail -8 "$dir/out.txt"; }
}
lock_case folder-clean qrvclean folder 255 \
  "Fatal:  Qrvdata.lock in this folder cannot be opened as the lock that keeps a"
lock_case folder-setcount qrvsetcount folder 253 \
  "Fatal:  Qrvdata.lock in this folder cannot be opened as the lock that keeps a"
lock_case link-clean qrvclean link 255 \
  "Fatal:  Qrvdata.lock in this folder cannot be opened as the lock that keeps a"
lock_case dangling-clean qrvclean dangling 255 \
  "Fatal:  Qrvdata.lock in this folder cannot be opened as the lock that keeps a"
lock_case leftover-empty qrvclean empty 0 "Info:   Done!"
for plant in file folder link; do
  lock_case "folder-and-probe-$plant-clean" qrvclean folder 255 \
    "Fatal:  Qrvdata.lock in this folder cannot be opened as the lock that keeps a" "$plant"
done
lock_case folder-and-probe-file-setcount qrvsetcount folder 253 \
  "Fatal:  Qrvdata.lock in this folder cannot be opened as the lock that keeps a" file

# qrvreplace (x86_64) in a server's folders, db and saves/Auto Save, beside
# the Linux build in a copy of them: the same transcript, the paths and the
# backups' times masked, the same status, the same files. --autosave older
# puts an older autosave of another world there, --autosave none no saves
# folder; --readonly makes the old Qrvdata.sds read-only (Wine: the
# attribute), which the new one must be too. --hold-at-rename: another
# program holds Qrvdata.sds without delete sharing from the moment the
# autosave's new file appears, so that the last rename fails (-12); then a
# second run finishes the job. --deep puts the server's folders so deep that
# the backup of the autosave has a full path of more than 260 characters
# (MAX_PATH), which only the wide calls with the \\?\ prefix reach, while
# the database folder, the current one, stays under it.
replace_case() {  # name, options
  local name=$1; shift
  local autosave=older readonly=no hold=no deep=no
  while [ $# -gt 0 ]; do
    case $1 in
      --autosave) autosave=$2; shift ;;
      --readonly) readonly=yes ;;
      --hold-at-rename) hold=yes ;;
      --deep) deep=yes ;;
    esac
    shift
  done
  local dir="$scratch/replace-$name" side
  if [ "$deep" = yes ]; then
    # Z:<dir>\wine\server\db at 235 characters; <dir>\wine\server\saves\Auto Save\
    # Qrvdata.sds.<stamp>.bak.tmp then at about 277.
    local db=/wine/server/db
    local pad=$((235 - 2 - ${#dir} - ${#db} - 1))
    dir="$dir/$(printf '%*s' "$pad" '' | tr ' ' d)"
  fi
  for side in linux wine; do
    mkdir -p "$dir/$side/server/db"
    "$gen" "$dir/$side/server/db/Qrvdata.sds" --size 200000 --seed 41 >/dev/null
    touch -d '2026-12-01 10:00:00 UTC' "$dir/$side/server/db/Qrvdata.sds"
    if [ "$autosave" = older ]; then
      mkdir -p "$dir/$side/server/saves/Auto Save"
      "$gen" "$dir/$side/server/saves/Auto Save/Qrvdata.sds" --size 200000 --seed 42 >/dev/null
      touch -d '2026-12-01 09:00:00 UTC' "$dir/$side/server/saves/Auto Save/Qrvdata.sds"
    fi
  done
  cp "$dir/linux/server/db/Qrvdata.sds" "$dir/old.sds"
  [ "$autosave" = older ] && cp "$dir/linux/server/saves/Auto Save/Qrvdata.sds" "$dir/old-autosave.sds"
  (cd "$dir/linux/server/db" && setsid "$linux/qrvclean" </dev/null >/dev/null 2>&1 &&
    setsid "$linux/qrvsetcount" </dev/null >/dev/null 2>&1) || true
  cp "$dir/linux/server/db/Qrvdata.out" "$dir/wine/server/db/Qrvdata.out"
  cp "$dir/linux/server/db/Qrvdata.out" "$dir/clean.sds"
  [ "$readonly" = yes ] && chmod a-w "$dir/linux/server/db/Qrvdata.sds" "$dir/wine/server/db/Qrvdata.sds"
  local ls=0 ws=0
  (cd "$dir/linux/server/db" && setsid "$linux/qrvreplace" </dev/null >"$dir/linux.txt" 2>/dev/null) || ls=$?
  if [ "$hold" = yes ]; then
    [ "$wineserver_up" = yes ] || { "$wineserver" -p 2>/dev/null || true; wineserver_up=yes; }
    (cd "$dir/wine/server/db" && setsid "$wine" "$win64/qrvholdfile.exe" \
      '..\saves\Auto Save\Qrvdata.sds.tmp' Qrvdata.sds nodelete 5000 </dev/null >"$dir/hold.txt" 2>&1 &)
    for _ in $(seq 300); do grep -q ready "$dir/hold.txt" 2>/dev/null && break; sleep 0.1; done
  fi
  (cd "$dir/wine/server/db" && timeout 120 setsid "$wine" "$win64/qrvreplace.exe" </dev/null \
    >"$dir/wine.txt" 2>/dev/null) || ws=$?
  local wine_server lin_server
  lin_server=$(cd "$dir/linux/server" && pwd -P)
  wine_server="Z:$(cd "$dir/wine/server" && pwd -P | tr / '\\')"
  mask() {  # server folder as printed
    # Through the environment: awk -v would read the path's backslashes as escapes.
    tr -d '\r' | S="$1" awk '{ s = ENVIRON["S"]; while ((i = index($0, s)) > 0) $0 = substr($0, 1, i - 1) "<server>" substr($0, i + length(s)); print }' |
      sed -E 's|\\|/|g; s/[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}/<stamp>/g'
  }
  local label="x86_64 replace $name"
  if [ "$hold" = yes ]; then
    sleep 6
    [ "$ws" = 244 ] && grep -qF "Fatal:  Couldn't rename Qrvdata.out to Qrvdata.sds: " "$dir/wine.txt" \
      && grep -qF "        Another program (a virus scanner, an indexer, an editor?) has the file open." \
        "$dir/wine.txt" \
      && cmp -s "$dir/wine/server/db/Qrvdata.sds" "$dir/old.sds" \
      && cmp -s "$dir/wine/server/db/Qrvdata.out" "$dir/clean.sds" \
      && check "$label: held at the rename: status 244, said held, the old Qrvdata.sds and Qrvdata.out stay" ok \
      || { check "$label: held at the rename: status $ws (want 244), files as said" no; tail -8 "$dir/wine.txt"; }
    ws=0
    (cd "$dir/wine/server/db" && timeout 120 setsid "$wine" "$win64/qrvreplace.exe" </dev/null \
      >"$dir/wine.txt" 2>/dev/null) || ws=$?
    [ "$ws" = 0 ] && check "$label: a second run finishes, status 0" ok \
      || { check "$label: a second run finishes, status $ws" no; tail -8 "$dir/wine.txt"; }
  else
    if cmp -s <(mask "$lin_server" <"$dir/linux.txt") <(mask "$wine_server" <"$dir/wine.txt"); then
      check "$label: console output, paths and times masked" ok
    else
      check "$label: console output, paths and times masked" no
      diff <(mask "$lin_server" <"$dir/linux.txt") <(mask "$wine_server" <"$dir/wine.txt") | head -10 || true
    fi
    [ "$ls" = "$ws" ] && check "$label: exit status $ws" ok || check "$label: exit status $ws, Linux $ls" no
  fi
  local wrong=
  cmp -s "$dir/wine/server/db/Qrvdata.sds" "$dir/clean.sds" || wrong+=" [Qrvdata.sds is not the clean]"
  [ -e "$dir/wine/server/db/Qrvdata.out" ] && wrong+=" [Qrvdata.out left]"
  local backups=("$dir"/wine/server/db/Qrvdata.sds.*.bak)
  [ ${#backups[@]} -ge 1 ] && cmp -s "${backups[0]}" "$dir/old.sds" || wrong+=" [no backup of the old]"
  if [ "$autosave" = older ]; then
    cmp -s "$dir/wine/server/saves/Auto Save/Qrvdata.sds" "$dir/clean.sds" || wrong+=" [autosave not the clean]"
    local saved=("$dir/wine/server/saves/Auto Save"/Qrvdata.sds.*.bak)
    [ ${#saved[@]} -ge 1 ] && cmp -s "${saved[0]}" "$dir/old-autosave.sds" \
      || wrong+=" [no backup of the old autosave]"
  fi
  if [ "$readonly" = yes ]; then
    [[ $(stat -c %A "$dir/wine/server/db/Qrvdata.sds") == -r--r--r--* ]] || wrong+=" [the new Qrvdata.sds is writable]"
  fi
  [ -z "$wrong" ] && check "$label: the files as the run says" ok || check "$label: the files:$wrong" no
  [ "$hold" = yes ] && return
  # Back again with qrvrestore, on both sides: the same transcript and
  # status, and the old files byte for byte, the clean under Qrvdata.out.
  ls=0 ws=0
  (cd "$dir/linux/server/db" && setsid "$linux/qrvrestore" </dev/null >"$dir/linux-back.txt" 2>/dev/null) || ls=$?
  (cd "$dir/wine/server/db" && timeout 120 setsid "$wine" "$win64/qrvrestore.exe" </dev/null \
    >"$dir/wine-back.txt" 2>/dev/null) || ws=$?
  label="x86_64 restore after $name"
  if cmp -s <(mask "$lin_server" <"$dir/linux-back.txt") <(mask "$wine_server" <"$dir/wine-back.txt"); then
    check "$label: console output, paths and times masked" ok
  else
    check "$label: console output, paths and times masked" no
    diff <(mask "$lin_server" <"$dir/linux-back.txt") <(mask "$wine_server" <"$dir/wine-back.txt") | head -10 || true
  fi
  [ "$ws" = 0 ] && [ "$ls" = 0 ] && check "$label: exit status 0" ok || check "$label: exit status $ws, Linux $ls" no
  wrong=
  cmp -s "$dir/wine/server/db/Qrvdata.sds" "$dir/old.sds" || wrong+=" [Qrvdata.sds is not the old]"
  cmp -s "$dir/wine/server/db/Qrvdata.out" "$dir/clean.sds" || wrong+=" [Qrvdata.out is not the clean]"
  cmp -s "${backups[0]}" "$dir/old.sds" || wrong+=" [the backup changed]"
  if [ "$autosave" = older ]; then
    cmp -s "$dir/wine/server/saves/Auto Save/Qrvdata.sds" "$dir/old-autosave.sds" \
      || wrong+=" [the autosave is not the old]"
  fi
  [ -z "$wrong" ] && check "$label: the old files back byte for byte" ok || check "$label: the files:$wrong" no
}
replace_case older-autosave
replace_case no-autosave --autosave none
replace_case read-only --readonly --autosave none
replace_case held-at-rename --hold-at-rename
replace_case deep-folders --deep

# The text image's vector loops at every level the processor runs, against
# a byte-at-a-time reference (tests/windows/vector_levels.cc): the x86_64
# build must pick the widest level this machine's processor has; the i686
# build the baseline on an emulated processor with SSE2 and no AVX
# (qemu32-v1), and a wider level on the emulator's widest model.
flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
has() { [[ $flags == *" $1 "* ]]; }
widest_here=baseline
has avx2 && widest_here=avx2
has avx512f && has avx512bw && has avx512cd && has avx512dq && has avx512vl && widest_here=avx512

check_vectors() {  # label, output file, status, wanted widest level (or "wider": any but baseline)
  local label=$1 out=$2 rc=$3 wanted=$4 text widest levels runs
  text=$(tr -d '\r' <"$out" 2>/dev/null || true)
  widest=$(sed -n 's/^widest //p' <<<"$text")
  if [ "$wanted" = wider ]; then [ -n "$widest" ] && [ "$widest" != baseline ]; else [ "$widest" = "$wanted" ]; fi \
    && check "$label: picks $widest (wanted $wanted)" ok || check "$label: picks '$widest', wanted $wanted" no
  # Every level up to the widest ran, none past it.
  levels=baseline
  [ "$widest" = avx2 ] || [ "$widest" = avx512 ] && levels+=" avx2"
  [ "$widest" = avx512 ] && levels+=" avx512"
  runs=$(sed -n 's/^ok  *\([a-z0-9]*\):.*/\1/p; s/^FAIL \([a-z0-9]*\):.*/\1/p' <<<"$text" | uniq | tr '\n' ' ')
  [ "$rc" = 0 ] && [ "$runs" = "$levels " ] && ! grep -q '^FAIL' <<<"$text" \
    && check "$label: $levels match the reference at both stack alignments" ok \
    || { check "$label: levels run: $runs, status $rc" no; grep -v '^ok' <<<"$text" | head -5; }
}

vectors_rc=0
(cd "$scratch" && timeout 120 setsid "$wine" "$win64/qrvvectors.exe" </dev/null >"$scratch/vectors-x86_64.txt" 2>&1) \
  || vectors_rc=$?
check_vectors "x86_64 vector loops" "$scratch/vectors-x86_64.txt" "$vectors_rc" "$widest_here"
# The shipped program, its emulated runs side by side: their time is
# nearly all Wine starting, and the machine has a core for each pair.
i686_cases=(
  "missing-input"
  "count-mismatch --size 200000 --seed 5 --headerDelta 1"
  "full-clean --old-output --size 2000000 --seed 7"
  "linked-output --linked-output --size 200000 --seed 8"
  "setcount-right --setcount --size 300000 --seed 21"
  "setcount-cut --setcount --cut-output --size 300000 --seed 22"
  "readonly-clean --old-output --readonly-output --size 200000 --seed 9"
  "readonly-setcount --setcount --readonly-output --size 300000 --seed 23"
)
# Four at a time: eight or more emulated Wines side by side on two cores
# were seen to hang until their time ran out.
started=0
for c in "${i686_cases[@]}"; do
  # shellcheck disable=SC2086  # the case's words are its arguments
  start_case i686 $c &
  started=$((started + 1))
  [ $((started % 4)) -eq 0 ] && wait
done
wait
for c in "${i686_cases[@]}"; do check_case i686 "${c%% *}"; done
# Then, as few side by side: the vector loops on two emulated processors,
# and the whole clean on one with SSE2 and no AVX.
for cpu in qemu32-v1 max; do
  { rc=0; (cd "$scratch" && QEMU_CPU=$cpu emulate_i686 "$win32build/qrvvectors.exe" \
      >"$scratch/vectors-i686-$cpu.txt" 2>&1) || rc=$?; echo "$rc" >"$scratch/vectors-i686-$cpu.rc"; } &
done
QEMU_CPU=qemu32-v1 start_case i686 sse2-full-clean --size 2000000 --seed 9 &
wait
check_case i686 sse2-full-clean
check_vectors "i686 vector loops, SSE2 and no AVX" "$scratch/vectors-i686-qemu32-v1.txt" \
  "$(cat "$scratch/vectors-i686-qemu32-v1.rc")" baseline
check_vectors "i686 vector loops, the emulator's widest processor" "$scratch/vectors-i686-max.txt" \
  "$(cat "$scratch/vectors-i686-max.rc")" wider

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
