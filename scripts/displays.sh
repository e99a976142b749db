# Sourced by the test scripts: a pool of virtual displays for the window tests.
#
# start_displays COUNT SPEC_FILE starts COUNT Xvfb servers (1600 x 1200, 24 bits, no TCP) and
# writes the file of ctest resources that names them: the resource "display", one slot per
# server, its id the display's number. A build configured with -DKA_TEST_DISPLAY_POOL=ON gives
# every window test one of them (RESOURCE_GROUPS display:1): ctest hands each display to one test
# at a time, and the test's main points DISPLAY at it. stop_displays ends them again.
#
# check_displays says whether every server still answers (a display that died would fail every
# test given it).

display_pids=()
display_numbers=()

start_displays() {
    local count="$1" resources="$2"
    local fifo_dir i number
    fifo_dir="$(mktemp -d "${TMPDIR:-/tmp}/kat-displays-XXXXXX")"
    for ((i = 0; i < count; i++)); do
        # Xvfb picks a free display number and writes it to the pipe once it accepts clients.
        mkfifo "$fifo_dir/$i"
        Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo_dir/$i" \
            </dev/null >/dev/null 2>"$fifo_dir/$i.log" &
        display_pids+=("$!")
        if ! read -r -t 60 number <"$fifo_dir/$i"; then
            echo "Xvfb did not start:" >&2
            cat "$fifo_dir/$i.log" >&2
            rm -rf "$fifo_dir"
            return 1
        fi
        display_numbers+=("$number")
    done
    rm -rf "$fifo_dir"
    {
        printf '{\n  "version": {"major": 1, "minor": 0},\n  "local": [{\n    "display": ['
        local sep=""
        for number in "${display_numbers[@]}"; do
            printf '%s\n      {"id": "%s", "slots": 1}' "$sep" "$number"
            sep=","
        done
        printf '\n    ]\n  }]\n}\n'
    } >"$resources"
    echo "Virtual displays for the window tests: ${display_numbers[*]/#/:}"
}

check_displays() {
    local number
    for number in "${display_numbers[@]}"; do
        if ! xdpyinfo -display ":$number" >/dev/null 2>&1; then
            echo "The virtual display :$number no longer answers." >&2
            return 1
        fi
    done
}

stop_displays() {
    local pid
    for pid in "${display_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${display_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    display_pids=()
    display_numbers=()
}
