#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan, UBSan) and runs each one
# over its committed seeds, then for a few seconds of fresh mutations. New
# inputs go to a scratch folder, never into fuzz/corpus.
# Usage: scripts/fuzz_check.sh [seconds per target, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"

bash scripts/build.sh fuzz

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
passed=0
for target in build-fuzz/fuzz/*_fuzz; do
  name="$(basename "$target" _fuzz)"
  seeds="fuzz/corpus/$name"
  log="$scratch/$name.log"
  mkdir -p "$scratch/$name"
  # Options of one target, where it has any (fuzz/NAME.options).
  options=()
  if [ -f "fuzz/$name.options" ]; then
    read -r -a options < "fuzz/$name.options"
  fi
  # Seeds given as files are only run, never added to.
  if "$target" "$seeds"/* >"$log" 2>&1 &&
     "$target" ${options[@]+"${options[@]}"} -max_total_time="$seconds" -artifact_prefix="$scratch/$name-" \
       "$scratch/$name" "$seeds" >>"$log" 2>&1; then
    echo "fuzz $name: seeds and ${seconds}s of mutations passed"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED"
    tail -n 40 "$log"
    failed=$((failed + 1))
  fi
done
echo "fuzz targets: $passed clean, $failed with findings"
[ "$failed" -eq 0 ]
