// A thread's name in the system's thread list: cut to the 15 characters the system keeps, a
// shorter one kept whole; each thread names only itself.

#include "platform/process_info.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::string nameSeenInAThreadNamed(const std::string& name, bool& accepted) {
    std::string seen;
    std::thread worker([&] {
        accepted = platform::setCurrentThreadSystemName(name);
        seen = platform::currentThreadSystemName();
    });
    worker.join();
    return seen;
}

TEST(ThreadSystemName, LongNamesAreCutToTheSystemsLengthShortOnesKeptWhole) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"AutoPlayPauseController::recalcWordTimes", "AutoPlayPauseCo"},
        {"exactly15chars!", "exactly15chars!"},
        {"worker", "worker"},
    };
    const std::string own = platform::currentThreadSystemName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool accepted = false;
        EXPECT_EQ(nameSeenInAThreadNamed(c.name, accepted), c.expected);
        EXPECT_TRUE(accepted);
    }
    EXPECT_EQ(platform::currentThreadSystemName(), own) << "the caller's own name stays";
}

} // namespace
