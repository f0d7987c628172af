#!/usr/bin/env bash
# run_script.sh GAME SCRIPT DATA_DIR — runs one automation script headless against a fresh store.
# A line "# restart" splits a script into runs of the game, one after the other on the same data dir
# (a second start, say); each run sees only its own lines, the others blanked, so line numbers hold.
# A line "# file-has: FILE TEXT" checks, after the last run, that DATA_DIR/FILE holds TEXT (what the game
# wrote for the outside world, such as events.jsonl, which a script's own checks cannot see).
# A line "# level-file: NAME FIXTURE" puts tests/e2e/levels/FIXTURE into DATA_DIR/levels/NAME before the
# first run (a player's own level file); "# env: NAME=VALUE" sets a variable for every run.
# The game runs in the script's folder, so "# args:" may name a file beside it (an ads profile).
# Every replay file the runs leave in DATA_DIR/replays is then re-run with --verify-replay and must
# come out VERIFIED.
set -euo pipefail
game="$1" script="$2" data="$3"
rm -rf "$data"
mkdir -p "$data"
extra=()
if line="$(grep -m1 '^# args:' "$script")"; then
  read -r -a extra <<<"${line#\# args:}"
fi
while read -r name fixture; do
  mkdir -p "$data/levels"
  cp "$(dirname "$script")/levels/$fixture" "$data/levels/$name"
done < <(sed -n 's/^# level-file: //p' "$script")
while read -r assignment; do
  export "${assignment?}"
done < <(sed -n 's/^# env: //p' "$script")
runs=$(( $(grep -c '^# restart$' "$script" || true) + 1 ))
name="$(basename "$script" .mud)"
cd "$(dirname "$script")"
if (( runs == 1 )); then
  "$game" --headless --seed 7 --data-dir "$data" "${extra[@]}" --script "$script"
else
  for (( run = 0; run < runs; run++ )); do
    part="$data/$name.run$((run + 1)).mud"
    awk -v want="$run" '/^# restart$/ { seen++; print "#"; next } { print (seen == want ? $0 : "#") }' "$script" >"$part"
    "$game" --headless --seed 7 --data-dir "$data" "${extra[@]}" --script "$part"
  done
fi
# Every replay a run left must re-run to the same end (a best is a copy of a run: each content once).
shopt -s nullglob
declare -A seen=()
for replay in "$data"/replays/*.mudreplay; do
  sum="$(cksum <"$replay")"
  [[ -n "${seen[$sum]:-}" ]] && continue
  seen[$sum]=1
  if ! verdict="$("$game" --data-dir "$data" --verify-replay "$replay")" || [[ "$verdict" != VERIFIED\ * ]]; then
    echo "$script: $replay does not re-run the same: $verdict" >&2
    exit 1
  fi
done
while read -r file text; do
  if ! grep -qF -- "$text" "$data/$file" 2>/dev/null; then
    echo "$script: $file does not hold: $text" >&2
    exit 1
  fi
done < <(sed -n 's/^# file-has: //p' "$script")
