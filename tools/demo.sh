#!/usr/bin/env bash
# Lays out a server's folders in a scratch folder: a database folder with a
# sample Qrvdata.sds and, beside it, saves/Auto Save with an older autosave.
# Then runs the cleaner, the count setter and the replacer as an operator
# would: in the folder that holds Qrvdata.sds. Shows the files before and
# after. Last it goes back with the restorer, and shows that both folders'
# Qrvdata.sds are byte for byte what they were before the cleaning.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo/server/database" "$demo/server/saves/Auto Save"
database="$demo/server/database"
autosave="$demo/server/saves/Auto Save"
"$build/qrvgen" "$database/Qrvdata.sds" --size 4000000 --seed 2003
"$build/qrvgen" "$autosave/Qrvdata.sds" --size 4000000 --seed 2002 >/dev/null
touch -d '1 hour ago' "$autosave/Qrvdata.sds"
files() {
  echo "-- files in $database:"
  ls -l "$database"
  echo "-- files in $autosave:"
  ls -l "$autosave"
}
# The two databases as they were, by their SHA-256.
sums() { (cd "$demo/server" && sha256sum database/Qrvdata.sds "saves/Auto Save/Qrvdata.sds"); }
files
before=$(sums)
cd "$database"
# Without a terminal of their own the programs' key wait ends at once: the
# demo runs through on a terminal too.
run() { setsid -w "$@" </dev/null; }
status=0
for program in qrvclean qrvsetcount qrvreplace qrvrestore; do
  echo
  run "$build/$program" || status=$?
  echo
  echo "-- $program exit status $status"
  [ "$status" -eq 0 ] || break
  [ "$program" = qrvreplace ] && files
done
files
[ "$status" -eq 0 ] || exit "$status"
echo "-- before the cleaning:"
echo "$before"
echo "-- after going back:"
sums
if [ "$(sums)" = "$before" ]; then
  echo "-- both folders' Qrvdata.sds are byte for byte as before the cleaning"
else
  echo "-- going back did not give the old files back" >&2
  exit 1
fi
