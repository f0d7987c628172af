#!/usr/bin/env bash
# two_copies.sh GAME RACE_SCRIPT DATA_DIR
# Puts a directory where the lock file goes, starts one copy of the game on a race, starts a second copy
# on the same data directory while the first is still running, and then reads the coins. Passes when the
# second copy was refused (and the first paid) or, had the first already ended, when both races were paid.
set -euo pipefail
game="$1" race="$2" data="$3"
rm -rf "$data"
mkdir -p "$data/mudlark.lock"
log="$data/mudlark.log"

"$game" --headless --seed 7 --data-dir "$data" --script "$race" >"$data.first.out" 2>&1 &
first=$!
# The first copy holds the data directory once it logs its seed (the lock comes before it).
for _ in $(seq 1 600); do
  grep -q "Random seed" "$log" 2>/dev/null && break
  kill -0 "$first" 2>/dev/null || break
  sleep 0.05
done
set +e
"$game" --headless --seed 7 --data-dir "$data" --script "$race" >"$data.second.out" 2>&1
second_status=$?
wait "$first"
first_status=$?
set -e
if (( first_status != 0 )); then
  echo "the first copy failed ($first_status):" >&2
  cat "$data.first.out" >&2
  exit 1
fi

# Both races draw the same payout under one seed, so two paid races hold twice one race's coins.
check() {
  printf 'expect pref int TotalEarning %s\nquit\n' "$1" >"$data.check.mud"
  "$game" --headless --data-dir "$data" --script "$data.check.mud" >"$data.check.out" 2>&1
}
if (( second_status == 1 )) && grep -q "another copy of the game" "$data.second.out"; then
  echo "the second copy was refused"
  check 800..1298 || { echo "the first copy's race was not paid:" >&2; cat "$data.check.out" >&2; exit 1; }
elif (( second_status == 0 )); then
  echo "the second copy ran as well"
  check 1600..2596 || { echo "a race's payout was written over:" >&2; cat "$data.check.out" >&2; exit 1; }
else
  echo "the second copy failed otherwise ($second_status):" >&2
  cat "$data.second.out" >&2
  exit 1
fi
