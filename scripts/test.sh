#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer (skip with QUENDA_NO_ASAN=1);
# then the fuzz targets over their seeds and a few seconds of mutations each
# (skip with QUENDA_NO_FUZZ=1); then the Windows build (MinGW-w64) with its
# tests under Wine, and the command-line tool of both systems compared on the
# same folders (skip with QUENDA_NO_WINDOWS=1).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

bash scripts/build.sh default
ctest --preset default -j "$(nproc)"

if [ "${QUENDA_NO_ASAN:-0}" != 1 ]; then
  bash scripts/build.sh asan
  ctest --preset asan -j "$(nproc)"
fi

if [ "${QUENDA_NO_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz_check.sh 10
fi

if [ "${QUENDA_NO_WINDOWS:-0}" != 1 ]; then
  bash scripts/windows_deps.sh
  bash scripts/build.sh windows-cross
  ctest --preset windows-cross -j "$(nproc)"
  python3 scripts/windows_compare.py build/src/quenda-cli build-windows/src/quenda-cli.exe \
    build-windows/wine build/bench/quenda_bench_folders build-windows/compare
fi
