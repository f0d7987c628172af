#!/usr/bin/env bash
# run_script.sh GAME SCRIPT DATA_DIR — runs one automation script headless against a fresh store.
# A line "# restart" splits a script into runs of the game, one after the other on the same data dir
# (a second start, say); each run sees only its own lines, the others blanked, so line numbers hold.
set -euo pipefail
game="$1" script="$2" data="$3"
rm -rf "$data"
mkdir -p "$data"
extra=()
if line="$(grep -m1 '^# args:' "$script")"; then
  read -r -a extra <<<"${line#\# args:}"
fi
runs=$(( $(grep -c '^# restart$' "$script" || true) + 1 ))
if (( runs == 1 )); then
  exec "$game" --headless --seed 7 --data-dir "$data" "${extra[@]}" --script "$script"
fi
name="$(basename "$script" .mud)"
for (( run = 0; run < runs; run++ )); do
  part="$data/$name.run$((run + 1)).mud"
  awk -v want="$run" '/^# restart$/ { seen++; print "#"; next } { print (seen == want ? $0 : "#") }' "$script" >"$part"
  "$game" --headless --seed 7 --data-dir "$data" "${extra[@]}" --script "$part"
done
