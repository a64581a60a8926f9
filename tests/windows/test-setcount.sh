#!/usr/bin/env bash
# Runs the x86_64 Windows build of qrvsetcount once under Wine on a
# Qrvdata.out whose header count is wrong, and compares it with the Linux
# build on the same file: console output (with the console's CR LF line
# ends), exit status, and the resulting Qrvdata.out byte for byte. Qrvdata.sds
# sits beside it and must not change.
#   tests/windows/test-setcount.sh BUILD_LINUX BUILD_WIN_X86_64
set -euo pipefail
linux=$(cd "$1" && pwd)
win64=$(cd "$2" && pwd)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

fail=0
pass=0
check() {  # name, condition result
  if [ "$2" = ok ]; then pass=$((pass + 1)); echo "ok   $1"; else fail=$((fail + 1)); echo "FAIL $1"; fi
}

wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

scratch=$(mktemp -d)
# The prefix's wineserver outlives the program for a few seconds and writes
# into the prefix; removing it before it ends fails, and the result with it.
trap 'timeout 30 "$wineserver" -w 2>/dev/null || true; rm -rf "$scratch" || true' EXIT
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Set up the throwaway prefix once, so that the run is not timed with it.
timeout 300 setsid "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true

lin="$scratch/linux" win="$scratch/wine"
mkdir -p "$lin" "$win"
# A database with three objects fewer than its header says stands in for a
# cleaned Qrvdata.out; another one for the database it came from.
"$linux/qrvgen" "$scratch/Qrvdata.out" --size 300000 --seed 21 --headerDelta 3
"$linux/qrvgen" "$scratch/Qrvdata.sds" --size 100000 --seed 22
for d in "$lin" "$win"; do cp "$scratch/Qrvdata.out" "$scratch/Qrvdata.sds" "$d/"; done

ls=0 ws=0
(cd "$lin" && setsid "$linux/qrvsetcount" </dev/null >"$scratch/linux.txt" 2>/dev/null) || ls=$?
(cd "$win" && timeout 120 setsid "$wine" "$win64/qrvsetcount.exe" </dev/null \
    >"$scratch/wine.txt" 2>/dev/null) || ws=$?
# The last line, the prompt, has no line end, so sed's added CR goes too.
sed 's/$/\r/' "$scratch/linux.txt" | head -c -1 >"$scratch/expected.txt"
cmp -s "$scratch/expected.txt" "$scratch/wine.txt" && check "console output" ok \
  || { check "console output" no; diff <(od -c "$scratch/expected.txt") <(od -c "$scratch/wine.txt") | head -10; }
[ "$ls" = 0 ] && check "Linux exit status 0" ok || check "Linux exit status $ls" no
[ "$ls" = "$ws" ] && check "exit status $ws" ok || check "exit status $ws, Linux $ls" no
# The case only counts if the count was in fact rewritten.
cmp -s "$scratch/Qrvdata.out" "$lin/Qrvdata.out" && check "Linux build changed the header" no \
  || check "Linux build changed the header" ok
cmp -s "$lin/Qrvdata.out" "$win/Qrvdata.out" && check "Qrvdata.out byte for byte" ok \
  || check "Qrvdata.out byte for byte" no
cmp -s "$scratch/Qrvdata.sds" "$win/Qrvdata.sds" && check "Qrvdata.sds unchanged" ok \
  || check "Qrvdata.sds unchanged" no

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
