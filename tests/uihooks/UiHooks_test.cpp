/*
 * Checks the hooks through which code reaches the user interface: what they answer with nothing
 * installed, how scoped installs nest and end, and how the scoped lock and the progress report
 * drive what is installed. The small fakes at the top stand in for the real interface; a test
 * installs one with ScopedUiHook, runs the code and reads what the fake kept. Each fake is
 * declared before its install, so the hook is taken back before the fake is destroyed.
 */
#include "uihooks/EditorCaret.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/StatusProgress.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"

#include "common/wx_log_capture.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct RecordingStatus : StatusDisplay {
    struct Call {
        wxString text;
        int duration;
        int progress;
    };
    // Keeps the calls in order, so a test can check how many updates were shown as well as their
    // values.
    std::vector<Call> calls;
    void setStatusText(const wxString& text, int durationMs, int progress) override {
        calls.push_back({text, durationMs, progress});
    }
};

struct CountingLock : MainWindowLock {
    std::vector<const void*> held;
    void addLock(const void* key) override { held.push_back(key); }
    // std::erase drops every entry equal to the key, so the counts in the lock test hold only if
    // each lock uses a key of its own: with a shared key, ending the inner lock would leave 0
    // entries, not 1.
    void removeLock(const void* key) override { std::erase(held, key); }
};

struct ScriptedUser : UserMessages {
    int answer = wxID_YES;
    std::vector<UserMessage> asked;
    int ask(const UserMessage& message) override {
        asked.push_back(message);
        return answer;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
};

TEST(UiHooks, DefaultsShowNothingAndGiveCautiousAnswers) {
    EXPECT_FALSE(EditorCaret::get().hasActiveEditor());
    EXPECT_FALSE(EditorCaret::get().getCaret().has_value());

    katest::WxLogCapture log;
    UserMessage question;
    question.text = "Replace?";
    question.buttons = MessageButtons::YES_NO;
    EXPECT_EQ(UserMessages::get().ask(question), wxID_NO);
    EXPECT_TRUE(log.contains("Replace?"));
    EXPECT_FALSE(UserMessages::get().getSuppressedAnswer("SOME_HINT", MessageButtons::YES_NO));

    // Locking and progress without a GUI must simply work.
    { ScopedMainWindowLock lock; }
    // No display is installed here, yet a rising value is still accepted: the result tells whether
    // the progress moved, not whether anybody saw it.
    StatusProgress progress("loading");
    EXPECT_TRUE(progress.update(10));
}

TEST(UiHooks, CloseAnswerFollowsTheButtons) {
    const std::pair<MessageButtons, int> cases[] = {
        {MessageButtons::NONE, wxID_CANCEL},
        {MessageButtons::OK, wxID_OK},
        {MessageButtons::OK_CANCEL, wxID_CANCEL},
        {MessageButtons::YES_NO, wxID_NO},
    };
    for (const auto& [buttons, answer] : cases)
        EXPECT_EQ(UserMessages::closeAnswer(buttons), answer) << static_cast<int>(buttons);
}

TEST(UiHooks, ScopedInstallRestoresThePreviousImplementation) {
    ScriptedUser outer;
    ScopedUiHook<UserMessages> installOuter(outer);
    {
        ScriptedUser inner;
        // Differs from the outer answer, so the reply itself shows which of the two was asked.
        inner.answer = wxID_OK;
        ScopedUiHook<UserMessages> installInner(inner);
        EXPECT_EQ(UserMessages::get().ask({}), wxID_OK);
        EXPECT_EQ(inner.asked.size(), 1u);
    }
    EXPECT_EQ(UserMessages::get().ask({}), wxID_YES);
    // Still 1, because the question inside the scope never reached the outer user.
    EXPECT_EQ(outer.asked.size(), 1u);
}

TEST(UiHooks, MainWindowLockIsReleasedOnEveryWayOut) {
    CountingLock lock;
    ScopedUiHook<MainWindowLock> install(lock);
    try {
        ScopedMainWindowLock outer;
        {
            ScopedMainWindowLock inner;
            EXPECT_EQ(lock.held.size(), 2u);
        }
        EXPECT_EQ(lock.held.size(), 1u);
        // Leaves the scope of the outer lock by unwinding, so its destructor has to remove the
        // last key. The hook is installed outside the try block and is still in place at that
        // moment.
        throw std::runtime_error("reading failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(lock.held.empty());
}

TEST(StatusProgressTest, ShowsStartRisingValuesAndDone) {
    RecordingStatus status;
    ScopedUiHook<StatusDisplay> install(status);
    {
        StatusProgress progress("code");
        struct Step {
            int percent;
            bool accepted;
        };
        // A step is accepted only if it is above the last value and at most 100: after 5, the
        // values 5, 3 and -1 are refused, 101 is out of range, and 100 works once.
        const Step steps[] = {{5, true},    {5, false},  {3, false},  {-1, false},
                              {101, false}, {100, true}, {100, false}};
        for (const Step& step : steps)
            EXPECT_EQ(progress.update(step.percent), step.accepted) << step.percent;
        EXPECT_EQ(progress.getProgress(), 100);
    }
    // The start at 0, then 5 and 100, then the closing call made when the progress object is
    // destroyed, which repeats 100 with another duration. The block above ends first so that this
    // fourth call has happened; refused steps add none.
    ASSERT_EQ(status.calls.size(), 4u);
    EXPECT_EQ(status.calls[0].progress, 0);
    EXPECT_EQ(status.calls[0].duration, StatusDisplay::UNTIL_REPLACED);
    EXPECT_EQ(status.calls[1].progress, 5);
    EXPECT_EQ(status.calls[2].progress, 100);
    EXPECT_EQ(status.calls[3].progress, 100);
    EXPECT_EQ(status.calls[3].duration, StatusDisplay::PROGRESS_DONE_MS);
    for (const auto& call : status.calls)
        EXPECT_EQ(call.text, "code");
}

TEST(StatusProgressTest, FractionsRoundDownAndBadTotalsReportZero) {
    struct Case {
        int done;
        int total;
        int shown; // progress afterwards, starting from 0
    };
    // 2 of 3 is 66.67 and gives 66; 999 of 1000 is 99.9 and gives 99, so 100 is not reached early.
    // A total of zero, or more done than the total (5 of 4 would be 125), leaves the starting 0.
    const Case cases[] = {
        {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {1, 0, 0}, {5, 4, 0}, {0, 7, 0}, {999, 1000, 99},
    };
    for (const Case& c : cases) {
        // A new object for each case, because progress only rises: after 3 of 3 a shared one would
        // refuse the rest.
        StatusProgress progress("text", false);
        progress.update(c.done, c.total);
        EXPECT_EQ(progress.getProgress(), c.shown) << c.done << "/" << c.total;
    }
    StatusProgress progress("text", false);
    // Neither NaN nor 1e300 fits an int, and converting such a double is undefined, so they have
    // to be refused before any conversion. The 42.9 after them shows that a refusal leaves the
    // object usable.
    EXPECT_FALSE(progress.update(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(progress.update(1e300));
    EXPECT_TRUE(progress.update(42.9));
    EXPECT_EQ(progress.getProgress(), 42);
}

TEST(StatusProgressTest, HiddenProgressShowsNothing) {
    RecordingStatus status;
    ScopedUiHook<StatusDisplay> install(status);
    {
        StatusProgress progress("quiet", false);
        EXPECT_TRUE(progress.update(50));
    }
    EXPECT_TRUE(status.calls.empty());
}

} // namespace
