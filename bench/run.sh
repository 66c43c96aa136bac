#!/usr/bin/env bash
# Runs every benchmark of a build folder made with -DVELMORA_BENCH=ON.
# Each prints its measurements, then RATIO lines against its baselines.
set -euo pipefail
build="${1:?usage: bench/run.sh BUILD_DIR}"
for b in "$build"/bench/*_bench; do
    echo "== $(basename "$b")"
    "$b"
done
