#!/usr/bin/env bash
# new_level_cli.sh GAME WORK_DIR: --new-level and --validate-levels [FILE|DIR] as a player runs them.
set -euo pipefail
game="$1" work="$2"
rm -rf "$work"
mkdir -p "$work/a" "$work/b" "$work/home"
fail() { echo "new_level_cli: $*" >&2; exit 1; }
# The tools race on a throw-away store: the player's own data directory must come out of them untouched.
export XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state"

"$game" --headless --new-level 4 --out "$work/a" >"$work/a.log" 2>/dev/null || fail "--new-level 4 failed: $(cat "$work/a.log")"
"$game" --headless --new-level 4 --out "$work/b/same.json" >"$work/b.log" 2>/dev/null || fail "--new-level 4 again failed"
grep -q '^wrote ' "$work/a.log" || fail "no 'wrote' line: $(cat "$work/a.log")"
made="$(ls "$work/a"/*.json)"
cmp "$made" "$work/b/same.json" || fail "the same seed gave two different files"
"$game" --headless --validate-levels "$made" >"$work/valid.log" 2>/dev/null || fail "its own level fails: $(cat "$work/valid.log")"
grep -q 'All levels valid and completed in every mode' "$work/valid.log" || fail "no verdict line"
[ "$(grep -cE ' completed +[0-9]' "$work/valid.log")" = 3 ] || fail "not three completed rows: $(cat "$work/valid.log")"

# A hand-edited copy that breaks a field: its row names the file and the field, the run exits 1.
sed 's/"levelTime"/"levelTyme"/' "$made" >"$work/b/broken.json"
set +e
"$game" --headless --validate-levels "$work/b" >"$work/broken.log" 2>/dev/null
status=$?
set -e
[ "$status" = 1 ] || fail "a folder with a broken file exited $status"
grep -q 'broken.json: timing.levelTime: missing' "$work/broken.log" || fail "no reason: $(cat "$work/broken.log")"
grep -q 'Custom same .*completed' "$work/broken.log" || fail "the good file of the folder was not raced"

# Unknown themes and missing files are command-line mistakes.
set +e
"$game" --headless --new-level 4 --theme lunar --out "$work/b" >/dev/null 2>"$work/theme.err"; t=$?
"$game" --headless --validate-levels "$work/none.json" >/dev/null 2>&1; m=$?
# A folder that is not there is found before the first candidate is made, not after it passed.
"$game" --headless --new-level 4 --out "$work/none/x.json" >"$work/none.log" 2>"$work/none.err"; o=$?
set -e
[ "$o" = 2 ] && grep -q "no folder '$work/none' to write x.json into" "$work/none.err" || fail "a missing --out folder exited $o: $(cat "$work/none.err")"
[ ! -s "$work/none.log" ] || fail "candidates were made for a folder that is not there: $(cat "$work/none.log")"
[ "$t" = 2 ] && grep -q "no theme 'lunar'" "$work/theme.err" || fail "an unknown theme exited $t"
[ "$m" = 2 ] || fail "a missing file exited $m"
[ ! -e "$work/home/data/mudlark/replays" ] || fail "the tools kept replays in the player's data directory: $(ls "$work/home/data/mudlark/replays")"
echo "new_level_cli: ok"
