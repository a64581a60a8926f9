#!/usr/bin/env bash
# Generates a sample database in a scratch folder and runs the cleaner on it,
# then the count setter, as an operator would: in the folder that holds
# Qrvdata.sds.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo"
"$build/qrvgen" "$demo/Qrvdata.sds" --size 4000000 --seed 2003
cd "$demo"
# Without a terminal of their own the programs' key wait ends at once: the
# demo runs through on a terminal too.
run() { setsid -w "$@" </dev/null; }
status=0
run "$build/qrvclean" || status=$?
echo
echo "-- qrvclean exit status $status"
if [ "$status" -eq 0 ]; then
  run "$build/qrvsetcount" || status=$?
  echo
  echo "-- qrvsetcount exit status $status"
fi
echo "-- files in $demo:"
ls -l "$demo"
