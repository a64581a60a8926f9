#!/usr/bin/env bash
# Packs what an operator downloads: the 32-bit Windows programs, stripped of
# their debugging sections, the operator's guide (docs/operators-guide.md as
# plain text), and the SHA-256 of those three files; the text files with
# Windows' CR LF line ends.
#   tools/release.sh VERSION BUILD-WIN-I686 ZIP
set -euo pipefail
version=$1 build=$2 zip=$3
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "release: bad version '$version'" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$(dirname "$zip")"
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

for program in qrvclean qrvsetcount; do
  i686-w64-mingw32-strip -o "$stage/$program.exe" "$build/$program.exe"
done
{
  printf 'qrvclean %s for Windows\n\n' "$version"
  "$root/tools/guide-text.sh" "$root/docs/operators-guide.md"
} | sed 's/$/\r/' >"$stage/README.txt"
grep -q '^Operator' "$stage/README.txt" || { echo "release: no operator's guide in docs/operators-guide.md" >&2; exit 1; }
cd "$stage"
sha256sum qrvclean.exe qrvsetcount.exe README.txt | sed 's/$/\r/' >SHA256SUMS.txt
rm -f "$zip"
zip -q -X "$zip" qrvclean.exe qrvsetcount.exe README.txt SHA256SUMS.txt
echo "$zip"
