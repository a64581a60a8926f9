#!/usr/bin/env bash
# Runs the Windows build under Wine and compares it with the Linux build:
# console output (with the console's CR LF line ends), exit status, and the
# output file byte for byte. The i686 build is the operators' program; this
# machine cannot run 32-bit Windows code, so it is inspected, and the x86_64
# build of the same sources is the one run.
set -euo pipefail
linux=$(cd "$1" && pwd)
win32=$(cd "$2" && pwd)
win64=$(cd "$3" && pwd)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

fail=0
pass=0
check() {  # name, condition result
  if [ "$2" = ok ]; then pass=$((pass + 1)); echo "ok   $1"; else fail=$((fail + 1)); echo "FAIL $1"; fi
}

# The 32-bit program: a PE32 console executable that needs no MinGW DLLs.
info=$(i686-w64-mingw32-objdump -p "$win32/qrvclean.exe")
head=$(i686-w64-mingw32-objdump -f "$win32/qrvclean.exe")
[[ "$head" == *"file format pei-i386"* ]] && check "i686 build is PE32 (pei-i386)" ok || check "i686 build is PE32 (pei-i386)" no
[[ "$info" == *"Subsystem		00000003"* ]] && check "i686 build is a console program" ok || check "i686 build is a console program" no
dlls=$(grep 'DLL Name' <<<"$info" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$dlls" = "KERNEL32.dll msvcrt.dll " ] && check "i686 build needs only system DLLs ($dlls)" ok \
  || check "i686 build needs only system DLLs ($dlls)" no

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Set up the throwaway prefix once, so the first case is not timed with it.
timeout 300 setsid "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true

gen="$linux/qrvgen"
run_case() {  # name, generator arguments (none: no input)
  local name=$1; shift
  local lin="$scratch/$name-linux" win="$scratch/$name-wine"
  mkdir -p "$lin" "$win"
  if [ $# -gt 0 ]; then
    "$gen" "$lin/Qrvdata.sds" "$@"
    cp "$lin/Qrvdata.sds" "$win/Qrvdata.sds"
  fi
  local ls=0 ws=0
  (cd "$lin" && setsid "$linux/qrvclean" </dev/null >"$scratch/$name.linux.txt" 2>/dev/null) || ls=$?
  (cd "$win" && timeout 120 setsid "$wine" "$win64/qrvclean.exe" </dev/null \
      >"$scratch/$name.wine.txt" 2>/dev/null) || ws=$?
  sed 's/$/\r/' "$scratch/$name.linux.txt" | head -c -1 >"$scratch/$name.expected.txt"
  # The last line, the prompt, has no line end, so sed's added CR goes too.
  cmp -s "$scratch/$name.expected.txt" "$scratch/$name.wine.txt" && check "$name: console output" ok \
    || { check "$name: console output" no; diff <(od -c "$scratch/$name.expected.txt") <(od -c "$scratch/$name.wine.txt") | head -10; }
  [ "$ls" = "$ws" ] && check "$name: exit status $ws" ok || check "$name: exit status $ws, Linux $ls" no
  if [ -e "$lin/Qrvdata.out" ] || [ -e "$win/Qrvdata.out" ]; then
    cmp -s "$lin/Qrvdata.out" "$win/Qrvdata.out" && check "$name: Qrvdata.out byte for byte" ok \
      || check "$name: Qrvdata.out byte for byte" no
  fi
  if [ $# -gt 0 ]; then
    cmp -s "$lin/Qrvdata.sds" "$win/Qrvdata.sds" && check "$name: input unchanged" ok \
      || check "$name: input unchanged" no
  fi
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
    for _ in $(seq 200); do [ -e "$dir/ended" ] && break; sleep 0.1; done
  } | (cd "$dir" && { SHELL=/bin/sh timeout 15 script -qfec \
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

run_case missing-input
run_case count-mismatch --size 200000 --seed 5 --headerDelta 1
run_case unaccounted --size 200000 --seed 6 --furtherObjects 2
run_case full-clean --size 2000000 --seed 7

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
