#!/usr/bin/env bash
# Runs the window tests of a build again and again on a loaded machine, to find the tests that
# depend on timing before CI does: every test that needs a display, each up to REPEATS times
# (ctest --repeat until-fail), on a pool of virtual displays, while one CPU hog per core keeps
# the machine busy. The hogs and displays end with the script.
#
# Usage: scripts/hunt-flakes.sh BUILD_DIR [REPEATS] [ctest selection arguments (-R, -E, -L)...]
# The build must be configured with -DKA_TEST_DISPLAY_POOL=ON (as scripts/test.sh builds).
# KA_JOBS sets the test jobs (default: the cores), KA_DISPLAYS the displays (default: the jobs,
# at most 8), KA_HOGS the CPU hogs (default: the cores; 0 for none).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$(cd "$1" && pwd)"
repeats="${2:-5}"
shift $(($# < 2 ? $# : 2))
jobs="${KA_JOBS:-$(nproc)}"
displays="${KA_DISPLAYS:-$((jobs < 8 ? jobs : 8))}"
hogs="${KA_HOGS:-$(nproc)}"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
# shellcheck source=scripts/displays.sh
source "$root/scripts/displays.sh"

hog_pids=()
cleanup() {
    local pid
    for pid in "${hog_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    stop_displays
    rm -f "${resources:-}"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

resources="$(mktemp "${TMPDIR:-/tmp}/kat-displays-XXXXXX.json")"
start_displays "$displays" "$resources"
unset DISPLAY WAYLAND_DISPLAY

# The tests that need a display, by their numbers in the listing (ctest -I START,END,STRIDE,N...;
# a pattern of all their names is more than ctest's regular expressions take): those on the
# pool, and those that bring their own.
# Of those, the ones the extra arguments select (ctest selects none where -I and a name pattern
# are given together, so the arguments pick the names here and only the numbers go on).
selected="$(mktemp "${TMPDIR:-/tmp}/kat-selected-XXXXXX.json")"
ctest --test-dir "$dir" --show-only=json-v1 "$@" >"$selected"
numbers="$(ctest --test-dir "$dir" --show-only=json-v1 | python3 -c '
import json, sys
with open(sys.argv[1]) as listing:
    selected = {test["name"] for test in json.load(listing)["tests"]}
numbers = []
for number, test in enumerate(json.load(sys.stdin)["tests"], start=1):
    if test["name"] not in selected:
        continue
    for prop in test.get("properties", []):
        value = prop["value"]
        if (prop["name"] == "RESOURCE_GROUPS" and any("display" in str(g) for g in value)) or (
                prop["name"] == "LABELS" and "xvfb" in value):
            numbers.append(str(number))
            break
print(",".join(numbers))
' "$selected")"
rm -f "$selected"
if [[ -z "$numbers" ]]; then
    echo "No window test on the display pool in $dir (configured with -DKA_TEST_DISPLAY_POOL=ON?)" >&2
    exit 2
fi

for ((i = 0; i < hogs; i++)); do
    # A busy loop of the shell itself, nice 0 like the tests.
    bash -c 'while :; do :; done' &
    hog_pids+=("$!")
done
echo "Running the window tests up to ${repeats} times each: ${jobs} jobs, ${displays} displays," \
    "${hogs} CPU hogs."
started=$SECONDS
status=0
KA_REAL_DRAG_REQUIRED=1 ctest --test-dir "$dir" --output-on-failure -j "$jobs" \
    --resource-spec-file "$resources" --repeat "until-fail:${repeats}" -I "0,0,0,${numbers}" || status=$?
echo "Repeat run: $((SECONDS - started)) s, exit ${status}."
exit "$status"
