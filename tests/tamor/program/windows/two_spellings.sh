#!/usr/bin/env bash
# tamor.exe under Wine in a game directory made on the Linux side with two
# spellings of MESS.EXT, which Windows itself could not make: the run refuses
# to post (75) and neither file changes.
# Usage: two_spellings.sh WINDOWS_TAMOR_EXE WINE SAMPLE_GAME_DIR
set -euo pipefail
windows=$(realpath "$1") wine=$2 sample=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$sample" "$work/game"
printf 'lower' >"$work/game/mess.ext"
printf 'upper' >"$work/game/MESS.EXT"
status=0
(cd "$work" && "$wine" "$windows" game >screen 2>errors) || status=$?
[ $status -eq 1 ] || { echo "exit status $status, not 1"; cat "$work/screen" "$work/errors"; exit 1; }
grep -q "more than one spelling" "$work/errors" || { echo "no spelling diagnostic:"; cat "$work/errors"; exit 1; }
grep -q "(error 75)" "$work/errors" || { echo "not error 75:"; cat "$work/errors"; exit 1; }
[ "$(cat "$work/game/mess.ext")" = lower ] && [ "$(cat "$work/game/MESS.EXT")" = upper ] ||
  { echo "a spelling of MESS.EXT was written"; exit 1; }
echo "two spellings of MESS.EXT refused, both as they were"
