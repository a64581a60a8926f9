#!/usr/bin/env bash
# clang-tidy under .clang-tidy's rules (no function over six parameters, one
# name for each parameter) over every source of src/ that a Linux build
# compiles, headers included, a file per job; make test-windows checks the
# -win32.cc files with the MinGW target.
#   tools/lint.sh BUILD [JOBS]   BUILD: a configured build folder
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
[ -f "$build/compile_commands.json" ] || { echo "$0: no compile_commands.json in $build" >&2; exit 2; }
files=$(find "$source/src" -name '*.cc' ! -name '*-win32.cc' | sort)
echo "clang-tidy over $(wc -l <<<"$files") files of src/, $jobs at a time"
# xargs exits 123 when a run found something; its lines are on stderr.
if xargs -n 1 -P "$jobs" clang-tidy -p "$build" --quiet --header-filter="^$source/src/" <<<"$files" \
    2> >(grep -v 'warnings\( and [0-9]* errors\)\? generated' >&2); then
  echo "clang-tidy found nothing"
else
  echo "clang-tidy found the above" >&2
  exit 1
fi
