#!/usr/bin/env bash
# The sample game run by the Linux tamor and by tamor.exe under Wine: the
# same bytes of screen (but the line end of its lines, LF on Linux and CR LF
# on Windows), run log (but its date line), MESS.EXT and MESSPNT.EXT.
# Usage: same_as_linux.sh LINUX_TAMOR WINDOWS_TAMOR_EXE WINE SAMPLE_GAME_DIR
set -euo pipefail
linux=$1 windows=$2 wine=$3 sample=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/linux" "$work/windows"
cp -r "$sample" "$work/linux/sample_game"
cp -r "$sample" "$work/windows/sample_game"
(cd "$work/linux" && "$linux" sample_game >screen) || { echo "linux run failed"; exit 1; }
(cd "$work/windows" && "$wine" "$windows" sample_game >screen) || { echo "windows run failed"; exit 1; }

# A file of the run by its name in any case (Linux makes tamor.log, Windows TAMOR.LOG).
file_of() { find "$1/sample_game" -maxdepth 1 -iname "$2" | head -n 1; }
mask_date() { sed '8s/^ [0-9-]* - [0-9:]*\r$/ MM-DD-YYYY - HH:MM:SS\r/' "$1"; }

status=0
sed 's/$/\r/' "$work/linux/screen" >"$work/linux/screen.crlf"
cmp "$work/linux/screen.crlf" "$work/windows/screen" || { echo "screen differs"; status=1; }
cmp <(mask_date "$(file_of "$work/linux" tamor.log)") \
    <(mask_date "$(file_of "$work/windows" tamor.log)") || { echo "tamor.log differs"; status=1; }
for name in mess.ext messpnt.ext; do
  a=$(file_of "$work/linux" "$name") b=$(file_of "$work/windows" "$name")
  [ -n "$a" ] && [ -n "$b" ] && cmp "$a" "$b" || { echo "$name differs or is missing"; status=1; }
done
for side in linux windows; do
  grep -q "Total sent messages" "$(file_of "$work/$side" tamor.log)" || { echo "no complete run on $side"; status=1; }
done
[ $status -eq 0 ] && echo "screen (its line ends apart), log, MESS.EXT and MESSPNT.EXT: the same bytes"
exit $status
