#!/usr/bin/env bash
# Runs a GUI test program on a virtual display of its own (1600 x 1200) with a small window
# manager (openbox) in a fresh home, with KA_WINDOW_MANAGER set so that the tests of behaviour
# that depends on window activation run. Display, window manager and home end with the command,
# whose exit status is passed on. Exits 77 (the test counts as skipped) when Xvfb, openbox or
# wmctrl is missing. A window manager that is installed but does not come up on a display that
# answers is a failure, with what it printed: a skip would let the tests behind it go unrun
# unnoticed. A display that does not answer (or no longer does by the time the window manager
# connects) is no fault of the test: another one is started in its place, three times at the
# most.
set -u
for tool in Xvfb xdpyinfo openbox wmctrl; do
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
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_DATA_HOME="$home/data" GDK_BACKEND=x11 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

# Xvfb picks a free display number and writes it to the pipe; the display is taken once a client
# gets its answer from it. Without -noreset the server would reset as that client leaves, and
# refuse the window manager that connects meanwhile.
number=
start_display() {
    rm -f "$home/display"
    mkfifo "$home/display"
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$home/display" \
        </dev/null >/dev/null 2>"$home/xvfb.log" &
    xvfb_pid=$!
    number=
    if ! read -r -t 120 number <"$home/display"; then
        echo "Xvfb gave no display within 120 s:"
        return 1
    fi
    for _ in $(seq 1200); do
        display_answers && return 0
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb on :$number ended before its display answered:"
            return 1
        fi
        sleep 0.1
    done
    echo "the display :$number did not answer within two minutes:"
    return 1
}
display_answers() { xdpyinfo -display ":$number" >/dev/null 2>&1; }
stop_display() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
}

# The window manager answers wmctrl while it still starts; the file it writes once it has
# started is the sign that it manages the windows mapped from now on.
# On a machine busy with other builds its start can take long: it is waited for as long as it
# runs, up to two minutes.
start_window_manager() {
    rm -f "$home/wm-started"
    DISPLAY=":$number" openbox --startup "touch $home/wm-started" >"$home/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1200); do
        started && return 0
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    started && return 0
    if kill -0 "$wm_pid" 2>/dev/null; then
        echo "the window manager did not start within two minutes:"
    else
        echo "the window manager ended before it had started:"
    fi
    return 1
}
started() { DISPLAY=":$number" wmctrl -m >/dev/null 2>&1 && [[ -e "$home/wm-started" ]]; }
stop_window_manager() {
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    wm_pid=
}

for attempt in 1 2 3; do
    if ! start_display; then
        cat "$home/xvfb.log"
        stop_display
        continue
    fi
    start_window_manager && break
    # A window manager that could not connect to a display that answers now met it while it
    # was not open for clients: that is the display's fault too.
    if display_answers && ! grep -q "Failed to open the display" "$home/wm.log"; then
        cat "$home/wm.log"
        exit 1
    fi
    echo "the window manager lost its display :$number (attempt $attempt of 3):"
    cat "$home/wm.log" "$home/xvfb.log"
    stop_window_manager
    stop_display
done
if [[ -z "$wm_pid" ]]; then
    echo "no display answered in three attempts"
    exit 1
fi
export DISPLAY=":$number"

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
