#!/usr/bin/env bash
# Builds the benchmarks (Release), writes the sample folders and runs every
# benchmark; then prints each figure with its floor or peer and the ratio.
#
#   QUENDA_BENCH_DIR          where the sample folders go (about 5 GB); kept
#                             when given, else a temporary folder removed at
#                             the end
#   QUENDA_BENCH_BUILD        build folder (default build-bench)
#   QUENDA_BENCH_REPETITIONS  repetitions of each benchmark (default 5)
#
# Ratios are taken inside one benchmark run, with the repetitions of the
# benchmarks compared interleaved, and reported as medians: on a shared
# machine absolute times drift from minute to minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build="${QUENDA_BENCH_BUILD:-build-bench}"
reps="${QUENDA_BENCH_REPETITIONS:-5}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quenda_core_bench quenda_gui_bench quenda_bench_folders

if [ -z "${QUENDA_BENCH_DIR:-}" ]; then
  QUENDA_BENCH_DIR="$(mktemp -d "${TMPDIR:-/tmp}/quenda-bench.XXXXXX")"
  trap 'rm -rf "$QUENDA_BENCH_DIR"' EXIT
fi
export QUENDA_BENCH_DIR
export QT_QPA_PLATFORM=offscreen QUENDA_CODEPAGE=CP932
echo "Sample folders in $QUENDA_BENCH_DIR" >&2
"$build/bench/quenda_bench_folders" "$QUENDA_BENCH_DIR" 5000 20000 50000 >/dev/null

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"

# One benchmark run: name, program, filter, repetitions.
run() {
  echo "== $1" >&2
  "$2" --benchmark_filter="$3" --benchmark_repetitions="$4" \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_out="$results/$1.json" --benchmark_out_format=json >&2
}

core="$build/bench/quenda_core_bench"
gui="$build/bench/quenda_gui_bench"
run load "$core" 'BM_Load|BM_Part' "$reps"
run check "$core" 'BM_Check(Load|List)' "$reps"
run archive "$core" 'BM_Archive(Folder|7z|Zip)' "$reps"
run write "$core" 'BM_RewriteSideBySide' 3
run exports "$core" 'BM_TabExport|BM_TabImport|BM_SplExport' "$reps"
run sort "$core" 'BM_SortRows|BM_SortOrderTwoKeys|BM_FindRows' "$reps"
run window "$gui" 'BM_CliList|BM_WindowLoad' "$reps"
# Processes of their own, so that each peak memory is that of the big list
# (and of its history) alone.
run biglist "$gui" 'BM_Big(CheckAll|Invert|ScrollAndSelectAll|DeleteScattered|Clear|SortByClick)' "$reps"
run bigundo "$gui" 'BM_Big(Undo|Redo)Fill' "$reps"
run start "$gui" 'BM_StartSideBySide' 3

echo
python3 scripts/bench_report.py "$results"
