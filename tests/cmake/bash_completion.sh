#!/usr/bin/env bash
# The bash completion of both programs (completions/): the options where an
# option may stand, a race after --race, game directories elsewhere.
#   bash_completion.sh SOURCE_DIR WORK_DIR
set -u
src=$1 work=$2
rm -rf "$work" && mkdir -p "$work/game7" "$work/gamma" "$work/other" && touch "$work/gate.txt" || exit 1
cd "$work" || exit 1
# shellcheck source=/dev/null
source "$src/completions/tamor" && source "$src/completions/tamor-messages" || exit 1
failures=0
# expect FUNCTION "WORDS..." "EXPECTED REPLIES (sorted, blank-separated)"
expect() {
  local function=$1 expected=$3
  read -r -a COMP_WORDS <<<"$2"
  [[ $2 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$expected" ]; then
    echo "FAILED: [$2] gives [$got], not [$expected]"
    failures=$((failures + 1))
  fi
}
expect _tamor "tamor --v" "--version"
expect _tamor "tamor --" "--help --version"
expect _tamor "tamor ga" "game7 gamma"
expect _tamor "tamor " "game7 gamma other"
expect _tamor "tamor --help ga" "game7 gamma"
expect _tamor_messages "tamor-messages --re" "--remove-last-run"
expect _tamor_messages "tamor-messages --race 1" "1 10 11"
expect _tamor_messages "tamor-messages --race 1 ga" "game7 gamma"
expect _tamor_messages "tamor-messages --json --pre" "--preview"
expect _tamor_messages "tamor-messages -- --" ""
expect _tamor_messages "tamor-messages --remove-last-run --ap" "--apply"
expect _tamor_messages "tamor-messages --remove-last-run --on" "--only-run"
expect _tamor_messages "tamor-messages --preview --map g" "game7 gamma"
((failures == 0)) || exit 1
echo "bash completion: every case as expected"
