#!/usr/bin/env bash
# Prints the operator's guide (docs/operators-guide.md) as plain text for the
# release: its HTML comments left out, code spans that hold a space (a
# message, a command, a folder) in double quotes and the others bare,
# headings underlined, and each table row as a block that fits 78 columns:
# its first cell, then each further cell under its column's name. A quoted
# text is never broken across lines, even where it runs past 78 columns: an
# operator searches the guide for the words seen on the screen.
#   tools/guide-text.sh docs/operators-guide.md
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
# Spaces inside a quote become \001 until the line is printed, so that the
# quote wraps as one word.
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
  text = out
  out = ""
  while (match(text, /"[^"]*"/)) {
    span = substr(text, RSTART, RLENGTH)
    gsub(/ /, "\001", span)
    out = out substr(text, 1, RSTART - 1) span
    text = substr(text, RSTART + RLENGTH)
  }
  return out text
}
function emit(text) {
  gsub(/\001/, " ", text)
  print text
}
function underline(text, mark,    s) {
  s = text
  gsub(/./, mark, s)
  return s
}
comment { if (/-->/) comment = 0; next }
/^<!--/ { if (!/-->/) comment = 1; next }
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
  emit(wrap(cells[1], "", "  "))
  for (i = 2; i <= n; i++) {
    if (cells[i] != "") emit(wrap(names[i] ": " cells[i], "    ", "      "))
  }
  print ""
  next
}
{ table = 0 }
/^## / { t = substr(line, 4); emit(t); print underline(t, "="); next }
/^### / { t = substr(line, 5); emit(t); print underline(t, "-"); next }
{ emit(line) }
' "$1"
