#!/usr/bin/env bash
# Runs a GUI test program on a virtual display of its own (1600 x 1200) with a small window
# manager (openbox) in a fresh home, with KA_WINDOW_MANAGER set so that the tests of behaviour
# that depends on window activation run. Display, window manager and home end with the command,
# whose exit status is passed on. Exits 77 (the test counts as skipped) when Xvfb, openbox or
# wmctrl is missing. A display or window manager that is installed but does not come up is a
# failure, with what it printed: a skip would let the tests behind it go unrun unnoticed.
set -u
for tool in Xvfb openbox wmctrl; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done
home=$(mktemp -d "${TMPDIR:-/tmp}/kat-wm-XXXXXX")
xvfb_pid=
wm_pid=
cleanup() {
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display number and writes it to the pipe.
mkfifo "$home/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$home/display" 2>/dev/null &
xvfb_pid=$!
if ! read -r -t 120 number <"$home/display"; then
    echo "Xvfb did not start within 120 s"
    exit 1
fi
export DISPLAY=":$number" HOME="$home" XDG_CONFIG_HOME="$home/config"
export XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" GDK_BACKEND=x11 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

# The window manager answers wmctrl while it still starts; the file it writes once it has
# started is the sign that it manages the windows mapped from now on.
# On a machine busy with other builds its start can take long: it is waited for as long as it
# runs, up to two minutes.
openbox --startup "touch $home/wm-started" >"$home/wm.log" 2>&1 &
wm_pid=$!
started() { wmctrl -m >/dev/null 2>&1 && [[ -e "$home/wm-started" ]]; }
for _ in $(seq 1200); do
    started && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
done
if ! started; then
    if kill -0 "$wm_pid" 2>/dev/null; then
        echo "the window manager did not start within two minutes"
    else
        echo "the window manager ended before it had started:"
    fi
    cat "$home/wm.log"
    exit 1
fi

# A test process of ours that does not end reports where it waits before ctest's limit ends it
# (tests/common/hang_report.h): the time this script took so far is off the limit it has left.
if [[ -n "${KA_TEST_TIME_LIMIT:-}" ]]; then
    export KA_TEST_TIME_LIMIT=$((KA_TEST_TIME_LIMIT - SECONDS))
fi
KA_WINDOW_MANAGER=openbox "$@"
status=$?
# A process the test started that outlives it (one on this display, beside the window manager)
# keeps ctest waiting for the end of the output it inherited: tell which ones there are.
left=()
for environ in $(grep -lsz "^DISPLAY=:$number\$" /proc/[0-9]*/environ); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ "$pid" == "$$" || "$pid" == "$wm_pid" || "$pid" == "$BASHPID" ]] && continue
    name=$(cat "/proc/$pid/comm" 2>/dev/null) && left+=("$pid $name")
done
if (( ${#left[@]} > 0 )); then
    echo "still running after the test: ${left[*]}"
fi
exit $status
