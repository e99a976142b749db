/*
 * Checks that a thread started through the wrapper carries its name, passes arguments on, and logs
 * what its function throws, with a stack trace, instead of ending the process. The trace text, the
 * start hook and the helper that joins or detaches are covered too. The tests join a created
 * worker before they read the log or shared variables, since the join is what makes the worker's
 * writes visible.
 */
#include "utils/SafeThread.h"

#include "utils/StackTrace.h"

#include "ThreadTestSupport.h"

#include <atomic>
#include <future>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// The frames that follow a header in a logged trace: at least one line "<n># <something>".
bool hasFrameAfter(const std::string& text, const std::string& header) {
    // Takes the first occurrence of the header and searches just the text after it, so frames of
    // an earlier trace cannot match. The pattern wants one more newline, then "  [00] " and a
    // non-blank character.
    const auto at = text.find(header);
    if (at == std::string::npos)
        return false;
    const std::string rest = text.substr(at + header.size());
    return std::regex_search(rest, std::regex(R"(^\n  \[00\] \S.*\n)"));
}

struct Worker {
    std::string* seenName;
    void run(int value) { *seenName = gThreadName + std::string(":") + std::to_string(value); }
};

class SafeThreadTest : public katest::LoggingFixture {};

} // namespace

TEST_F(SafeThreadTest, StandardExceptionIsLoggedWithTraceAndSwallowed) {
    SafeThread::create("Saver::save", [] { throw std::runtime_error("disk full"); }).join();
    const std::string text = logText();
    const std::string header =
        "C++ exception in thread 'Saver::save': disk full\nStack trace: \n\n";
    EXPECT_TRUE(hasFrameAfter(text, header)) << text;
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\n\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: C\+\+ exception in thread)")))
        << text;
}

TEST_F(SafeThreadTest, NonStandardThrowIsLoggedWithTraceAndSwallowed) {
    // Neither int nor std::string derives from std::exception, so the log line carries the thread
    // name but no message.
    SafeThread::create("Uploader::run", [] { throw 42; }).join();
    SafeThread::create("Odd::run", [] { throw std::string("text"); }).join();
    const std::string text = logText();
    EXPECT_TRUE(
        hasFrameAfter(text, "Unknown exception in thread 'Uploader::run'\nStack trace: \n\n"))
        << text;
    EXPECT_TRUE(hasFrameAfter(text, "Unknown exception in thread 'Odd::run'\nStack trace: \n\n"))
        << text;
}

TEST_F(SafeThreadTest, NamesTheThreadAndPassesArguments) {
    std::string seen;
    Worker worker{&seen};
    SafeThread::create("Worker::run", &Worker::run, &worker, 7).join();
    EXPECT_EQ(seen, "Worker::run:7");

    std::string plain;
    std::thread([&] { plain = gThreadName; }).join();
    EXPECT_EQ(plain, "(unnamed)");

    // The name outlives the creating call's string.
    std::string name = "Temp::name";
    std::string later;
    std::thread t = SafeThread::create(name, [&] { later = gThreadName; });
    // Overwrites the string while the worker may not have run yet; a thread that had kept a
    // reference to it could read the x's.
    name.assign(50, 'x');
    t.join();
    EXPECT_EQ(later, "Temp::name");
    EXPECT_TRUE(logText().find("exception") == std::string::npos);
}

TEST(StackTraceTest, HeaderThenFrames) {
    const StackTrace trace = StackTraceUtils::captureStackTrace("My header");
    ASSERT_GE(trace.size(), 1u);
    const std::string text = trace.toString();
    EXPECT_EQ(text.rfind("My header\n  [00] ", 0), 0u) << text;
    // Debug information is read in-process: the test's own function shows by name.
    EXPECT_NE(text.find("TestBody"), std::string::npos) << text;

    const std::string noHeader = StackTraceUtils::captureStackTrace("").toString();
    EXPECT_EQ(noHeader.rfind("Stack trace: \n  [00] ", 0), 0u) << noHeader;
}

namespace {
std::atomic<int> hookRuns{0};
// Has one copy per thread, so the work has to copy it to a shared variable: the test thread would
// read its own copy, which stays false.
thread_local bool hookRanHere = false;
std::string hookSawName;
void recordStart() {
    ++hookRuns;
    hookRanHere = true;
    hookSawName = gThreadName;
}
} // namespace

TEST(SafeThreadHookTest, StartHookRunsFirstInEveryWorker) {
    SafeThread::setThreadStartHook(&recordStart);
    bool ranBeforeWork = false;
    SafeThread::create("Hooked", [&] { ranBeforeWork = hookRanHere; }).join();
    // The hook applies to threads created later as well, so it is taken out again; the unhooked
    // thread then leaves the count at 1.
    SafeThread::setThreadStartHook(nullptr);
    EXPECT_EQ(hookRuns.load(), 1);
    EXPECT_TRUE(ranBeforeWork);
    EXPECT_EQ(hookSawName, "Hooked");
    SafeThread::create("Unhooked", [] {}).join();
    EXPECT_EQ(hookRuns.load(), 1);
    EXPECT_EQ(SafeThread::threadStartHook(), nullptr);
}

TEST(JoinOrDetachTest, JoinsAnotherThreadDetachesTheCallersOwnAndSkipsAnEmptyHandle) {
    std::atomic<bool> ran{false};
    std::thread other([&] { ran.store(true); });
    joinOrDetach(other);
    EXPECT_FALSE(other.joinable());
    // A detached thread is not joinable either; this flag shows that the work was done when the
    // call returned.
    EXPECT_TRUE(ran.load());

    // A worker ending its own handle: a join there would throw (resource deadlock).
    std::thread own;
    std::promise<void> handed;
    std::promise<bool> released;
    std::future<bool> releasedSeen = released.get_future();
    own = std::thread(
        [&own, started = handed.get_future(), released = std::move(released)]() mutable {
            // Waits until the assignment to own is complete. Without this the worker could look at
            // the handle while it is still empty or being written.
            started.wait();
            try {
                joinOrDetach(own);
                released.set_value(!own.joinable());
            } catch (const std::system_error&) {
                released.set_value(false);
            }
        });
    handed.set_value();
    // Takes the place of a join, which a detached worker no longer allows: own must stay alive
    // until the worker has finished with it.
    EXPECT_TRUE(releasedSeen.get());
    EXPECT_FALSE(own.joinable());

    std::thread none;
    joinOrDetach(none);
    EXPECT_FALSE(none.joinable());
}
