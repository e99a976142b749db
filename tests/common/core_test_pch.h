// Precompiled once for all core test executables (ka_core_test_pch in tests/CMakeLists.txt) and
// included before each of their files: the standard library, GoogleTest, the toolkit's base
// library and the Boost pieces that most of them parse. Only headers of the toolkit's base
// library: core tests never see a GUI header. A header belongs here when many test files
// include it, directly or through the headers of the code under test, and it comes from outside
// the project (a project header here would rebuild every test on each change), and when it
// costs less to load than to parse: Boost.Regex with ICU would make every file slower (a larger
// header to load and code to emit in each object), so it stays out.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <shared_mutex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/hashmap.h>
#include <wx/log.h>
#include <wx/string.h>

#include <boost/function.hpp>
