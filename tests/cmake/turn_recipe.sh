#!/usr/bin/env bash
# The turn recipe (examples/recipes/tamor-turn) with the programs built: a
# run appends time-stamped lines, tamor's screen, and the queue's Count and
# check to LOGDIR/GAME.out and prints nothing; a second run in the same turn
# is seen at once (the check's finding, status 1) and said on standard
# error, as cron mails it; a failed run gives tamor's status and keeps its
# diagnostic line. Hostile names (one like an option, ".", "..", a trailing
# slash, a link) are handed over as names and their history is named after
# the directory's own name; started through a link under cron's PATH, the
# recipe finds the programs installed beside its real place; its usage and
# --help; logrotate's configuration keeps the histories as tamor-turn made
# them.
#   turn_recipe.sh SOURCE_DIR BIN_DIR WORK_DIR
set -u
src=$1 bin=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cp -r "$src/examples/sample_game" "$work/game7" || exit 1
export PATH="$bin:$PATH"
recipe=$src/examples/recipes/tamor-turn
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
stamp='^== [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [-+][0-9]{4} '
# turn_in DIR ARG...: the recipe run in DIR; its status in $status, its
# standard output and error in $work/stdout and $work/stderr. turn ARG...:
# the same in $work. A LOGDIR is always given, so that no run writes to
# the default /var/log/tamor.
turn_in() {
  local dir=$1; shift
  (cd "$dir" && timeout 60 sh "$recipe" "$@" >"$work/stdout" 2>"$work/stderr")
  status=$?
}
turn() { turn_in "$work" "$@"; }

turn "$work/game7" "$work/log"
[ "$status" = 0 ] || fail "the first run: status $status, not 0"
[ ! -s "$work/stdout" ] && [ ! -s "$work/stderr" ] ||
  fail "the first run printed something (cron would mail it): $(cat "$work/stdout" "$work/stderr")"
out=$work/log/game7.out
grep -Eq "${stamp}game7: tamor $work/game7\$" "$out" || fail "no time-stamped line before the run"
grep -Eq "${stamp}game7: tamor ended with status 0\$" "$out" || fail "no line with tamor's status"
grep -q 'Processing messages in MESS/MESSPNT.EXT' "$out" || fail "no screen of the run"
grep -q 'Count 26$' "$out" || fail "no Count of the queue"
grep -qx 'Check: consistent' "$out" || fail "no check of the queue"
grep -Eq "${stamp}game7: queue check status 0\$" "$out" || fail "no line with the check's status"

size=$(wc -c <"$out")
turn "$work/game7" "$work/log"
[ "$status" = 1 ] || fail "a second run in one turn: status $status, not 1"
grep -q 'entries 27-52 repeat entries 1-26' "$out" || fail "the second run is not seen in the .out"
grep -Eq "${stamp}game7: queue check status 1\$" "$out" || fail "no check status 1 after the second run"
# Said on standard error, as cron mails it: the failure, then this run's
# part of the history, exactly.
[ ! -s "$work/stdout" ] || fail "the second run wrote to standard output"
{ echo "tamor-turn: $work/game7: failed with status 1; this run's part of $out:"
  tail -c +"$((size + 1))" "$out"; } | cmp -s - "$work/stderr" ||
  fail "the second run's standard error is not its failure and its part of the history:
$(cat "$work/stderr")"

# A failed run: its diagnostic line is kept in the .out (2>&1), and said.
mkdir "$work/locked" && cp "$src"/examples/sample_game/* "$work/locked/" &&
  mkdir "$work/locked/TAMOR.LOG"  # the run log cannot be made
turn "$work/locked" "$work/log"
[ "$status" = 1 ] || fail "a failed run: status $status, not tamor's 1"
grep -q '^tamor: .*(error [0-9]*)' "$work/log/locked.out" || fail "the diagnostic line is lost"
grep -q '^tamor: .*(error [0-9]*)' "$work/stderr" || fail "the failed run's diagnostic line is not said"
head -n 1 "$work/stderr" | grep -qx "tamor-turn: $work/locked: failed with status 1; .*" ||
  fail "the failed run's first line on standard error: $(head -n 1 "$work/stderr")"

# Hostile names. Each row: the folder the recipe runs in, its game
# argument, the history it must append to; the run must succeed with the
# sample game's Count, and no other history appear.
mkdir -p "$work/names" "$work/names/-x" "$work/names/--help" "$work/names/game8/sub" &&
  cp "$src"/examples/sample_game/* "$work/names/-x/" &&
  cp "$src"/examples/sample_game/* "$work/names/--help/" &&
  cp "$src"/examples/sample_game/* "$work/names/game8/" &&
  mkdir -p "$work/names/real9" && cp "$src"/examples/sample_game/* "$work/names/real9/" &&
  ln -s real9 "$work/names/current" || exit 1
n=$work/names
while IFS='|' read -r dir arg history; do
  rm -rf "$work/hlog"
  find "$n" -iname 'mess*.ext' -delete
  turn_in "$dir" "$arg" "$work/hlog"
  [ "$status" = 0 ] || fail "[$arg] in $dir: status $status, not 0: $(cat "$work/stderr")"
  [ "$(ls -A "$work/hlog")" = "$history" ] ||
    fail "[$arg] in $dir: the histories are [$(ls -A "$work/hlog" | tr '\n' ' ')], not [$history]"
  grep -q 'Count 26$' "$work/hlog/$history" 2>/dev/null || fail "[$arg] in $dir: no Count 26 in $history"
  grep -qx 'Check: consistent' "$work/hlog/$history" 2>/dev/null ||
    fail "[$arg] in $dir: the check is not consistent (tamor-messages took the name for an option?)"
done <<EOF
$n|-x|-x.out
$n|./-x|-x.out
$n|$n/-x/|-x.out
$n/-x|.|-x.out
$n/game8/sub|..|game8.out
$n|game8/|game8.out
$n|current|real9.out
EOF
# A directory named like the recipe's own option, after "--".
rm -rf "$work/hlog" && find "$n" -iname 'mess*.ext' -delete
turn_in "$n" -- --help "$work/hlog"
[ "$status" = 0 ] && [ -s "$work/hlog/--help.out" ] && [ ! -s "$work/stdout" ] ||
  fail "[-- --help]: status $status, histories [$(ls -A "$work/hlog" | tr '\n' ' ')]"

# Installed (bin/ beside share/tamor/) and started through a link elsewhere,
# under cron's PATH: the programs are found beside the recipe's real place.
inst=$work/prefix
mkdir -p "$inst/bin" "$inst/share/tamor" "$work/sbin" &&
  cp "$bin/tamor" "$bin/tamor-messages" "$inst/bin/" && cp "$recipe" "$inst/share/tamor/" &&
  ln -s ../prefix/share/tamor/tamor-turn "$work/sbin/tamor-turn" &&
  cp -r "$src/examples/sample_game" "$work/game9" || exit 1
# Cron's environment: its PATH, and the HOME it sets from the user's entry
# (where a user other than root keeps the lock).
cron_env=(env -i PATH=/usr/bin:/bin HOME="${HOME:-/}")
(cd / && "${cron_env[@]}" timeout 60 "$work/sbin/tamor-turn" "$work/game9" "$work/log" \
   >"$work/stdout" 2>"$work/stderr")
status=$?
[ "$status" = 0 ] || fail "through a link under cron's PATH: status $status: $(cat "$work/stderr")"
grep -qx 'Check: consistent' "$work/log/game9.out" 2>/dev/null ||
  fail "through a link under cron's PATH: no consistent check in game9.out"

# No argument, an empty one, three: the usage line alone, status 2.
for args in "" "''" "a b c"; do
  eval "turn $args"
  [ "$status" = 2 ] || fail "[$args]: status $status, not 2"
  [ "$(cat "$work/stderr")" = "usage: tamor-turn GAMEDIR [LOGDIR]" ] && [ ! -s "$work/stdout" ] ||
    fail "[$args]: not the usage line alone on standard error: $(cat "$work/stdout" "$work/stderr")"
done
turn --help
[ "$status" = 0 ] && [ ! -s "$work/stderr" ] &&
  head -n 1 "$work/stdout" | grep -qx 'usage: tamor-turn GAMEDIR \[LOGDIR\]' &&
  grep -q 'man tamor-turn' "$work/stdout" ||
  fail "--help: status $status: $(cat "$work/stdout" "$work/stderr")"

# The cron recipe's line, as cron runs it (sh -c, cron's PATH), on copies:
# what it prints is what cron mails, nothing when the turn went well, the
# failure when the check finds the turn run twice.
line=$(grep -E '^[0-9*]' "$src/examples/recipes/tamor.cron" | tr -s ' ' | cut -d ' ' -f 6-)
line=${line//\/usr\/share\/tamor\/tamor-turn/$inst\/share\/tamor\/tamor-turn}
line=${line//\/srv\/vgap\/game7/$work\/cron\/game7}
line=${line//\/var\/log\/tamor/$work\/cron\/log}
mkdir -p "$work/cron" && cp -r "$src/examples/sample_game" "$work/cron/game7" || exit 1
for want in quiet loud; do
  mail=$(cd / && "${cron_env[@]}" timeout 60 sh -c "$line" 2>&1)
  case $want in
    quiet) [ -z "$mail" ] || fail "the cron line printed on success (cron mails it): $mail" ;;
    loud) grep -q 'failed with status 1' <<<"$mail" && grep -q 'entries 27-52 repeat' <<<"$mail" ||
            fail "the cron line printed no failure for a second run: [$mail]" ;;
  esac
done
grep -qx 'Check: consistent' "$work/cron/log/game7.out" || fail "the cron line kept no history"

# logrotate with the recipe's configuration (its folder here): the new
# history is made as tamor-turn made the old one, and the next run appends
# to it. A history of another mode and owner keeps them too.
if command -v logrotate >/dev/null; then
  rm -rf "$work/rotate" && mkdir -p "$work/rotate/log" &&
    cp -p "$work/log/game7.out" "$work/rotate/log/" && : >"$work/rotate/log/other.out" &&
    chmod 0640 "$work/rotate/log/other.out" || exit 1
  [ "$(id -u)" = 0 ] && chown nobody "$work/rotate/log/other.out"
  sed "s|/var/log/tamor|$work/rotate/log|" "$src/examples/recipes/tamor.logrotate" >"$work/rotate/conf"
  before=$(cd "$work/rotate/log" && stat -c '%n %a %U %G' game7.out other.out)
  echo x >>"$work/rotate/log/other.out"  # notifempty
  timeout 60 logrotate -f -s "$work/rotate/state" "$work/rotate/conf" ||
    fail "logrotate on the recipe's configuration failed"
  after=$(cd "$work/rotate/log" && stat -c '%n %a %U %G' game7.out other.out)
  [ "$after" = "$before" ] || fail "logrotate made [$after], not as before [$before]"
  [ -s "$work/rotate/log/game7.out.1" ] && [ ! -s "$work/rotate/log/game7.out" ] ||
    fail "logrotate did not rotate game7.out"
  cp -r "$src/examples/sample_game" "$work/rotate/game7" || exit 1
  turn "$work/rotate/game7" "$work/rotate/log"
  grep -q 'Count 26' "$work/rotate/log/game7.out" || fail "no run appended after the rotation"
else
  echo "turn recipe: no logrotate here (Debian: logrotate), its configuration not tried"
fi

((failures == 0)) || { cat "$out" "$work/log/locked.out"; exit 1; }
echo "turn recipe: the history, a second run and a failed run said, hostile names, a link" \
     "under cron's PATH, usage and --help as expected"
