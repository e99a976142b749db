#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests, the window tests on a pool of
# virtual displays (scripts/displays.sh). Then the whole build again under AddressSanitizer with
# UndefinedBehaviorSanitizer, running every test but a few named below, and under
# ThreadSanitizer, running the tests that start threads (labels "<area>-threads"), the window
# tests among them.
#
# At its end, also when a stage failed, it prints one line per stage: ran (with its duration),
# skipped (with the reason), failed, or not run after a failure; then every test that passed
# only on its second try, behind a warning line.
#
# A window test that fails is run once more on its own (see run_ctest): a safety net, never a
# way to hide a test that depends on timing, which is why the summary names each such test.
#
# The sanitizer stages run on machines with 8 or more cores; with fewer they are skipped, the
# reason printed, and the run passes without them (in CI too). KA_SANITIZERS=0 skips them as
# well, except in CI (CI=true), where it fails the run. KA_JOBS sets the build and test jobs (default: the cores); KA_DISPLAYS the displays of
# the pool (default: the jobs, at most 8).
#
# Each build folder is deleted once its tests have passed, so that the runs never hold more
# than one build on the disk (the compiler cache keeps rebuilds short); KA_KEEP_BUILDS=1 keeps
# them. A failed run leaves its folder for a look.
#
# A test that hangs never holds the run to its end: a test process whose test runs longer than
# KA_TEST_HANG_SECONDS (default 300), or that nears the end of ctest's limit for it
# (KA_TEST_TIME_LIMIT: 900 s for a test without a limit of its own, which ctest ends then), prints
# the stacks of its threads and of its children's and ends itself with its children (not under
# ThreadSanitizer; tests/common/hang_report.h).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
start=$SECONDS
jobs="${KA_JOBS:-$(nproc)}"
cores="$(nproc)"
displays="${KA_DISPLAYS:-$((jobs < 8 ? jobs : 8))}"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
export KA_TEST_HANG_SECONDS="${KA_TEST_HANG_SECONDS:-300}"
test_timeout=900
# A test with a limit of its own tells its programs that one instead
# (ka_hang_report_within_timeout in cmake/KaTargets.cmake).
export KA_TEST_TIME_LIMIT=$test_timeout
# shellcheck source=scripts/displays.sh
source "$root/scripts/displays.sh"

# The stages in their order, and what became of each (printed at the end, see summary).
stages=("Formatting check" "Normal build" "Tests" "AddressSanitizer run" "ThreadSanitizer run")
declare -A outcome=()
stage=""
stage_start=0
# "<stage>: <test>" for every test that passed only on its second try.
second_tries=()

begin_stage() {
    stage="$1"
    stage_start=$SECONDS
}

end_stage() {
    outcome[$stage]="ran ($((SECONDS - stage_start)) s)"
    # Also told now: a run cut off at its time limit prints no summary.
    echo "== $stage: ${outcome[$stage]}, $((SECONDS - start)) s into the run."
    stage=""
}

skip_stage() {
    outcome[$1]="skipped: $2"
}

summary() {
    local status=$?
    stop_displays
    rm -f "${display_resources:-}"
    if [[ -n "$stage" ]]; then
        outcome[$stage]="failed after $((SECONDS - stage_start)) s"
    fi
    echo "Stages:"
    local name
    for name in "${stages[@]}"; do
        echo "  $name: ${outcome[$name]:-not run (an earlier step failed)}"
    done
    echo "Needed a second try:"
    if (( ${#second_tries[@]} == 0 )); then
        echo "  none"
    else
        printf '  %s\n' "${second_tries[@]}"
        echo "WARNING: ${#second_tries[@]} test(s) passed only on their second try: each depends" \
            "on timing or on another test and is to be mended, not left to the second try."
    fi
    echo "Whole run: $((SECONDS - start)) s (${cores} cores, ${jobs} jobs, ${displays} displays)."
    return $status
}
trap summary EXIT

"$root/scripts/install-deps.sh"
begin_stage "Formatting check"
"$root/scripts/check-format.sh"
end_stage

discard_build() {
    if [[ "${KA_KEEP_BUILDS:-0}" != "1" ]]; then
        rm -rf "$1"
    fi
}

display_resources="$(mktemp "${TMPDIR:-/tmp}/kat-displays-XXXXXX.json")"
start_displays "$displays" "$display_resources"
# No test uses a display it was not given: window tests take one of the pool, the others that
# need one start their own.
unset DISPLAY WAYLAND_DISPLAY

# A window test that failed is run once more on its own, and the run passes only if it passes
# then. This is allowed for at most a few such tests per run, and never for a test without a
# window: those fail on the first try. Every test that needed its second try is named in the
# summary.
max_display_reruns=4

display_tests() {
    ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    for prop in test.get("properties", []):
        # Tests on a display of the pool (or the shared one), and those that bring their own.
        value = prop["value"]
        if (prop["name"] == "RESOURCE_GROUPS" and any("display" in str(group) for group in value)) or (
                prop["name"] == "RESOURCE_LOCK" and "ka_display" in value) or (
                prop["name"] == "LABELS" and "xvfb" in value):
            print(test["name"])
            break
'
}

run_ctest() {
    local dir="$1"; shift
    check_displays
    if ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout "$test_timeout" \
        --resource-spec-file "$display_resources" "$@"; then
        return 0
    fi
    local failed_log="$dir/Testing/Temporary/LastTestsFailed.log"
    [[ -s "$failed_log" ]] || return 1
    check_displays
    local failed display name
    failed="$(cut -d: -f2- "$failed_log")"
    display="$(display_tests "$dir")"
    local count=0
    while IFS= read -r name; do
        count=$((count + 1))
        if ! grep -qxF -- "$name" <<<"$display"; then
            echo "Not run again: $name has no window, its failure stands."
            return 1
        fi
    done <<<"$failed"
    if (( count > max_display_reruns )); then
        echo "Not run again: $count tests failed, more than $max_display_reruns."
        return 1
    fi
    echo "Running the $count failed test(s) once more, one at a time:"
    echo "$failed"
    # By name: the numbers ctest keeps for its own rerun can name other tests once the test list
    # is discovered anew. A pattern that matches none of them fails.
    local pattern
    pattern="^($(sed 's/[][\\.*+?^$()|{}]/\\&/g' <<<"$failed" | paste -sd'|'))\$"
    if ctest --test-dir "$dir" --output-on-failure -j 1 --resource-spec-file "$display_resources" \
        --timeout "$test_timeout" --no-tests=error -R "$pattern"; then
        echo "WARNING: passed only on their second try (to be mended):"
        sed 's/^/  /' <<<"$failed"
        while IFS= read -r name; do
            second_tries+=("$stage: $name")
        done <<<"$failed"
        return 0
    fi
    return 1
}

t0=$SECONDS
begin_stage "Normal build"
# Its programs only run the tests: line tables only, the benchmarks only compiled (see
# KA_TEST_BUILD_ONLY in CMakeLists.txt).
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKA_WERROR=ON \
    -DKA_TEST_DISPLAY_POOL=ON -DKA_TEST_BUILD_ONLY=ON
end_stage
t1=$SECONDS
begin_stage "Tests"
# The virtual display runs the toolkit's own drag loop: the real drag's test may not skip here.
KA_REAL_DRAG_REQUIRED=1 run_ctest "$root/build-test"
end_stage
t2=$SECONDS
discard_build "$root/build-test"
echo "Normal build: $((t1 - t0)) s, tests: $((t2 - t1)) s (${jobs} jobs, ${displays} displays)."

sanitizer_stages=("AddressSanitizer run" "ThreadSanitizer run")
if [[ "${KA_SANITIZERS:-1}" != "1" ]]; then
    if [[ "${CI:-}" == "true" ]]; then
        echo "KA_SANITIZERS=${KA_SANITIZERS} in CI: every stage must run." >&2
        exit 1
    fi
    for name in "${sanitizer_stages[@]}"; do
        skip_stage "$name" "KA_SANITIZERS=${KA_SANITIZERS}"
    done
    exit 0
fi
if (( cores < 8 )); then
    for name in "${sanitizer_stages[@]}"; do
        skip_stage "$name" "${cores} cores: the sanitizer stages need 8 or more to end in time"
    done
    echo "Skipping the sanitizer stages: ${cores} cores, they need 8 or more to end in time."
    exit 0
fi

# Extra arguments go on to the configure. The ThreadSanitizer build compiles the libraries fifty
# files to a unit instead of eight, so that they keep building at any batch size (a file-local
# name that two files of one library share fails there); it costs no extra build.
sanitizer_build() {
    "$root/scripts/build.sh" "$1" -DCMAKE_BUILD_TYPE=Debug -DKA_WERROR=ON -DKA_SANITIZE="$2" \
        -DKA_BUILD_BENCH=OFF -DKA_TEST_DISPLAY_POOL=ON "${@:3}"
}

# Every test under AddressSanitizer with leak checks, the window tests with `NO_AT_BRIDGE=1`: the
# toolkit's accessibility bridge keeps what it allocates at start-up until the end. Left out: the
# paste of another program's undecodable or non-text clipboard bytes (the toolkit's clipboard
# keeps one byte of a conversion it refuses: glib's, no frame of ours) and the real program's
# walk-throughs, whose program runs under the harness's own time limits (and whose program's end
# under the toolkit with a sound output and a session bus leaves glib's and the sound server
# client's blocks, whose stacks end in those libraries). What the XML library keeps after a
# refused document is suppressed in scripts/lsan.supp, which says why.
begin_stage "AddressSanitizer run"
sanitizer_build "$root/build-address" address
NO_AT_BRIDGE=1 ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
    LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
    run_ctest "$root/build-address" \
    -E '^app\.(program|end_to_end|online_transcription|analysis_views|close_with_tooltip)$|^EditorClipboardTest\.AnotherProgramsBytes'
discard_build "$root/build-address"
end_stage

# The tests where threads meet, those labelled "<area>-threads" (see ka_test_executable in
# cmake/KaTargets.cmake), the window tests' among them.
begin_stage "ThreadSanitizer run"
sanitizer_build "$root/build-thread" thread -DKA_LIBRARY_UNITY_BATCH=50
NO_AT_BRIDGE=1 \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp" \
    run_ctest "$root/build-thread" -L 'threads'
discard_build "$root/build-thread"
end_stage
