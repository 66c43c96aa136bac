#!/usr/bin/env bash
# Installs the program into a scratch prefix and starts it through bin/velmora,
# the link to the program's own folder: the open dialog must start beside the
# installed sample files, and the error box keep its title.
#   tests/install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
log="$prefix/start.log"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

[ -L "$prefix/bin/velmora" ] || { echo "bin/velmora is not a link"; exit 1; }
[ "$(readlink "$prefix/bin/velmora")" = "../lib/velmora/velmora" ] || {
    echo "bin/velmora links to $(readlink "$prefix/bin/velmora")"; exit 1; }
ls "$prefix"/lib/velmora/*.ini >/dev/null

cd /
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="velmora.start.info=true" \
    "$prefix/bin/velmora" 2>"$log" &
pid=$!
for _ in $(seq 100); do
    grep -q "open dialog starts in" "$log" && break
    sleep 0.1
done
expected="velmora.start: open dialog starts in $prefix/lib/velmora; errors are titled \"Velmora\""
if ! grep -qxF "$expected" "$log"; then
    echo "expected: $expected"
    echo "got:"
    cat "$log"
    exit 1
fi
echo "started through the link: the dialog starts in $prefix/lib/velmora"
