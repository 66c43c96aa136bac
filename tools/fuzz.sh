#!/usr/bin/env bash
# Fuzzes the plot run with libFuzzer for a number of minutes (default 10):
#
#   tools/fuzz.sh [MINUTES] [plotrun|gmsh|triangle|off|vtk]
#
# Starts from tests/fuzz/corpus; new inputs go to build-fuzz/corpus (not kept
# in the repository), and any input that fails is written to
# tests/fuzz/regressions/, which the test suite replays from then on. The
# readers of other programs' meshes (gmsh, triangle, off, vtk) have theirs in
# tests/fuzz/meshes/KIND/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes="${1:-10}"
target="${2:-plotrun}"

missing=()
for p in clang libclang-rt-14-dev cmake make qt6-base-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_FUZZ=ON -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=OFF -DVELMORA_WERROR=ON >/dev/null
cmake --build "$root/build-fuzz" --target "fuzz_$target" -j "$(nproc)"
seeds="$root/tests/fuzz"
[ "$target" = plotrun ] || seeds="$root/tests/fuzz/meshes/$target"
corpus="$root/build-fuzz/corpus"
[ "$target" = plotrun ] || corpus="$root/build-fuzz/corpus-$target"
mkdir -p "$corpus"
cd "$root/build-fuzz"
"./tests/fuzz/fuzz_$target" -max_total_time=$((minutes * 60)) -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$seeds/regressions/" \
    "$corpus" "$seeds/corpus"
