#!/usr/bin/env bash
# Packs what an operator downloads: the four 32-bit Windows programs,
# stripped of their debugging sections, the operator's guide
# (docs/operators-guide.md as plain text), and the SHA-256 of those four
# files; the text files with Windows' CR LF line ends.
#   tools/release.sh VERSION BUILD-WIN-I686 ZIP
set -euo pipefail
version=$1 build=$2 zip=$3
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "release: bad version '$version'" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$(dirname "$zip")"
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

programs=(qrvclean.exe qrvsetcount.exe qrvreplace.exe qrvrestore.exe)
# strip writes the time into the program's header unless told a fixed one:
# none, as the linker writes none.
export SOURCE_DATE_EPOCH=0
for program in qrvclean qrvsetcount qrvreplace qrvrestore; do
  i686-w64-mingw32-strip -o "$stage/$program.exe" "$build/$program.exe"
done
{
  printf 'qrvclean %s for Windows\n\n' "$version"
  "$root/tools/guide-text.sh" "$root/docs/operators-guide.md"
} | sed 's/$/\r/' >"$stage/README.txt"
grep -q '^Operator' "$stage/README.txt" || { echo "release: no operator's guide in docs/operators-guide.md" >&2; exit 1; }
cd "$stage"
sha256sum "${programs[@]}" README.txt | sed 's/$/\r/' >SHA256SUMS.txt
# The zip keeps each file's time: the commit's, so that two runs of one
# commit give the same bytes.
export TZ=UTC
stamp=$(git -C "$root" log -1 --format=%cd --date=format-local:%Y%m%d%H%M.%S 2>/dev/null ||
  echo 202001010000.00)
touch -t "$stamp" "${programs[@]}" README.txt SHA256SUMS.txt
rm -f "$zip"
zip -q -X "$zip" "${programs[@]}" README.txt SHA256SUMS.txt
echo "$zip"
