#!/usr/bin/env bash
# The Wine prefix of the Windows suite (WINEPREFIX, which the test preset
# sets to one in the build tree), as two tests that every other test needs:
#   wine_prefix.sh start WINE   makes the prefix and starts a persistent
#                               server before the first test
#   wine_prefix.sh stop WINE    stops that server after the last one
# Many Wine processes starting at once in a prefix that does not exist yet,
# with no server running, race to set both up, and some of them fail. So
# wineboot makes the prefix and the server ends with it; then a persistent
# server starts, and a first program run through it shows that it answers.
# The server's output goes nowhere, so that ctest does not wait for it.
set -euo pipefail
action=$1 wine=$2
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "Wine prefix: ${WINEPREFIX:-$HOME/.wine}"
case $action in
  start)
    # A server left running by a suite that ended before its stop would
    # keep the wait below from ever ending.
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    "$wine" wineboot -i </dev/null >/dev/null 2>&1
    "$wineserver" -w
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$wine" cmd /c exit 0 </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
