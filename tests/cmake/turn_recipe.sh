#!/usr/bin/env bash
# The turn recipe (examples/recipes/tamor-turn) with the programs built: a
# run appends time-stamped lines, tamor's screen, and the queue's Count and
# check to LOGDIR/GAME.out; a second run in the same turn is seen at once
# (the check's finding, status 1); a failed run gives tamor's status and
# keeps its diagnostic line.
#   turn_recipe.sh SOURCE_DIR BIN_DIR WORK_DIR
set -u
src=$1 bin=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$src/examples/sample_game" "$work/game7" || exit 1
export PATH="$bin:$PATH"
recipe=$src/examples/recipes/tamor-turn
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
stamp='^== [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [-+][0-9]{4} game7: '

timeout 60 sh "$recipe" "$work/game7" "$work/log"
[ $? = 0 ] || fail "the first run: status not 0"
out=$work/log/game7.out
grep -Eq "${stamp}tamor $work/game7\$" "$out" || fail "no time-stamped line before the run"
grep -Eq "${stamp}tamor ended with status 0\$" "$out" || fail "no line with tamor's status"
grep -q 'Processing messages in MESS/MESSPNT.EXT' "$out" || fail "no screen of the run"
grep -q 'Count 26$' "$out" || fail "no Count of the queue"
grep -qx 'Check: consistent' "$out" || fail "no check of the queue"
grep -Eq "${stamp}queue check status 0\$" "$out" || fail "no line with the check's status"

timeout 60 sh "$recipe" "$work/game7" "$work/log"
[ $? = 1 ] || fail "a second run in one turn: status not 1"
grep -q 'entries 27-52 repeat entries 1-26' "$out" || fail "the second run is not seen in the .out"
grep -Eq "${stamp}queue check status 1\$" "$out" || fail "no check status 1 after the second run"

# A failed run: its diagnostic line is kept in the .out (2>&1).
mkdir "$work/locked" && cp "$src"/examples/sample_game/* "$work/locked/" &&
  mkdir "$work/locked/TAMOR.LOG"  # the run log cannot be made
timeout 60 sh "$recipe" "$work/locked" "$work/log"
[ $? = 1 ] || fail "a failed run: status not tamor's 1"
grep -q '^tamor: .*(error [0-9]*)' "$work/log/locked.out" || fail "the diagnostic line is lost"

((failures == 0)) || { cat "$out" "$work/log/locked.out"; exit 1; }
echo "turn recipe: the history, a second run and a failed run as expected"
