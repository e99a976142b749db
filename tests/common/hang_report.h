#pragma once

namespace katest {

/// When the environment sets KA_TEST_HANG_SECONDS (the test script does), a test that runs
/// longer than that many seconds, or a process that has not ended that long after its last
/// test, gets the stacks of all its threads, and of every process it forked, printed by gdb; then
/// the process ends with all of them. So does a process still running 70 s before the end of
/// KA_TEST_TIME_LIMIT (ctest's limit for it, which the test script and the tests' CMake set), so
/// that the report comes before ctest ends the process without one. A hung test then ends as a
/// failure that names itself and where it waits, at once, instead of holding the run until the
/// run's own time is up. The process leads a process group of its own from the call on, which
/// its children join (a process that leads one already keeps it). Call it once, after GoogleTest
/// is initialised and before the tests run. Without the variable, and under ThreadSanitizer
/// (which lets no forked child of a process with threads start threads of its own, as some
/// tests' children do), it does nothing.
void reportHangs();

} // namespace katest
