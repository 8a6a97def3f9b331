#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer (skip with QUENDA_NO_ASAN=1);
# then the fuzz targets over their seeds and a few seconds of mutations each
# (skip with QUENDA_NO_FUZZ=1).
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
