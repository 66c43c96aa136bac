#!/usr/bin/env bash
# Fuzzes the plot run with libFuzzer for a number of minutes (default 10):
#
#   tools/fuzz.sh [MINUTES]
#
# Starts from tests/fuzz/corpus; new inputs go to build-fuzz/corpus (not kept
# in the repository), and any input that fails is written to
# tests/fuzz/regressions/, which the test suite replays from then on.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes="${1:-10}"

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
cmake --build "$root/build-fuzz" --target fuzz_plotrun -j "$(nproc)"
mkdir -p "$root/build-fuzz/corpus"
cd "$root/build-fuzz"
./tests/fuzz/fuzz_plotrun -max_total_time=$((minutes * 60)) -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$root/tests/fuzz/regressions/" \
    "$root/build-fuzz/corpus" "$root/tests/fuzz/corpus"
