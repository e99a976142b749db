#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests (GUI tests under a virtual
# display). Then, while time allows, runs the core tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer.
#
# KA_SANITIZERS=0 skips the sanitizer runs; KA_TIME_BUDGET (seconds, default 1800) is the time
# after which no further sanitizer run is started.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
start=$SECONDS
budget="${KA_TIME_BUDGET:-1800}"
jobs="${KA_JOBS:-$(nproc)}"
export LC_ALL=C.UTF-8 LANG=C.UTF-8

"$root/scripts/install-deps.sh"

run_ctest() {
    local dir="$1"; shift
    xvfb-run -a -s "-screen 0 1600x1200x24" \
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKA_WERROR=ON
run_ctest "$root/build-test"

if [[ "${KA_SANITIZERS:-1}" == "1" ]]; then
    for san in address thread; do
        if (( SECONDS - start > budget )); then
            echo "Time budget used: skipping the $san sanitizer run."
            continue
        fi
        "$root/scripts/build.sh" "$root/build-$san" -DCMAKE_BUILD_TYPE=Debug -DKA_WERROR=ON \
            -DKA_SANITIZE=$san -DKA_BUILD_GUI=OFF -DKA_BUILD_BENCH=OFF
        if [[ $san == thread ]]; then
            # ThreadSanitizer runs the tests where threads meet.
            TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
                run_ctest "$root/build-$san" -L 'utils'
        else
            ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
                LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
                run_ctest "$root/build-$san"
        fi
    done
    # The painted framework's headless tests (ownership of Styles, user data and disposed
    # elements) under AddressSanitizer: the GUI library is needed, no display.
    if (( SECONDS - start <= budget )); then
        cmake -S "$root" -B "$root/build-address-pgf" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DKA_WERROR=ON -DKA_SANITIZE=address -DKA_BUILD_BENCH=OFF
        cmake --build "$root/build-address-pgf" -j "$jobs" --target pgf_tests
        ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
            LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
            ctest --test-dir "$root/build-address-pgf" --output-on-failure -L pgf
    fi
fi
