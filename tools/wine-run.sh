#!/usr/bin/env bash
# Runs one of our Windows programs by hand under Wine, in a folder of your
# choice, as an operator runs it in the database folder. Plain
# `wine qrvclean.exe` fails on this machine: the shipped file is 32-bit, and
# the wrapper would start 32-bit Wine's loader natively, which this machine
# cannot run. So a 32-bit file runs under that loader through the user-mode
# emulator (one to three minutes a run here, nearly all of it Wine
# starting), and a 64-bit file under 64-bit Wine. The Wine prefix is made on
# the first run and kept: $WINEPREFIX, by default build-wine/prefix. On a
# terminal the program waits for a key at its end; without one (stdin from
# /dev/null) it does not. The exit status is the program's (250 for -6).
#   tools/wine-run.sh PROGRAM.exe [FOLDER]
set -euo pipefail
[ $# -ge 1 ] && [ -f "$1" ] || { echo "usage: $0 PROGRAM.exe [FOLDER] (no such file: ${1:-})" >&2; exit 2; }
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
folder=${2:-.}
[ -d "$folder" ] || { echo "wine-run: no folder $folder" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build-wine/prefix}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "wine-run: no 64-bit Wine: run tools/install-test-deps.sh --windows" >&2; exit 1; }

# The PE header's machine field: 014c for i386, 8664 for x86-64.
pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$exe" | tr -d ' ')

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-run: making the Wine prefix $WINEPREFIX (once, about a minute)..." >&2
  mkdir -p "$WINEPREFIX"
  timeout 300 setsid "$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
fi

cd "$folder"
case $machine in
  8664) exec "$wine" "$exe" ;;
  014c) ;;
  *) echo "wine-run: $1 is no i386 or x86-64 Windows program" >&2; exit 2 ;;
esac
# The 32-bit loader itself (an i386 ELF file named wine), not the wrapper
# script on PATH.
wine32=
while IFS= read -r f; do
  [ -f "$f" ] && [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] && { wine32=$f; break; }
done < <(dpkg -L wine32:i386 2>/dev/null | grep '/wine$')
[ -n "$wine32" ] || { echo "wine-run: no 32-bit Wine loader: run tools/install-test-deps.sh --windows" >&2; exit 1; }
# 64-bit Wine leaves the prefix's syswow64 empty here, and 32-bit Wine
# cannot fill it: it gets the 32-bit DLLs of libwine:i386, as links.
dpkg -L libwine:i386 | grep -E '/i386-windows/[^/]+\.(dll|exe)$' \
  | xargs ln -sft "$WINEPREFIX/drive_c/windows/syswow64/"
# -R: Wine maps its shared data page high, so the emulator reserves that
# much address space. Nothing that opens a window or starts the loader
# natively may start.
WINELOADERNOEXEC=1 WINEDLLOVERRIDES="explorer.exe=d;winemenubuilder.exe=d;wineboot.exe=d;services.exe=d" \
  exec qemu-i386-static -R 0xf7000000 "$wine32" "$exe"
