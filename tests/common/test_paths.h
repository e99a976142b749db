#pragma once

#include <string>
#include <string_view>

// Where the tests and benchmarks find the checkout's files and the build's programs. The
// absolute paths are compiled into one generated source of the build folder (the ka_test_paths
// library), never into the compile commands of the test objects: those stay the same in every
// clone, so the compiler cache serves them to clones in other folders. The path macros of the
// test targets (KA_TEST_DATA_DIR, KA_SCHEMA_DIR, KA_PROJTOOL, ...; see ka_test_paths in
// cmake/KaTargets.cmake) expand to these calls.
namespace katest {

/// The checkout's root joined with `relative` ("tests/data"); the root itself when empty.
std::string checkoutPath(std::string_view relative);
/// The build folder joined with `relative` ("test-artifacts"); the folder itself when empty.
std::string buildPath(std::string_view relative);
/// The projtool program of this build.
std::string projtoolPath();

} // namespace katest
