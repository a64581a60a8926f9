#!/usr/bin/env bash
# Prints the operator's guide, the README's section between the
# operators-guide markers, as plain text for the release: code spans that
# hold a space (a message, a command, a folder) in double quotes and the
# others bare, headings underlined, and each table row as a block that fits
# 78 columns: its first cell, then each further cell under its column's name.
#   tools/guide-text.sh README.md
set -euo pipefail
awk '
function wrap(text, first, rest,    n, words, i, line, out) {
  n = split(text, words, " ")
  line = first
  out = ""
  for (i = 1; i <= n; i++) {
    if (line != first && line != rest && length(line) + 1 + length(words[i]) > 78) {
      out = out line "\n"
      line = rest
    }
    line = (line == first || line == rest) ? line words[i] : line " " words[i]
  }
  return out line
}
function unmark(text,    out, span) {
  out = ""
  while (match(text, /`[^`]*`/)) {
    span = substr(text, RSTART + 1, RLENGTH - 2)
    if (span ~ / /) span = "\"" span "\""
    out = out substr(text, 1, RSTART - 1) span
    text = substr(text, RSTART + RLENGTH)
  }
  out = out text
  gsub(/\*\*/, "", out)
  return out
}
function underline(text, mark,    s) {
  s = text
  gsub(/./, mark, s)
  return s
}
/<!-- operators-guide:start -->/ { on = 1; next }
/<!-- operators-guide:end -->/ { on = 0; next }
!on { next }
{ line = unmark($0) }
/^\|/ {
  if (line ~ /^\|-/) next
  sub(/^\| */, "", line)
  sub(/ *\|$/, "", line)
  n = split(line, cells, / *\| */)
  if (!table) {  # the header row: the column names
    table = 1
    for (i = 1; i <= n; i++) names[i] = toupper(substr(cells[i], 1, 1)) substr(cells[i], 2)
    next
  }
  print wrap(cells[1], "", "  ")
  for (i = 2; i <= n; i++) {
    if (cells[i] != "") print wrap(names[i] ": " cells[i], "    ", "      ")
  }
  print ""
  next
}
{ table = 0 }
/^## / { t = substr(line, 4); print t; print underline(t, "="); next }
/^### / { t = substr(line, 5); print t; print underline(t, "-"); next }
{ print line }
' "$1"
