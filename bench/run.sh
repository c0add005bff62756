#!/usr/bin/env bash
# Benchmarks of tamor: builds a Release binary in build/bench, makes the game
# directories, runs every case side by side with its reference and prints a
# table.
#
#   bench/run.sh            full inputs, several runs per case, targets checked
#   bench/run.sh --quick    small inputs, three runs, nothing checked (for CI)
#
# Cases
#   1  99 gates sighted by every race (500 ships): 11 + 1,089 = 1,100 posts,
#      into a directory without message files and into one with 2,000
#      messages queued; compared with bench/floor.c, which makes the system
#      calls of such a run and nothing else.
#   2  UFO.HST of 1,000,000 records (78 MB), 99 of them gates, no ships (the
#      22 posts: the announcement, and the reports of gate 1, which every
#      race sees from the start). The scan's time is that run's less the same
#      run on a UFO.HST of the 99 gate records alone; it is compared with
#      cat UFO.HST > /dev/null.
#   3  mess.ext of 1 GiB (sparse) before the run, otherwise case 1; compared
#      with case 1 into the empty directory.
#
# Times are wall-clock medians of interleaved runs (bench/timer.c: fork, exec,
# wait4; standard output to /dev/null; the per-run setup is not timed). The
# runs come in batches: each batch gives its own ratios, and the table shows
# the median batch of each ratio with the lowest and highest batch beside it,
# as the machine may be shared. Peak memory is the child's ru_maxrss. System
# calls are counted with strace.
# Environment: TAMOR_BENCH_BATCHES, TAMOR_BENCH_RUNS (runs per case in a
# batch), TAMOR_BENCH_BUILD (build dir).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: bench/run.sh [--quick]" >&2; exit 2 ;;
esac

if ((quick)); then
  batches=${TAMOR_BENCH_BATCHES:-1}
  runs=${TAMOR_BENCH_RUNS:-3}
  ufo_records=10000
  sparse_size=1M
else
  batches=${TAMOR_BENCH_BATCHES:-9}
  runs=${TAMOR_BENCH_RUNS:-9}
  ufo_records=1000000
  sparse_size=1G
fi
small_ufo_records=10000

build=${TAMOR_BENCH_BUILD:-$root/build/bench}
tools=$build/tools
work=$build/work
tamor=$build/tamor

# ---- tools and build --------------------------------------------------------
if ! command -v strace >/dev/null; then
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq strace; } \
    >/dev/null 2>&1 || true
fi
have_strace=0
command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null && have_strace=1

echo "building Release tamor in $build" >&2
# The Release build links the programs statically where the toolchain can.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target tamor -j "$(nproc)" >/dev/null
mkdir -p "$tools"
g++ -O2 -std=c++20 -Wall -Wextra -I"$root/tests" -o "$tools/make_inputs" "$root/bench/make_inputs.cpp" \
  "$root/tests/support/host_records.cpp"
cc -O2 -Wall -Wextra -o "$tools/timer" "$root/bench/timer.c"
cc -O2 -Wall -Wextra -o "$tools/floor" "$root/bench/floor.c"

# ---- inputs -----------------------------------------------------------------
echo "making inputs in $work" >&2
rm -rf "$work"
mkdir -p "$work"
cd "$work"
make_dir() {  # NAME UFO_RECORDS SHIPS
  mkdir -p "$1"
  "$tools/make_inputs" game "$1" "$2" "$3"
}
make_dir C1E 99 500          # case 1, no message files
make_dir C1Q 99 500          # case 1, 2,000 messages queued
make_dir F1E 99 500          # the floor's copies of both
make_dir F1Q 99 500
make_dir C2 "$ufo_records" 0
make_dir C2B 99 0            # case 2's gate records alone: the run without the scan
make_dir C2S "$small_ufo_records" 0
make_dir C3 99 500
mkdir -p QUEUE
"$tools/make_inputs" queue QUEUE 2000

# Per-run setups: the message files as each case starts.
empty_setup() { echo "rm -f $work/$1/mess.ext $work/$1/messpnt.ext"; }
queued_setup() { echo "cp $work/QUEUE/mess.ext $work/QUEUE/messpnt.ext $work/$1/"; }
sparse_setup() {
  echo "rm -f $work/$1/mess.ext $work/$1/messpnt.ext && truncate -s $sparse_size $work/$1/mess.ext"
}

# ---- timed runs -------------------------------------------------------------
results=$work/results
mkdir -p "$results"
measure() {  # KEY SETUP PROGRAM ARGS...: one run, appended to KEY of the batch
  local key=$1 setup=$2
  shift 2
  (cd "$work" && "$tools/timer" "$setup" "$@") >>"$results/$key.$batch"
}
cat C2/UFO.HST C2S/UFO.HST C2B/UFO.HST >/dev/null  # into the page cache before any timing
echo "timing: $batches batches of $runs runs of each case, interleaved" >&2
timed_run() {  # CASE
  case $1 in
    t1e) measure t1e "$(empty_setup C1E)" "$tamor" C1E ;;
    f1e) measure f1e "$(empty_setup F1E)" "$tools/floor" F1E 1100 220 ;;
    t3) measure t3 "$(sparse_setup C3)" "$tamor" C3 ;;
    t1q) measure t1q "$(queued_setup C1Q)" "$tamor" C1Q ;;
    f1q) measure f1q "$(queued_setup F1Q)" "$tools/floor" F1Q 1100 220 ;;
    t2) measure t2 "$(empty_setup C2)" "$tamor" C2 ;;
    cat2) measure cat2 "" /bin/cat C2/UFO.HST ;;
    t2b) measure t2b "$(empty_setup C2B)" "$tamor" C2B ;;
    t2s) measure t2s "$(empty_setup C2S)" "$tamor" C2S ;;
  esac
}
# Compared runs sit side by side, in one order on even rounds and in the
# other on odd ones, so that neither side keeps the same neighbour.
order=(t1e f1e t3 t1q f1q t2 cat2 t2b t2s)
for ((batch = 0; batch < batches; ++batch)); do
  for ((i = 0; i < runs; ++i)); do
    if ((i % 2 == 0)); then
      for c in "${order[@]}"; do timed_run "$c"; done
    else
      for ((k = ${#order[@]} - 1; k >= 0; --k)); do timed_run "${order[k]}"; done
    fi
  done
done

median_of() {  # reads numbers, one a line; prints their median
  sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
median() {  # KEY BATCH: the batch's median wall time in nanoseconds
  awk '{print $1}' "$results/$1.$2" | median_of
}
peak() { cat "$results/$1".* | awk 'm < $2 {m = $2} END {print m}'; }
ms() { awk -v n="$1" 'BEGIN {printf "%.2f ms", n / 1e6}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
within() { awk -v r="$1" -v t="$2" 'BEGIN {exit !(r <= t)}'; }
# Per batch: the medians of the cases and the ratios of the targets.
for ((batch = 0; batch < batches; ++batch)); do
  t1e=$(median t1e $batch) f1e=$(median f1e $batch) t1q=$(median t1q $batch)
  f1q=$(median f1q $batch) t2=$(median t2 $batch) t2b=$(median t2b $batch)
  cat2=$(median cat2 $batch) t3=$(median t3 $batch)
  awk -v t1e="$t1e" -v f1e="$f1e" -v t1q="$t1q" -v f1q="$f1q" -v t2="$t2" -v t2b="$t2b" \
      -v cat2="$cat2" -v t3="$t3" 'BEGIN {
    print t1e, f1e, t1e / f1e, t1q, f1q, t1q / f1q, t2 - t2b, cat2, (t2 - t2b) / cat2, t3, t3 / t1e, t2, t2b
  }' >>"$results/batches"
done
# The median batch of column C (and the lowest and highest batch's value).
batch_median() { awk -v c="$1" '{print $c}' "$results/batches" | median_of; }
batch_range() {
  awk -v c="$1" 'NR == 1 || $c < lo {lo = $c} NR == 1 || $c > hi {hi = $c} END {printf "%.2f to %.2f", lo, hi}' \
    "$results/batches"
}

# ---- the run's results are right --------------------------------------------
count_of() {  # the Count of a pointer file
  od -An -tu2 -N2 "$1" | tr -d ' '
}
check_count() {  # DIR EXPECTED
  local got
  got=$(count_of "$work/$1/messpnt.ext")
  if [[ "$got" != "$2" ]]; then
    echo "bench: $1/messpnt.ext holds Count $got, expected $2" >&2
    exit 1
  fi
}
check_count C1E 1100
check_count C1Q 3100
check_count C2 22
check_count C2B 22
check_count C3 1100
[[ $(stat -c %s C3/mess.ext) -gt 1073741824 || $quick -eq 1 ]] || {
  echo "bench: C3/mess.ext did not grow from its 1 GiB" >&2
  exit 1
}

# ---- system calls per post --------------------------------------------------
# The trace of one run; the message phase starts after the screen line
# " Processing messages"; a post ends with the close after its 2-byte write of
# Count at offset 0. Prints: posts, calls of the first post, most calls of
# any later post, calls of the whole phase, calls of the whole run, and the
# file-system calls of the whole run: every call on a file name or a
# descriptor (the dynamic loader's included), but for the screen's writes.
post_calls() {  # TRACE
  sed -E 's/^[0-9]+ +//' "$1" | awk '
    /^(\+\+\+|---)/ {next}
    {all++}
    /^(open|openat|openat2|creat|close|read|pread64|readv|preadv|preadv2|write|pwrite64|writev|pwritev|pwritev2|lseek|fstat|newfstatat|stat|lstat|statx|access|faccessat|faccessat2|readlink|readlinkat|getdents64|unlink|unlinkat|flock|ftruncate|fcntl|fsync|fdatasync|dup|dup2|dup3)\(/ &&
      !/^write\([12],/ {fs++}
    /^mmap\(/ && !/, -1, 0\)/ {fs++}
    /^write\(1, " Processing messages/ {phase = 1; next}
    !phase {next}
    /^write\(1,/ {phase = 0; next}
    {calls++; in_phase++}
    /^pwrite64\(.*, 2, 0\) += 2$/ {counted = 1}
    counted && /^close\(/ {
      posts++
      if (posts == 1) first = calls; else if (calls > most) most = calls
      calls = 0; counted = 0
    }
    END {print posts + 0, first + 0, most + 0, in_phase + 0, all + 0, fs + 0}'
}
trace_run() {  # KEY SETUP PROGRAM ARGS...
  local key=$1 setup=$2
  shift 2
  (cd "$work" && sh -c "$setup" && strace -f -o "$results/$key.trace" "$@" >/dev/null)
  post_calls "$results/$key.trace"
}
if ((have_strace)); then
  read -r t1e_posts t1e_first t1e_most t1e_phase t1e_all t1e_fs < <(trace_run s_t1e "$(empty_setup C1E)" "$tamor" C1E)
  read -r f1e_posts f1e_first f1e_most f1e_phase f1e_all f1e_fs < <(trace_run s_f1e "$(empty_setup F1E)" "$tools/floor" F1E 1100 220)
  read -r t1q_posts t1q_first t1q_most t1q_phase t1q_all t1q_fs < <(trace_run s_t1q "$(queued_setup C1Q)" "$tamor" C1Q)
  read -r f1q_posts f1q_first f1q_most f1q_phase f1q_all f1q_fs < <(trace_run s_f1q "$(queued_setup F1Q)" "$tools/floor" F1Q 1100 220)
  read -r t2_posts _ _ _ t2_all _ < <(trace_run s_t2 "$(empty_setup C2)" "$tamor" C2)
  read -r t3_posts t3_first t3_most t3_phase t3_all _ < <(trace_run s_t3 "$(sparse_setup C3)" "$tamor" C3)
  before_first_line() {  # TRACE: system calls before the first screen line
    sed -E 's/^[0-9]+ +//' "$1" | awk '/^write\(1,/ && !n {n = NR - 1} END {print n + 0}'
  }
  t_start=$(before_first_line "$results/s_t1e.trace")
  f_start=$(before_first_line "$results/s_f1e.trace")
  # Every byte that the run read, the dynamic loader's included.
  t3_read=$(sed -E 's/^[0-9]+ +//' "$results/s_t3.trace" |
    awk '/^(pread64|read)\(/ && $NF ~ /^[0-9]+$/ {n += $NF} END {print n + 0}')
fi

# ---- table ------------------------------------------------------------------
t1e=$(batch_median 1) f1e=$(batch_median 2) r1e=$(ratio "$(batch_median 3)" 1)
t1q=$(batch_median 4) f1q=$(batch_median 5) r1q=$(ratio "$(batch_median 6)" 1)
scan2=$(batch_median 7) cat2=$(batch_median 8) r2=$(ratio "$(batch_median 9)" 1)
t3=$(batch_median 10) r3=$(ratio "$(batch_median 11)" 1)
t2=$(batch_median 12) t2b=$(batch_median 13)
mem2=$(peak t2) mem2s=$(peak t2s)
mem_limit=1536  # KiB

missed=0
V=""
check() {  # 1 when the target holds: sets V to the verdict
  if ((quick)); then V="(quick)"; elif (($1)); then V="ok"; else V="MISSED"; missed=1; fi
}
ok_if() { if "$@"; then check 1; else check 0; fi; }

row() { printf '| %s | %s | %s | %s | %s |\n' "$@"; }
echo
echo "TAMOR benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $batches batches of $runs runs per case$( ((quick)) && echo ', QUICK MODE (small inputs, no targets checked)')"
echo
row "case" "measure" "result (median batch)" "target" "verdict"
row "---" "---" "---" "---" "---"
ok_if within "$r1e" 1.05
row "1 empty dir" "time, tamor vs floor" "$(ms "$t1e") vs $(ms "$f1e") = $r1e x (batches $(batch_range 3))" "<= 1.05 x" "$V"
ok_if within "$r1q" 1.05
row "1 2,000 queued" "time, tamor vs floor" "$(ms "$t1q") vs $(ms "$f1q") = $r1q x (batches $(batch_range 6))" "<= 1.05 x" "$V"
if ((have_strace)); then
  for k in e q; do
    eval "fs=\$t1${k}_fs posts=\$t1${k}_posts floor_fs=\$f1${k}_fs floor_posts=\$f1${k}_posts"
    label="1 empty dir"; [[ $k == q ]] && label="1 2,000 queued"
    per=$(awk -v a="$fs" -v b="$posts" 'BEGIN {printf "%.3f", a / b}')
    ok_if within "$per" 10.05
    row "$label" "file-system calls of the whole run / posts" "$fs / $posts = $per (floor $(awk -v a="$floor_fs" -v b="$floor_posts" 'BEGIN {printf "%.3f", a / b}'))" "<= 10.05" "$V"
  done
  row "1 empty dir" "system calls per post after the first (most)" "$t1e_most (floor $f1e_most)" "-" "-"
  row "1 empty dir" "system calls of the first post" "$t1e_first (floor $f1e_first)" "-" "-"
  row "1 2,000 queued" "system calls per post after the first (most)" "$t1q_most (floor $f1q_most)" "-" "-"
  row "1 2,000 queued" "system calls of the first post" "$t1q_first (floor $f1q_first)" "-" "-"
  row "1" "system calls of the whole run (empty / queued)" "$t1e_all / $t1q_all (floor $f1e_all / $f1q_all)" "-" "-"
  row "start-up" "system calls before the first screen line" "$t_start (floor $f_start)" "-" "-"
else
  row "1" "file-system calls per post" "strace not available" "<= 10.05" "not counted"
fi
# Statically linked, the program holds what it uses: no iostream set-up and
# no std::locale among its symbols (a dynamic one: among those it imports).
imports=$({ nm "$tamor" 2>/dev/null; nm -D "$tamor" 2>/dev/null; } |
  grep -cE 'ios_base4Init|sync_with_stdio|_ZNSt6locale' || true)
ok_if test "$imports" -eq 0
row "start-up" "iostream or std::locale symbols in tamor" "$imports" "none" "$V"
ok_if within "$r2" 1.35
row "2 $ufo_records records" "scan time (run less the run on the gates alone) vs cat" "$(ms "$scan2") ($(ms "$t2") - $(ms "$t2b")) vs $(ms "$cat2") = $r2 x (batches $(batch_range 9))" "<= 1.35 x" "$V"
ok_if test "$mem2" -le "$mem_limit" -a "$mem2" -le "$((mem2s + 64))"
row "2 $ufo_records records" "peak memory" "$mem2 KiB ($small_ufo_records records: $mem2s KiB)" "<= 1.5 MiB, same for any size" "$V"
if ((have_strace)); then
  row "2 $ufo_records records" "system calls of the whole run" "$t2_all" "-" "-"
  row "3 $sparse_size mess.ext" "bytes read by the whole run, all files" "$t3_read" "mess.ext never read" "-"
fi
ok_if within "$r3" 1.1
row "3 $sparse_size mess.ext" "time, vs case 1 empty dir" "$(ms "$t3") vs $(ms "$t1e") = $r3 x (batches $(batch_range 11))" "<= 1.1 x" "$V"
echo

if ((missed)); then
  echo "bench: a target was missed" >&2
  exit 3
fi
