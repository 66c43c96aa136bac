#!/usr/bin/env bash
# The viewer built for Windows against the Linux build, under Wine: what the
# command line answers, the pictures and the data it writes, and the window
# on an X server (Xvfb) with Qt's Windows platform, view by view.
#
#   tools/windows-check.sh LINUX_PROGRAM WINDOWS_FOLDER
#
# WINDOWS_FOLDER holds velmora.exe with its DLLs and plugins (as installed).
# WINEPREFIX names the Wine prefix to use. Exits 1 on the first difference.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
windows="$(cd "$2" && pwd)/velmora.exe"
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

differs() {
    echo "  DIFFERS: $*"
    failed=1
}

# runs NAME ARGUMENTS...: both programs in the scratch folder, each without
# a display, with standard output, standard error and the exit code kept,
# and the file named by $written (if any) moved aside as linux-/windows-.
written=""
runs() {
    local name="$1"
    shift
    [ -z "$written" ] || rm -f "$work/$written"
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
        "$linux" "$@" >"linux-$name.out" 2>"linux-$name.err"; echo $? >"linux-$name.code") || true
    [ -z "$written" ] || mv "$work/$written" "$work/linux-$written" 2>/dev/null || true
    (cd "$work" && env -u DISPLAY "$wine" "$windows" "$@" \
        >"windows-$name.out" 2>"windows-$name.err"; echo $? >"windows-$name.code") || true
    [ -z "$written" ] || mv "$work/$written" "$work/windows-$written" 2>/dev/null || true
    # The usage line names the program as it was started.
    sed -i '1s|^Usage: [^ ]* |Usage: velmora |' "$work/linux-$name.out" "$work/windows-$name.out"
    local part
    for part in out err code; do
        cmp -s "$work/linux-$name.$part" "$work/windows-$name.$part" ||
            differs "$name, its $part: $(head -c 100 "$work/linux-$name.$part" | tr '\n' ' ')" \
                "against $(head -c 100 "$work/windows-$name.$part" | tr '\n' ' ')"
    done
}

echo "== the program's folder"
# Its icon, version record and manifest.
resources="$(x86_64-w64-mingw32-windres -i "$windows" -O rc)"
for entry in 'RT_GROUP_ICON' 'VERSIONINFO' "\"FileVersion\", \"$("$linux" --version | cut -d' ' -f2).0\"" \
    'RT_MANIFEST'; do
    grep -qF "$entry" <<<"$resources" || differs "velmora.exe has no $entry"
done
# Every library a program or plugin there loads is beside the program or
# one of the system's (Wine's, which stand for Windows's own; api-ms-win-*
# are the system's sets of functions, which its loader resolves).
system="${WINEPREFIX:-$HOME/.wine}/drive_c/windows/system32"
folder="$(dirname "$windows")"
while IFS= read -r binary; do
    for library in $(x86_64-w64-mingw32-objdump -p "$binary" |
        awk '/DLL Name:/ && $3 !~ /^api-ms-win-/ { print $3 }'); do
        [ -n "$(find "$folder" -maxdepth 1 -iname "$library")" ] ||
            [ -n "$(find "$system" -maxdepth 1 -iname "$library")" ] ||
            differs "$(basename "$binary") needs $library, which is neither beside it nor the system's"
    done
done < <(find "$folder" -iname '*.exe' -o -iname '*.dll')
[ "$failed" -eq 0 ] && echo "  velmora.exe with its icon, version and manifest, and every library it loads"

echo "== the command line"
runs version --version
runs help --help
runs mistake --bogus
runs two-files a.ini b.ini
echo "  --version, --help and usage mistakes: the same bytes and exit codes"
# A mistake typed at a terminal: the program attaches to the console Wine
# gives it (whose drawing moves the cursor over blanks: they are left out).
console="$(cd "$work" && env -u DISPLAY script -qec "$wine $windows --bogus" /dev/null |
    sed 's/\x1b\[[?0-9;]*[A-Za-z]//g' | tr -d '\r ')" && code=0 || code=$?
expected="$(tr -d ' ' <"$work/linux-mistake.err")"
if [ "$code" = 2 ] && [[ "$console" == *"$expected"* ]]; then
    echo "  a mistake at a terminal: told on its console, exit code 2"
else
    differs "a mistake at a terminal: exit code $code, $console"
fi

# Examples are named relative to the scratch folder, so that what the
# programs say of them is the same.
cp "$root"/examples/*.ini "$work/"
for example in two-circles hexagonal-packing broken-record; do
    for view in circles centers mesh; do
        for type in png svg pdf; do
            written="$example-$view.$type"
            runs "render-$written" --render "$example.ini" --view "$view" -o "$written"
            [ "$example" != broken-record ] || continue  # nothing written, as checked
            if [ ! -e "$work/linux-$written" ] || [ ! -e "$work/windows-$written" ]; then
                differs "$written: not written"
            elif [ "$type" = png ]; then
                pixels="$(compare -metric AE "$work/linux-$written" "$work/windows-$written" \
                    null: 2>&1)" || true
                [ "$pixels" = 0 ] || differs "$written: $pixels pixels"
            else
                cmp -s "$work/linux-$written" "$work/windows-$written" ||
                    differs "$written: its bytes"
            fi
        done
    done
    written="$example.vtu"
    runs "export-$example" --export "$example.ini" -o "$written"
    [ "$example" = broken-record ] || cmp -s "$work/linux-$written" "$work/windows-$written" ||
        differs "$written: its bytes"
    written=""
    runs "export-$example-stdout" --export "$example.ini" -o -
done
echo "  --render of the examples (PNG pixels, SVG and PDF bytes) and --export: the same"

# The window, started with the hexagonal example, as a user sees it: shown
# maximized (under Wine in a desktop of its own, 1600 x 1000, whose caption
# takes the top 19 rows; on bare Xvfb, with no window manager to maximize it,
# the Linux window is given that client area), run at the fastest speed, each
# view shown in turn and its area taken from the screen.
echo "== the window on an X server"
display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
caption=19
width=1600
height=$((1000 - caption))
# The panel (921 x 673) is centred, halves rounded to even: its views at
# (224, 8) in it, 689 x 657; the speed slider at (32, 224), the plot types at
# (48, 306 + 22 i).
left=340
top=$(((height - 673) / 2))
shots() {
    local who="$1"
    shift
    (cd "$work" && DISPLAY="$display" "$@" >/dev/null 2>&1) &
    local program=$! window="" attempt
    for attempt in $(seq 1 40); do
        window="$(DISPLAY="$display" xdotool search --onlyvisible --name '^Velmora Viewer$' 2>/dev/null |
            head -n 1)" || true
        [ -n "$window" ] && break
        sleep 0.5
    done
    [ -n "$window" ] || { differs "$who: no window"; kill $program; return; }
    export DISPLAY="$display"
    local X=0 Y=$caption
    if [ "$who" = linux ]; then
        xdotool windowsize "$window" $width $height
        sleep 1
        eval "$(xdotool getwindowgeometry --shell "$window")"
    fi
    sleep 1
    xdotool mousemove $((X + left + 40)) $((Y + top + 235)) click 1 key Home
    # The run has ended once the mesh view shows the mesh (black sides) and
    # stays as it is.
    xdotool mousemove $((X + left + 60)) $((Y + top + 316 + 44)) click 1
    xdotool mousemove $((X + 10)) $((Y + 10))
    local black=0 previous="" now=""
    for attempt in $(seq 1 60); do
        sleep 0.5
        import -window root -crop "689x657+$((X + left + 224))+$((Y + top + 8))" "$work/poll.png"
        now="$(identify -format %# "$work/poll.png")"  # of the pixels alone
        black="$(convert "$work/poll.png" -format %c histogram:info:- |
            awk '/#000000/ { sub(":", "", $1); print $1 }')"
        [ "${black:-0}" -gt 1000 ] && [ "$now" = "$previous" ] && break
        previous="$now"
    done
    echo "  $who: the run drawn to its end within $((attempt / 2)) s"
    local view
    for view in 0 1 2; do
        xdotool mousemove $((X + left + 60)) $((Y + top + 316 + 22 * view)) click 1
        xdotool mousemove $((X + 10)) $((Y + 10))
        sleep 1
        import -window root -crop "689x657+$((X + left + 224))+$((Y + top + 8))" \
            "$work/$who-view$view.png"
    done
    kill $program 2>/dev/null || true
    wait $program 2>/dev/null || true
    unset DISPLAY
}
shots linux "$linux" hexagonal-packing.ini
shots windows "$wine" explorer /desktop=velmora,1600x1000 "$windows" hexagonal-packing.ini
names=(circles centres mesh)
for view in 0 1 2; do
    pixels="$(compare -metric AE "$work/linux-view$view.png" "$work/windows-view$view.png" null: 2>&1)" ||
        true
    if [ "$pixels" = 0 ]; then
        echo "  the ${names[view]} view: the same pixels"
    else
        differs "the ${names[view]} view: $pixels pixels"
        cp "$work/linux-view$view.png" "$work/windows-view$view.png" "${VELMORA_SHOTS:-/tmp}/" || true
    fi
done
kill $server 2>/dev/null || true
[ "$failed" -eq 0 ] && echo "windows-check: the Windows build writes and draws as the Linux build"
exit "$failed"
