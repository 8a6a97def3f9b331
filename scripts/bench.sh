#!/usr/bin/env bash
# Builds the benchmarks (Release), writes the sample folders and runs every
# benchmark; then prints each figure with its floor or peer and the ratio.
#
#   QUENDA_BENCH_DIR          where the sample folders go (about 12 GB); kept
#                             when given, else a temporary folder removed at
#                             the end
#   QUENDA_BENCH_BUILD        build folder (default build-bench)
#   QUENDA_BENCH_REPETITIONS  repetitions of each benchmark (default 5)
#   QUENDA_BENCH_ROUNDS       rounds of the whole-process timings (default 7)
#
# Ratios are taken inside one benchmark run, with the repetitions of the
# benchmarks compared interleaved, and reported as medians: on a shared
# machine absolute times drift from minute to minute.
#
# Exits with 1 when a figure misses its target or a benchmark failed, after
# running and printing everything else.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build="${QUENDA_BENCH_BUILD:-build-bench}"
reps="${QUENDA_BENCH_REPETITIONS:-5}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quenda_core_bench quenda_gui_bench quenda_bench_folders \
  quenda-cli quenda_bench_floor quenda_bench_libgme

if [ -z "${QUENDA_BENCH_DIR:-}" ]; then
  QUENDA_BENCH_DIR="$(mktemp -d "${TMPDIR:-/tmp}/quenda-bench.XXXXXX")"
  trap 'rm -rf "$QUENDA_BENCH_DIR"' EXIT
fi
export QUENDA_BENCH_DIR
export QT_QPA_PLATFORM=offscreen QUENDA_CODEPAGE=CP932
echo "Sample folders in $QUENDA_BENCH_DIR" >&2
"$build/bench/quenda_bench_folders" "$QUENDA_BENCH_DIR" 5000 20000 50000 100000 >/dev/null

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"

# A failed run does not stop the others; it fails the script at the end.
failed=0

# One benchmark run: name, program, filter, repetitions.
run() {
  echo "== $1" >&2
  "$2" --benchmark_filter="$3" --benchmark_repetitions="$4" \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_out="$results/$1.json" --benchmark_out_format=json >&2 || {
    echo "!! $1: $2 exited with status $?" >&2
    failed=1
  }
}

# quenda-cli list, the floor program and the libgme reader as whole
# processes on the 20,000-file folder, taking turns (A B C A B C ...), after
# one unmeasured round that warms the cache and checks that each one read
# every file. Written as $results/processes.json, in the shape of a benchmark
# run, one entry per process run, so that the report takes their medians.
processes() {
  local folder="$QUENDA_BENCH_DIR/20000" files=20000 rounds="${QUENDA_BENCH_ROUNDS:-7}"
  local names=(ProcessCliList/20000 ProcessFloor/20000 ProcessLibgme/20000)
  local -a errors=("" "" "") entries=()
  local round k n status start end
  echo "== processes" >&2
  for ((round = 0; round <= rounds; ++round)); do
    for k in 0 1 2; do
      [ -z "${errors[k]}" ] || continue
      case $k in
        0) set -- "$build/src/quenda-cli" list "$folder" ;;
        1) set -- "$build/bench/quenda_bench_floor" "$folder" ;;
        2) set -- "$build/bench/quenda_bench_libgme" "$folder" ;;
      esac
      if ((round == 0)); then
        # quenda-cli prints a line per file, the other two their count.
        if ((k == 0)); then n=$("$@" | wc -l) || n=failed; else n=$("$@") || n=failed; fi
        [ "$n" = "$files" ] || errors[k]="read $n of $files files"
        continue
      fi
      start=${EPOCHREALTIME/[.,]/}
      "$@" >/dev/null && status=0 || status=$?
      end=${EPOCHREALTIME/[.,]/}
      if ((status != 0)); then
        errors[k]="exited with status $status"
        continue
      fi
      entries+=("{\"name\": \"${names[k]}\", \"run_name\": \"${names[k]}\", \"run_type\": \"iteration\", \"repetition_index\": $((round - 1)), \"iterations\": 1, \"real_time\": $((end - start)), \"time_unit\": \"us\"}")
    done
  done
  for k in 0 1 2; do
    [ -n "${errors[k]}" ] || continue
    echo "!! ${names[k]}: ${errors[k]}" >&2
    failed=1
    entries+=("{\"name\": \"${names[k]}\", \"run_name\": \"${names[k]}\", \"run_type\": \"iteration\", \"error_occurred\": true, \"error_message\": \"${errors[k]}\"}")
  done
  local IFS=,
  printf '{"benchmarks": [%s]}\n' "${entries[*]}" >"$results/processes.json"
}

core="$build/bench/quenda_core_bench"
gui="$build/bench/quenda_gui_bench"
run load "$core" 'BM_Load|BM_Part' "$reps"
run check "$core" 'BM_Check(Load|List)' "$reps"
run archive "$core" 'BM_Archive(Folder|7z|Zip)' "$reps"
run write "$core" 'BM_RewriteSideBySide' 3
run exports "$core" 'BM_TabExport|BM_TabImport|BM_SplExport' "$reps"
run sort "$core" 'BM_SortRows|BM_SortOrderTwoKeys|BM_FindRows' "$reps"
run window "$gui" 'BM_CoreLoad|BM_WindowLoad' "$reps"
# Processes of their own, so that each peak memory is that of the big list
# (and of its history) alone.
run biglist "$gui" 'BM_Big(CheckAll|Invert|ScrollAndSelectAll|DeleteScattered|Clear|SortByClick)' "$reps"
run bigundo "$gui" 'BM_Big(Undo|Redo)Fill' "$reps"
run hugelist "$gui" 'BM_HugeListPeak' 1
run start "$gui" 'BM_StartSideBySide' 3
processes

echo
status=0
python3 scripts/bench_report.py "$results" || status=$?
if ((failed && status == 0)); then status=1; fi
exit "$status"
