#!/usr/bin/env bash
# make-manpage.sh MUDLARK VERSION > mudlark.6 — the man page, made from `mudlark --help` so the two never
# disagree. Sections of the help ("Options:", "Files:", ...) become man sections; "  TERM  text" rows become
# tagged paragraphs, their indented continuation lines joined on.
set -euo pipefail
game="$1" version="$2"
"$game" --help | awk -v version="$version" '
function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); if (s ~ /^[.'"'"']/) s = "\\&" s; return s }
function flush() { if (term != "") { print ".TP"; print "\\fB" esc(term) "\\fR"; print esc(desc) } term = ""; desc = "" }
BEGIN {
  print ".TH MUDLARK 6 \"\" \"mudlark " version "\" \"Games\""
  print ".SH NAME"; print "mudlark \\- off\\-road racing game"
}
NR == 1 { summary = $0; next }
/^usage: / {
  print ".SH SYNOPSIS"; print ".B mudlark"; print "[\\fIoptions\\fR]"
  print ".SH DESCRIPTION"; print esc(summary); next
}
/^[A-Z][A-Za-z ]*:$/ { flush(); name = toupper(substr($0, 1, length($0) - 1)); print ".SH " name; next }
/^  [^ ]/ {
  flush()
  line = substr($0, 3)
  split_at = match(line, /  +/)
  if (split_at) { term = substr(line, 1, split_at - 1); desc = substr(line, split_at + RLENGTH) }
  else { term = line; desc = "" }
  next
}
/^                        / && term != "" { sub(/^ +/, ""); desc = desc " " $0; next }
/^$/ { flush(); next }
{ flush(); print ".PP"; print esc($0) }
END {
  flush()
  print ".SH SEE ALSO"
  print "The automation script language: automation.md in /usr/share/doc/mudlark."
}'
