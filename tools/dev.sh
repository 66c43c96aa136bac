#!/usr/bin/env bash
# Sets up a Debian 12 machine for Velmora Viewer, builds it, and runs it or its tests.
#
#   tools/dev.sh run     install what is missing, build, start the viewer
#   tools/dev.sh test    install what is missing, build, run every test
#                        (a normal build with warnings as errors, then an
#                        AddressSanitizer + UndefinedBehaviorSanitizer build,
#                        the core's tests on other targets (see cross), and
#                        the Debian package built, installed, checked and
#                        removed (see package))
#   tools/dev.sh bench   install what is missing, build and run the benchmarks
#   tools/dev.sh cross   install what is missing, cross-build the core and its
#                        tests for Windows (64- and 32-bit) and for 32-bit and
#                        ARM Linux, and run them under Wine and QEMU; build the
#                        whole viewer for 64-bit Windows, run its window tests
#                        under Wine and compare it with the Linux build
#   tools/dev.sh package install what is missing, build the Debian package
#                        build-package/velmora_<version>_<arch>.deb and check
#                        it with lintian, and the Windows zip
#                        build-package/velmora-<version>-windows-x86_64.zip
#
# Works from any folder; a second run skips what is already installed or built.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# zlib for compressed VTK data (the cross builds go without: they refuse it).
packages=(g++ make cmake qt6-base-dev libgtest-dev libbenchmark-dev fonts-liberation zlib1g-dev)
# What the tests need besides: an X server for Qt's X11 options, VTK's own
# reader for exported data, renderers and checkers of SVG and PDF pictures,
# the sources of a comma locale (de_DE) that the build makes for its tests.
test_packages=(xvfb xauth python3-vtk9 python3-numpy librsvg2-bin poppler-utils qpdf libxml2-utils
               locales)
cross_packages=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 g++-i686-linux-gnu
                g++-aarch64-linux-gnu qemu-user googletest cmake make
                qt6-base-dev qt6-base-dev-tools xz-utils xvfb xauth xdotool imagemagick
                fonts-liberation)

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

# The core's test programs for one target, each run through its emulator;
# prints each program's tally and the reason of every skipped test, and adds
# the tallies to the totals.
cross_passed=0
cross_failed=0
cross_skipped=0
run_cross_tests() {
    local target="$1" dir="$2" emulator="$3" suffix="$4" folder="${5:-$2/tests}"
    local program log counts
    local programs=(plotdata_tests plotting_tests fuzz_replay mesh_fuzz_replay)
    [ $# -le 5 ] || programs=("${@:6}")
    for program in "${programs[@]}"; do
        log="$dir/$program.log"
        if (cd "$folder" && $emulator "./$program$suffix" >"$log" 2>&1); then :; fi
        # gtest's own tally: passed, failed (tests), skipped
        counts=$(awk '
            /^\[  PASSED  \]/ { passed = $4 }
            /^\[  FAILED  \] [0-9]+ tests?,/ { failed = $4 }
            /^\[  SKIPPED \] [0-9]+ tests?,/ { skipped = $4 }
            END { printf "%d %d %d", passed, failed, skipped }' "$log")
        read -r passed failed skipped <<<"$counts"
        if ! grep -q '^\[==========\] .* ran\.' "$log"; then
            echo "  $target $program: did not finish; its output:"
            tail -n 20 "$log" | sed 's/^/    /'
            failed=$((failed + 1))
        fi
        echo "  $target $program: $passed passed, $failed failed, $skipped skipped"
        awk '{ sub(/\r$/, "") }
             /^\[ RUN      \]/ { test = $4 }
             skip { print "    skipped " test ": " $0; skip = 0 }
             / Skipped$/ { skip = 1 }' "$log"
        grep -E '^\[  FAILED  \] [A-Za-z]' "$log" | sort -u | sed 's/^/    /' || true
        cross_passed=$((cross_passed + passed))
        cross_failed=$((cross_failed + failed))
        cross_skipped=$((cross_skipped + skipped))
    done
}

cross() {
    install_missing "${cross_packages[@]}"
    export WINEDEBUG=-all WINEPREFIX="$root/build-cross/wine"
    # One Wine server for all the tests: by itself it leaves a few seconds
    # after its last program, and a program started just then loses it
    # ("wine client error: recvmsg: Connection reset by peer").
    [ -d "$WINEPREFIX/drive_c/windows" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -p 2>/dev/null || true  # (one may be running already)
    trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
    local target dir
    for target in windows-x86_64 windows-i686 linux-i686 linux-aarch64; do
        dir="$root/build-cross/$target"
        echo "== $target"
        cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/tools/cross/$target.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON -DVELMORA_CORE_ONLY=ON \
            -DVELMORA_GTEST_SOURCE=/usr/src/googletest >/dev/null
        cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 || {
            cat "$dir/build.log"
            return 1
        }
        case "$target" in
            windows-x86_64) run_cross_tests "$target" "$dir" /usr/lib/wine/wine64 .exe ;;
            windows-i686)
                echo "  $target: every core test built and linked; not run, since Debian's" \
                    "wine64 runs no 32-bit Windows program (that takes wine32, of the i386" \
                    "architecture)"
                ;;
            linux-i686) run_cross_tests "$target" "$dir" qemu-i386 "" ;;
            linux-aarch64) run_cross_tests "$target" "$dir" qemu-aarch64 "" ;;
        esac
    done
    windows_viewer
    echo "== windows-x86_64 viewer: its window tests under Wine"
    local started=$SECONDS
    run_cross_tests windows-x86_64 "$windows_dir" /usr/lib/wine/wine64 .exe "$windows_dir" \
        window_tests
    echo "  (the window tests took $((SECONDS - started)) s)"
    echo "== windows-x86_64 viewer against the Linux build"
    cmake -S "$root" -B "$root/build" -DVELMORA_WERROR=ON >/dev/null
    cmake --build "$root/build" -j "$jobs" --target velmora >/dev/null
    bash "$root/tools/windows-check.sh" "$root/build/ui/velmora" "$windows_dir/install" ||
        cross_failed=$((cross_failed + 1))
    echo "cross: $cross_passed passed, $cross_failed failed, $cross_skipped skipped"
    [ "$cross_failed" -eq 0 ]
}

# Qt for 64-bit Windows, cross-built from Debian's source of the Qt used on
# Linux: taken from the shared folder beside the clone when it is there,
# else built once (tools/qt-mingw.sh); kept outside the work tree.
qt_mingw="${XDG_CACHE_HOME:-$HOME/.cache}/velmora/qt6-mingw64"
windows_qt() {
    [ -f "$qt_mingw/lib/cmake/Qt6/qt.toolchain.cmake" ] && return 0
    local shared="$root/../shared/qt6-mingw64.tar.xz"
    if [ -f "$shared" ]; then
        echo "Extracting Qt for Windows from $shared"
        mkdir -p "$(dirname "$qt_mingw")"
        tar -xJf "$shared" -C "$(dirname "$qt_mingw")"
    else
        echo "Building Qt for Windows from Debian's source (some 25 minutes on 2 cores)"
        bash "$root/tools/qt-mingw.sh" "$qt_mingw"
    fi
}

# The whole viewer for 64-bit Windows (Release): velmora.exe and the window
# tests, with Qt's DLLs and plugins and MinGW's runtime beside them, and
# installed into $windows_dir/install as the zip holds it. The fonts a
# Windows system has (Arial, for which Liberation Sans stands in) go into
# the Wine prefix's Fonts folder.
windows_dir="$root/build-cross/windows-x86_64-viewer"
windows_viewer() {
    install_missing "${cross_packages[@]}"
    windows_qt
    export WINEDEBUG=-all WINEPREFIX="$root/build-cross/wine"
    echo "== windows-x86_64 viewer (Qt $(basename "$qt_mingw"))"
    local started=$SECONDS
    cmake -S "$root" -B "$windows_dir" \
        -DCMAKE_TOOLCHAIN_FILE="$qt_mingw/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON \
        -DVELMORA_GTEST_SOURCE=/usr/src/googletest >/dev/null
    cmake --build "$windows_dir" -j "$jobs" --target velmora window_tests \
        >"$windows_dir/build.log" 2>&1 || {
        cat "$windows_dir/build.log"
        return 1
    }
    rm -rf "$windows_dir/install"
    cmake --install "$windows_dir" --prefix "$windows_dir/install" >/dev/null
    echo "  built and installed in $((SECONDS - started)) s"
    [ -d "$WINEPREFIX/drive_c/windows" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/fonts/truetype/liberation/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}

package_packages=(dpkg-dev file lintian appstream desktop-file-utils xdg-utils libglib2.0-bin zip
                  unzip)

# Builds the Debian package into $deb, with Debian's hardening flags, and
# checks it with lintian: an error fails.
deb=""
package() {
    install_missing "${packages[@]}" "${package_packages[@]}"
    local dir="$root/build-package"
    rm -f "$dir"/velmora_*.deb
    local flags=(env DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get)
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_CXX_FLAGS="$("${flags[@]}" CPPFLAGS) $("${flags[@]}" CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$("${flags[@]}" LDFLAGS)" \
        -DVELMORA_WERROR=ON -DVELMORA_TESTS=OFF >/dev/null
    cmake --build "$dir" -j "$jobs" >/dev/null
    (cd "$dir" && cpack -G DEB >/dev/null 2>&1)
    deb="$(ls "$dir"/velmora_*.deb)"
    echo "== lintian $(basename "$deb")"
    lintian --fail-on error --info "$deb"
    echo "package: $deb"
    windows_zip
}

# The zip a Windows user unpacks anywhere: the program's folder as installed,
# in a folder of the same name. Checked in a new Wine prefix: it answers
# --version, writes a file's data and picture, and its window starts on an
# X server with the file given and runs it.
windows_zip() {
    windows_viewer
    local version name zip
    version="$(sed -n 's/^project(VelmoraViewer VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
    name="velmora-$version-windows-x86_64"
    zip="$root/build-package/$name.zip"
    local staging
    staging="$(mktemp -d)"
    cp -r "$windows_dir/install" "$staging/$name"
    rm -f "$zip"
    (cd "$staging" && TZ=UTC zip -q -r -X "$zip" "$name")
    rm -rf "$staging"
    echo "== the Windows zip, unpacked into a new Wine prefix"
    local check
    check="$(mktemp -d)"
    unzip -q "$zip" -d "$check/unpacked"
    (
        export WINEDEBUG=-all WINEPREFIX="$check/prefix"
        /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
        cd "$check/unpacked/$name"
        [ "$(/usr/lib/wine/wine64 velmora.exe --version)" = "velmora $version" ]
        /usr/lib/wine/wine64 velmora.exe --export hexagonal-packing.ini -o "$check/data.vtu"
        /usr/lib/wine/wine64 velmora.exe --render hexagonal-packing.ini -o "$check/mesh.png"
        grep -aq 'NumberOfPoints="144" NumberOfCells="184"' "$check/data.vtu"
        file "$check/mesh.png" | grep -q "PNG image data, 689 x 657"
        local number=80
        while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
            number=$((number + 1))
        done
        local display=":$number" shown=""
        Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
        local server=$!
        sleep 1
        # In a Wine desktop of its own, which maximizes the window as
        # Windows does; the circles drawn so far are red on the screen.
        DISPLAY="$display" /usr/lib/wine/wine64 explorer /desktop=velmora,1600x1000 velmora.exe \
            hexagonal-packing.ini >/dev/null 2>&1 &
        local program=$! red=0 attempt
        for attempt in $(seq 1 30); do
            sleep 1
            kill -0 $program 2>/dev/null || break  # still running its file
            shown="$(DISPLAY="$display" xdotool search --onlyvisible --name '^Velmora Viewer$' ||
                true)"
            [ -n "$shown" ] || continue
            DISPLAY="$display" import -window root "$check/window.png"
            red="$(convert "$check/window.png" -format %c histogram:info:- |
                awk '/#FF0000/ { sub(":", "", $1); print $1 }')"
            [ "${red:-0}" -gt 1000 ] && break
        done
        kill $program $server 2>/dev/null || true
        wait $program 2>/dev/null || true
        /usr/lib/wine/wineserver -k 2>/dev/null || true
        echo "  its window ran the file given: $((attempt)) s, ${red:-0} red pixels of circles"
        [ -n "$shown" ] && [ "${red:-0}" -gt 1000 ]
    ) || {
        echo "the zip's program did not run in a new Wine prefix"
        return 1
    }
    rm -rf "$check"
    echo "package: $zip ($(du -k "$zip" | cut -f1) kB): runs in a new Wine prefix"
}

# Installs the package as a user would (apt resolves what it needs), checks
# the installed program and files, removes it and checks that nothing is left.
package_check() {
    local deb="$1"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "== the package, installed and removed"
    # A desktop where another program opens .ini files, set up before.
    local desktop
    desktop="$(mktemp -d)"
    open_with_setup "$desktop"
    "${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
    local files
    files="$(dpkg -L velmora)"
    [ "$(command -v velmora)" = /usr/bin/velmora ]
    local version
    version="$(QT_QPA_PLATFORM=offscreen velmora --version)"
    echo "velmora --version: $version"
    [ "$version" = "velmora $(dpkg-query -W -f='${Version}' velmora)" ]
    desktop-file-validate /usr/share/applications/org.example.Velmora.desktop
    appstreamcli validate --no-net --pedantic /usr/share/metainfo/org.example.Velmora.metainfo.xml
    open_with_check "$desktop"
    "${sudo[@]}" apt-get remove --purge -y -qq velmora >/dev/null
    local left=0 path
    while IFS= read -r path; do
        case "$path" in /usr | /usr/bin | /usr/lib | /usr/share | /usr/share/*/ | /.) continue ;; esac
        if [ -f "$path" ] || [ -L "$path" ] || { [ -d "$path" ] && [[ "$path" == */velmora ]]; }; then
            echo "left behind: $path"
            left=1
        fi
    done <<<"$files"
    if dpkg-query -W velmora >/dev/null 2>&1 && \
        [ "$(dpkg-query -W -f='${Status}' velmora)" != "unknown ok not-installed" ]; then
        echo "still known to dpkg"
        left=1
    fi
    [ "$left" -eq 0 ]
    echo "package: installed, ran, validated and removed without a trace"
}

# "Open With": file managers offer the program for .ini files (shared-mime-
# info gives them text/plain here), and a desktop where another program
# opens them keeps it as their default. A scratch home holds that program
# and its choice as the default.
open_with() {
    local home="$1"
    shift
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_CURRENT_DESKTOP=X-Generic "$@"
}
open_with_setup() {
    local home="$1"
    mkdir -p "$home/config" "$home/data/applications"
    printf '[Desktop Entry]\nType=Application\nName=Other Editor\nExec=true %%f\nMimeType=text/plain;\n' \
        >"$home/data/applications/other-editor.desktop"
    printf '2\n1 0 0.5\n' >"$home/circles.ini"
    open_with "$home" xdg-mime default other-editor.desktop text/plain
}
open_with_check() {
    local home="$1" type gio
    type="$(open_with "$home" xdg-mime query filetype "$home/circles.ini")"
    grep -qx "MimeType=$type;" /usr/share/applications/org.example.Velmora.desktop || {
        echo "the desktop entry does not declare $type, the type of .ini files"
        return 1
    }
    gio="$(open_with "$home" gio mime "$type")"
    grep -q "^[[:space:]]*org.example.Velmora.desktop$" <<<"$gio" || {
        echo "not offered for $type:"
        echo "$gio"
        return 1
    }
    [ "$(open_with "$home" xdg-mime query default "$type")" = other-editor.desktop ] &&
        grep -q "^Default application for .$type.: other-editor.desktop" <<<"$gio" || {
        echo "the default for $type changed:"
        echo "$gio"
        return 1
    }
    echo "Open With: offered for .ini files ($type), the other program stays their default"
    rm -rf "$home"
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
        install_missing "${packages[@]}" "${test_packages[@]}"
        build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        run_tests "$root/build"
        echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
        build "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            run_tests "$root/build-asan"
        echo "== the core under ThreadSanitizer (the tables read on several threads)"
        build "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON \
            -DVELMORA_CORE_ONLY=ON
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_tests "$root/build-tsan"
        echo "== the core on other targets"
        cross
        package
        package_check "$deb"
        ;;
    cross)
        cross
        ;;
    package)
        package
        ;;
    bench)
        install_missing "${packages[@]}" xvfb xauth python3-matplotlib time
        build "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON
        "$root/bench/run.sh" "$root/build-bench"
        ;;
    *)
        sed -n '2,18p' "$0"
        exit 2
        ;;
esac
