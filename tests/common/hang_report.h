#pragma once

namespace katest {

/// When the environment sets KA_TEST_HANG_SECONDS (the test script does), a test that runs
/// longer than that many seconds, or a process that has not ended that long after its last
/// test, gets the stacks of all its threads, and of the children its main thread forked, printed
/// by gdb, and the process aborts. A hung test then ends as a failure that names itself and where
/// it waits, instead of holding the run until the run's own time is up. Call it once, after
/// GoogleTest is initialised and before the tests run. Without the variable, and under
/// ThreadSanitizer (which lets no forked child of a process with threads start threads of its
/// own, as some tests' children do), it does nothing.
void reportHangs();

} // namespace katest
