#include "dialogs/KaDialogShells.h"

#include "common/dialog_watchdog.h"
#include "common/gui_test_app.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// The watchdog's limit in these tests: each opening below is left unanswered that long.
constexpr auto LIMIT = 1000ms;
/// The close code of the tests' own backstop, far beyond the limit: an opening the watchdog
/// leaves open ends with it, so that a watchdog that stops watching fails here instead of
/// holding the run.
constexpr int BACKSTOP_CODE = -98;

/// Ends the blocking opening of a window with the backstop's code once its time has passed.
class Backstop : public wxTimer {
public:
    explicit Backstop(std::function<void()> endOpening) : endOpening(std::move(endOpening)) {
        StartOnce(30000);
    }
    void Notify() override { endOpening(); }

private:
    std::function<void()> endOpening;
};

/// One kind of blocking opening: makes a window titled so and opens it, returning its close
/// code; ends it with a code from outside; destroys it.
struct Kind {
    const char* name;
    std::function<wxWindow*(wxFrame* main, const wxString& title)> make;
    std::function<int(wxWindow*)> open;
    std::function<void(wxWindow*, int code)> end;
};

KaDialogBase* base(wxWindow* window) {
    return dynamic_cast<KaDialogBase*>(window);
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"pseudo-modal frame",
         [](wxFrame* main, const wxString& title) {
             auto* frame = new KaFrame(main, wxID_ANY, title);
             frame->setModal(true);
             return static_cast<wxWindow*>(frame);
         },
         [](wxWindow* w) { return base(w)->open(wxPoint(200, 200)); },
         [](wxWindow* w, int code) { base(w)->close(code); }},
        {"modal dialog",
         [](wxFrame*, const wxString& title) {
             auto* dialog = new KaNonOwnedDialog(wxID_ANY, title);
             dialog->setModal(true);
             return static_cast<wxWindow*>(dialog);
         },
         [](wxWindow* w) { return base(w)->open(wxPoint(200, 200)); },
         [](wxWindow* w, int code) { base(w)->close(code); }},
        {"toolkit dialog",
         [](wxFrame* main, const wxString& title) {
             return static_cast<wxWindow*>(
                 new wxDialog(main, wxID_ANY, title, wxPoint(200, 200), wxSize(200, 120)));
         },
         [](wxWindow* w) { return static_cast<wxDialog*>(w)->ShowModal(); },
         [](wxWindow* w, int code) {
             if (static_cast<wxDialog*>(w)->IsModal())
                 static_cast<wxDialog*>(w)->EndModal(code);
         }},
    };
    return all;
}

/// What one opening returned and how long it held.
struct Ending {
    int code = 0;
    Clock::duration held{};
};

class DialogWatchdogTest : public ::testing::Test {
protected:
    DialogWatchdogTest() {
        main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(600, 500));
        main->Show();
    }
    ~DialogWatchdogTest() override {
        for (wxWindow* window : windows)
            window->Destroy();
        main->Destroy();
        katest::processEvents();
    }

    wxWindow* make(const Kind& kind, const wxString& title) {
        windows.push_back(kind.make(main, title));
        return windows.back();
    }

    /// Opens the window and leaves it unanswered; the backstop ends it should nothing else.
    static Ending openUnanswered(const Kind& kind, wxWindow* window) {
        Backstop backstop([&kind, window] { kind.end(window, BACKSTOP_CODE); });
        const Clock::time_point start = Clock::now();
        Ending ending;
        ending.code = kind.open(window);
        ending.held = Clock::now() - start;
        return ending;
    }

    static std::vector<std::string> messages(const testing::TestPartResultArray& results) {
        std::vector<std::string> out;
        for (int i = 0; i < results.size(); ++i)
            out.emplace_back(results.GetTestPartResult(i).message());
        return out;
    }

    static std::string joined(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines)
            out += "\n  " + line;
        return out;
    }

    wxFrame* main;
    std::vector<wxWindow*> windows;
};

TEST_F(DialogWatchdogTest, EveryUnansweredOpeningInARowIsEndedAndNamedAfterItsOwnLimit) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        wxWindow* first = make(kind, "first opening");
        wxWindow* second = make(kind, "second opening");
        testing::TestPartResultArray results;
        Ending endings[2];
        {
            testing::ScopedFakeTestPartResultReporter intercept(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            katest::DialogWatchdog watchdog(LIMIT);
            endings[0] = openUnanswered(kind, first);
            endings[1] = openUnanswered(kind, second);
        }
        for (const Ending& ending : endings) {
            EXPECT_EQ(ending.code, katest::DialogWatchdog::CLOSE_CODE)
                << "ended by the watchdog, not by the backstop";
            EXPECT_GE(ending.held, LIMIT) << "each opening has the whole limit of its own";
        }
        const std::vector<std::string> reported = messages(results);
        ASSERT_EQ(reported.size(), 2u) << joined(reported);
        EXPECT_NE(reported[0].find("did not return"), std::string::npos) << reported[0];
        EXPECT_NE(reported[0].find("\"first opening\""), std::string::npos) << reported[0];
        EXPECT_NE(reported[1].find("\"second opening\""), std::string::npos) << reported[1];
    }
}

TEST_F(DialogWatchdogTest, AnOpeningAnsweredInTimeIsNotReported) {
    const Kind& kind = kinds()[0];
    wxWindow* answered = make(kind, "answered opening");
    wxWindow* left = make(kind, "unanswered opening");
    testing::TestPartResultArray results;
    int answeredCode = 0;
    Ending leftEnding;
    {
        testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // A limit that leaves the answer, given as soon as the opening's loop runs, all the time
        // a busy machine may take to get there.
        katest::DialogWatchdog watchdog(5 * LIMIT);
        answered->CallAfter([&kind, answered] { kind.end(answered, 7005); });
        answeredCode = kind.open(answered);
        leftEnding = openUnanswered(kind, left);
    }
    EXPECT_EQ(answeredCode, 7005);
    EXPECT_EQ(leftEnding.code, katest::DialogWatchdog::CLOSE_CODE);
    const std::vector<std::string> reported = messages(results);
    ASSERT_EQ(reported.size(), 1u) << joined(reported);
    EXPECT_NE(reported[0].find("\"unanswered opening\""), std::string::npos) << reported[0];
}

TEST_F(DialogWatchdogTest, AnOpeningHeldByOneInsideItEndsWithItAndBothAreNamed) {
    const Kind& outerKind = kinds()[0];
    const Kind& innerKind = kinds()[1];
    wxWindow* outer = make(outerKind, "outer opening");
    wxWindow* inner = make(innerKind, "inner opening");
    testing::TestPartResultArray results;
    Ending outerEnding;
    int innerCode = 0;
    {
        testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // Made inside the outer opening, right before the inner one starts: both are open
        // before the outer's limit has passed, however late the outer's loop got to run.
        std::optional<katest::DialogWatchdog> watchdog;
        outer->CallAfter([&innerKind, &innerCode, &watchdog, inner] {
            watchdog.emplace(LIMIT);
            Backstop backstop([&innerKind, inner] { innerKind.end(inner, BACKSTOP_CODE); });
            innerCode = innerKind.open(inner);
        });
        outerEnding = openUnanswered(outerKind, outer);
    }
    EXPECT_EQ(innerCode, katest::DialogWatchdog::CLOSE_CODE);
    EXPECT_EQ(outerEnding.code, katest::DialogWatchdog::CLOSE_CODE);
    const std::vector<std::string> reported = messages(results);
    ASSERT_EQ(reported.size(), 1u) << "one report names both: " << joined(reported);
    const std::size_t outerAt = reported[0].find("\"outer opening\"");
    const std::size_t innerAt = reported[0].find("\"inner opening\"");
    EXPECT_NE(outerAt, std::string::npos) << reported[0];
    EXPECT_NE(innerAt, std::string::npos) << reported[0];
    EXPECT_LT(outerAt, innerAt) << "the opening that did not return first: " << reported[0];
}

} // namespace
