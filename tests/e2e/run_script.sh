#!/usr/bin/env bash
# run_script.sh GAME SCRIPT DATA_DIR — runs one automation script headless against a fresh store.
set -euo pipefail
game="$1" script="$2" data="$3"
rm -rf "$data"
mkdir -p "$data"
extra=()
if line="$(grep -m1 '^# args:' "$script")"; then
  read -r -a extra <<<"${line#\# args:}"
fi
exec "$game" --headless --seed 7 --data-dir "$data" "${extra[@]}" --script "$script"
