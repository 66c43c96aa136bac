#!/usr/bin/env bash
# Sets up a Debian 12 machine for Velmora Viewer, builds it, and runs it or its tests.
#
#   tools/dev.sh run     install what is missing, build, start the viewer
#   tools/dev.sh test    install what is missing, build, run every test
#                        (a normal build with warnings as errors, then an
#                        AddressSanitizer + UndefinedBehaviorSanitizer build)
#   tools/dev.sh bench   install what is missing, build and run the benchmarks
#
# Works from any folder; a second run skips what is already installed or built.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

packages=(g++ make cmake qt6-base-dev libgtest-dev libbenchmark-dev fonts-liberation)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]
build() {
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -DVELMORA_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

run_tests() {
    local dir="$1"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

case "${1:-}" in
    run)
        install_missing "${packages[@]}"
        build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        exec "$root/build/ui/velmora"
        ;;
    test)
        install_missing "${packages[@]}"
        build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        run_tests "$root/build"
        echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
        build "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            run_tests "$root/build-asan"
        ;;
    bench)
        install_missing "${packages[@]}" xvfb xauth python3-matplotlib
        build "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON
        "$root/bench/run.sh" "$root/build-bench"
        ;;
    *)
        sed -n '2,10p' "$0"
        exit 2
        ;;
esac
