#!/usr/bin/env bash
# Runs every benchmark of a build folder made with -DVELMORA_BENCH=ON. Each
# prints its measurements, then RATIO lines against its baselines. The window
# benchmark runs twice: on Qt's offscreen platform and on an X server (Xvfb).
set -euo pipefail
build="${1:?usage: bench/run.sh BUILD_DIR}"
echo "== reader_bench"
"$build/bench/reader_bench"
echo "== stats_bench"
"$build/bench/stats_bench"
echo "== frames_bench"
"$build/bench/frames_bench"
echo "== window_bench, offscreen"
QT_QPA_PLATFORM=offscreen "$build/bench/window_bench"
if command -v xvfb-run >/dev/null; then
    echo "== window_bench, Xvfb"
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$build/bench/window_bench" \
        --benchmark_filter='TwoCoresFree|Mesh(StageWindow|Limit|ReaderOnly)|CircleStageWindow'
fi
