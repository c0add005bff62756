#!/usr/bin/env bash
# The configure step where the libraries are not installed and the network
# is missing or stalls: it ends, or goes on, within 30 s, says what it
# fetches, tries a source that failed no second time, and never touches the
# network when told to stay disconnected. Each case configures the source
# tree into a scratch build folder, in a network namespace of its own (only
# its loopback, where a stand-in proxy accepts connections and never
# answers) and a mount namespace where the installed packages are hidden.
# Needs root (unshare); exits 77, skipped, where it cannot have that.
#   configure_offline.sh SOURCE_DIR WORK_DIR
set -u
src=$1 work=$2
limit=30

unshare -m -n true 2>/dev/null || { echo "no unshare -m -n here: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "no python3 for the stalling proxy: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

json_dirs="/usr/share/cmake/nlohmann_json /usr/include/nlohmann"
gtest_dirs="/usr/include/gtest /usr/include/gmock /usr/lib/x86_64-linux-gnu/cmake/GTest"
gtest_dirs+=" /usr/lib/cmake/GTest /usr/src/googletest /usr/share/cmake/GTest"

# configure NAME NETWORK HIDDEN-DIRS CMAKE-ARGS...: NETWORK is "none" (no
# route at all) or "stall" (every connection goes to a proxy that never
# answers). Leaves $work/NAME.out, .status, .seconds and .connections.
configure() {
  local name=$1 network=$2 hidden=$3; shift 3
  local script='
    for d in '"$hidden"'; do [ -d "$d" ] && mount -t tmpfs -o size=4k,ro none "$d"; done
    ip link set lo up 2>/dev/null || ifconfig lo up 2>/dev/null
    if [ "$0" = stall ]; then
      python3 -c "
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((\"127.0.0.1\", 3128)); s.listen(64); s.settimeout(1); held = []
end = time.time() + 90
while time.time() < end:
    try:
        c, _ = s.accept(); held.append(c); open(sys.argv[1], \"a\").write(\"connection\\n\")
    except socket.timeout:
        pass
" "$1.connections" &
      proxy=$!
      sleep 0.5
      export http_proxy=http://127.0.0.1:3128 https_proxy=http://127.0.0.1:3128
      export HTTP_PROXY=$http_proxy HTTPS_PROXY=$https_proxy
    fi
    shift
    start=$(date +%s)
    cmake "$@"; status=$?
    echo $(( $(date +%s) - start )) > "$BUILD.seconds"
    [ -n "${proxy:-}" ] && kill "$proxy"
    exit $status'
  : >"$work/$name.connections"
  BUILD=$work/$name timeout 120 unshare -m -n bash -c "$script" "$network" "$work/$name" \
    -S "$src" -B "$work/$name" -DCMAKE_BUILD_TYPE=Release "$@" >"$work/$name.out" 2>&1
  echo $? >"$work/$name.status"
  local seconds
  seconds=$(cat "$work/$name.seconds" 2>/dev/null || echo 120)
  echo "$name: status $(cat "$work/$name.status") in ${seconds} s," \
       "$(wc -l <"$work/$name.connections") connection(s) to the network"
  ((seconds <= limit)) || fail "$name took ${seconds} s, more than ${limit} s"
}

# Without nlohmann-json: one error, naming the package; every source tried once.
expect_missing_json() {
  local name=$1
  [ "$(cat "$work/$name.status")" != 0 ] || fail "$name: configure succeeded without nlohmann-json"
  [ "$(grep -c 'CMake Error' "$work/$name.out")" = 1 ] || fail "$name: not exactly one error"
  grep -q 'nlohmann-json3-dev' "$work/$name.out" || fail "$name: the message names no package"
}
once_each() {
  local name=$1 line
  while read -r line; do
    [ "$(grep -cxF -- "$line" "$work/$name.out")" = 1 ] || fail "$name: tried twice: $line"
  done < <(grep -E '(fetching|apt-get download into)' "$work/$name.out" | sort -u)
}

configure no-network none "$json_dirs $gtest_dirs"
expect_missing_json no-network
once_each no-network

configure stalling stall "$json_dirs $gtest_dirs"
expect_missing_json stalling
once_each stalling
grep -q 'nlohmann_json: fetching https://' "$work/stalling.out" ||
  fail "stalling: no line saying what is fetched"

# GoogleTest that cannot be had leaves the tests out; the programs are
# configured (tamor alone, so that the case does not hang on whether this
# machine has nlohmann-json installed).
configure no-gtest stall "$gtest_dirs" -DTAMOR_BUILD_MESSAGES=OFF
[ "$(cat "$work/no-gtest.status")" = 0 ] || fail "no-gtest: configure failed without GoogleTest"
grep -q 'the tests' "$work/no-gtest.out" || fail "no-gtest: no word that the tests are left out"
grep -v 'TheSuite.NeedsGoogleTest' "$work/no-gtest/tests/CTestTestfile.cmake" 2>/dev/null |
  grep -q 'add_test\|gtest_discover' && fail "no-gtest: tests were configured without GoogleTest"
# The reason is the configure's last word, and a test run says it and ends
# with the one test there is, failed, not with "No tests were found".
awk '/CMake Warning/ { last = "" } { last = last $0 "\n" } END { printf "%s", last }' \
    "$work/no-gtest.out" | grep -q 'GoogleTest not found' ||
  fail "no-gtest: the configure's last warning is not why the tests are left out"
timeout 60 ctest --test-dir "$work/no-gtest" --output-on-failure >"$work/no-gtest.ctest" 2>&1 &&
  fail "no-gtest: the test run succeeded without GoogleTest"
grep -q 'GoogleTest not found' "$work/no-gtest.ctest" &&
  tail -n 3 "$work/no-gtest.ctest" | grep -q 'TheSuite.NeedsGoogleTest' &&
  ! grep -q 'No tests were found' "$work/no-gtest.ctest" ||
  fail "no-gtest: the test run does not end with why: $(tail -n 12 "$work/no-gtest.ctest")"
[ -f "$work/no-gtest/Makefile" ] || [ -f "$work/no-gtest/build.ninja" ] ||
  fail "no-gtest: no build files for the programs"
once_each no-gtest

# Disconnected: not one connection, not one fetch.
configure disconnected stall "$json_dirs $gtest_dirs" -DFETCHCONTENT_FULLY_DISCONNECTED=ON
expect_missing_json disconnected
[ ! -s "$work/disconnected.connections" ] || fail "disconnected: the network was used"
grep -qE 'fetching|apt-get download into' "$work/disconnected.out" &&
  fail "disconnected: a download was started"

if ((failures)); then
  for f in "$work"/*.out; do echo "---- $f"; tail -n 30 "$f"; done
  exit 1
fi
echo "configure without the libraries or the network: every case within ${limit} s"
