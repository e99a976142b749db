#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests (GUI tests under a virtual
# display). Then, while the time left allows, runs the core tests again under AddressSanitizer
# with UndefinedBehaviorSanitizer, and the tests that start threads (labels "<area>-threads")
# under ThreadSanitizer.
#
# At its end, also when a stage failed, it prints one line per stage: ran (with its duration),
# skipped (with the reason), failed, or not run after a failure.
#
# A test in real windows that fails is run once more on its own (see run_ctest); the tests it
# concerned are named in the log.
#
# KA_SANITIZERS=0 skips the sanitizer runs. KA_TIME_BUDGET (seconds, default 4800: CI stops a
# run after 5400) is the time by which everything must be done: a sanitizer run starts only when
# its estimated duration still fits. The first estimate is derived from the measured duration of
# the normal build and test run; each later one from the sanitizer run before it.
#
# Each build folder is deleted once its tests have passed, so that the runs never hold more
# than one build on the disk (the compiler cache keeps rebuilds short); KA_KEEP_BUILDS=1 keeps
# them. A failed run leaves its folder for a look.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
start=$SECONDS
budget="${KA_TIME_BUDGET:-4800}"
jobs="${KA_JOBS:-$(nproc)}"
export LC_ALL=C.UTF-8 LANG=C.UTF-8

# The stages in their order, and what became of each (printed at the end, see summary).
stages=("Formatting check" "Normal build" "Tests" "AddressSanitizer run" "ThreadSanitizer run"
    "Painted framework's AddressSanitizer run")
declare -A outcome=()
stage=""
stage_start=0

begin_stage() {
    stage="$1"
    stage_start=$SECONDS
}

end_stage() {
    outcome[$stage]="ran ($((SECONDS - stage_start)) s)"
    stage=""
}

skip_stage() {
    outcome[$1]="skipped: $2"
}

summary() {
    local status=$?
    if [[ -n "$stage" ]]; then
        outcome[$stage]="failed after $((SECONDS - stage_start)) s"
    fi
    echo "Stages:"
    local name
    for name in "${stages[@]}"; do
        echo "  $name: ${outcome[$name]:-not run (an earlier step failed)}"
    done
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

# Tests in real windows on the virtual display share one display with many other processes on
# a busy machine: a test that failed there is run once more on its own, and the run passes only
# if it passes then. This is allowed for at most a few such tests per run, and never for a test
# without a window: those fail on the first try. Every test that needed its second try is named
# at the end of the stage, so that timing-dependent tests stay visible.
max_display_reruns=4

display_tests() {
    ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    for prop in test.get("properties", []):
        # Tests on the shared display, and those that bring a display of their own.
        if (prop["name"] == "RESOURCE_LOCK" and "ka_display" in prop["value"]) or (
                prop["name"] == "LABELS" and "xvfb" in prop["value"]):
            print(test["name"])
            break
'
}

run_ctest() {
    local dir="$1"; shift
    if xvfb-run -a -s "-screen 0 1600x1200x24" \
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"; then
        return 0
    fi
    local failed_log="$dir/Testing/Temporary/LastTestsFailed.log"
    [[ -s "$failed_log" ]] || return 1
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
    echo "Running the $count failed test(s) on the virtual display once more, one at a time:"
    echo "$failed"
    # By name: the numbers ctest keeps for its own rerun can name other tests once the test list
    # is discovered anew.
    local pattern
    pattern="^($(sed 's/[.*+?^$()|{}]/\\&/g' <<<"$failed" | paste -sd'|'))\$"
    if xvfb-run -a -s "-screen 0 1600x1200x24" \
        ctest --test-dir "$dir" --output-on-failure -j 1 -R "$pattern"; then
        echo "Passed on their second try (timing-dependent, to be looked at):"
        sed 's/^/  /' <<<"$failed"
        return 0
    fi
    return 1
}

t0=$SECONDS
begin_stage "Normal build"
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKA_WERROR=ON
end_stage
t1=$SECONDS
begin_stage "Tests"
# The virtual display runs the toolkit's own drag loop: the real drag's test may not skip here.
KA_REAL_DRAG_REQUIRED=1 run_ctest "$root/build-test"
end_stage
t2=$SECONDS
discard_build "$root/build-test"
build_time=$((t1 - t0))
test_time=$((t2 - t1))
echo "Normal build: ${build_time} s, tests: ${test_time} s (${jobs} jobs)."

if [[ "${KA_SANITIZERS:-1}" == "1" ]]; then
    # A sanitizer build compiles the core only, without optimisation, and its tests run a few
    # times slower: estimate it as the whole normal build plus three times the normal tests.
    estimate=$((build_time + 3 * test_time))
    for san in address thread; do
        if [[ $san == address ]]; then name="AddressSanitizer run"; else name="ThreadSanitizer run"; fi
        left=$((budget - (SECONDS - start)))
        if (( estimate > left )); then
            echo "Skipping the $san sanitizer run: it would take about ${estimate} s," \
                "${left} s of the time budget are left."
            skip_stage "$name" "estimated ${estimate} s, ${left} s of the time budget left"
            continue
        fi
        echo "Starting the $san sanitizer run (estimated ${estimate} s, ${left} s left)."
        begin_stage "$name"
        s0=$SECONDS
        "$root/scripts/build.sh" "$root/build-$san" -DCMAKE_BUILD_TYPE=Debug -DKA_WERROR=ON \
            -DKA_SANITIZE=$san -DKA_BUILD_GUI=OFF -DKA_BUILD_BENCH=OFF
        if [[ $san == thread ]]; then
            # ThreadSanitizer runs the tests where threads meet: those labelled "<area>-threads"
            # (see ka_test_executable in cmake/KaTargets.cmake).
            TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp" \
                run_ctest "$root/build-$san" -L 'threads'
        else
            ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
                LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
                run_ctest "$root/build-$san"
        fi
        discard_build "$root/build-$san"
        end_stage
        # The next sanitizer run builds as much again; its tests are fewer.
        estimate=$((SECONDS - s0))
        echo "The $san sanitizer run took ${estimate} s."
    done
    # The painted framework's headless tests (ownership of Styles, user data and disposed
    # elements, the drag-and-drop state machine, drag images and finders) under AddressSanitizer:
    # the GUI library is needed, no display. With them, on the virtual display, the tests of the
    # GUI foundation, the controls, the dialogs and the application (their own and their rules'
    # tests: every window, catcher and connection they make must be gone again), the drop-down
    # lists' tests (options that a list, its selection or its pending choice still names while
    # their owner replaces them) and drag and drop in real windows (drag image window,
    # indicators and their button copies). It builds the core and GUI libraries once more:
    # estimated as long as the whole normal build. The toolkit's accessibility bridge is left
    # out: it keeps what it allocates at start-up until the end. So is the drag through the
    # toolkit's own loop: the toolkit keeps the format names of every drag it starts. So is the
    # paste of another program's undecodable or non-text clipboard bytes: the toolkit's
    # clipboard keeps one byte of a conversion it refuses (glib's, no frame of ours). Also the
    # lifetime tests of dialogs and of the session end (forced closes, openings ended in their
    # loops), the view framework's tests (a switching controller destroyed before its
    # selector, views and focus windows destroyed while remembered), the editor window's
    # (editors destroyed while registered for preferences, active or rendering) and the media
    # windows' (players destroyed while tracked as active, loading or playing, a video window
    # outliving its player, a media bar's controller outliving its bar or player) with the video
    # window's (a real player's frames painted, the window destroyed while they arrive).
    # So are the filter panels' (registrations ended with their panel, drop-downs replaced
    # under their own handler), the account preference pages' (pages turned and closed while a
    # request runs) and the text impulse button's (facts arriving from other threads).
    left=$((budget - (SECONDS - start)))
    if (( build_time > left )); then
        echo "Skipping the painted framework's AddressSanitizer run: it would take about" \
            "${build_time} s, ${left} s of the time budget are left."
        skip_stage "Painted framework's AddressSanitizer run" \
            "estimated ${build_time} s, ${left} s of the time budget left"
    else
        begin_stage "Painted framework's AddressSanitizer run"
        cmake -S "$root" -B "$root/build-address-pgf" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DKA_WERROR=ON -DKA_SANITIZE=address -DKA_BUILD_BENCH=OFF
        cmake --build "$root/build-address-pgf" -j "$jobs" \
            --target gui_tests pgf_tests entityrows_tests controls_tests controls_rules_tests \
            dropdowns_tests dropdowns_rules_tests dnd_tests dialogs_tests dialogs_rules_tests \
            app_tests views_tests editor_tests mediagui_tests filters_tests preferences_tests
        NO_AT_BRIDGE=1 ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
            UBSAN_OPTIONS="print_stacktrace=1" LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
            run_ctest "$root/build-address-pgf" \
            -L '^(gui|pgf|entityrows|controls(_rules)?|dropdowns(_rules)?|dnd|dialogs(_rules)?|app|views|editor(-threads)?|filters|preferences)$' \
            -E 'RealDragTest|^app\.(program|end_to_end)$|^EditorClipboardTest\.AnotherProgramsBytes'
        NO_AT_BRIDGE=1 ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
            UBSAN_OPTIONS="print_stacktrace=1" LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
            run_ctest "$root/build-address-pgf" -R '^(PlayerSyncTest\.|MediaPlayerTest\.(Destroyed|AVideoWindowOutliving)|MediaBarTest\.Destroyed|VideoDlgTest\.)'
        discard_build "$root/build-address-pgf"
        end_stage
    fi
else
    for name in "AddressSanitizer run" "ThreadSanitizer run" \
        "Painted framework's AddressSanitizer run"; do
        skip_stage "$name" "KA_SANITIZERS=0"
    done
fi
echo "All runs done in $((SECONDS - start)) s."
