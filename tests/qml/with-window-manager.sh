#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1920x1080) under the
# openbox window manager, so that the command's windows are placed, moved,
# maximised and restored by a real window manager and take real input
# (xdotool). Exits with 77, which ctest counts as skipped, where one of them
# is missing or does not start. Touches no X server and no home of the machine.
set -uo pipefail

skip() {
    echo "SKIP: $*"
    exit 77
}

for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup installs it)"
done

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 1 200); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; skip "Xvfb did not start"; }
export DISPLAY=":$(head -n 1 "$work/display")"

# openbox keeps its cache and settings in the temporary folder; it runs the
# startup command once it manages the screen.
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do
    [ -e "$work/wm-ready" ] && break
    sleep 0.05
done
[ -e "$work/wm-ready" ] || { cat "$work/openbox.log"; skip "openbox did not start"; }

"$@"
