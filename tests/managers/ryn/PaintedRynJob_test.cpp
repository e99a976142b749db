// The row of one transcription job: what each state of the job shows (tag, tool tip, which
// buttons are displayed, their labels and corners) and what `updateState` answers, for job
// records made here without a service.
#include "managers/PaintedRynJob.h"

#include "entityrows/PaintedRynFile.h"
#include "gui/Styles.h"
#include "pgf/ButtonStyles.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedButton.h"
#include "prefs/PreferenceManager.h"
#include "services/ryn/RynJob.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

#include "common/gui_test_app.h"
#include "common/program_environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// Owns what a row is built on: the parent panel and the styles are passed to it as raw pointers.
// The tests keep their rows in local variables, so a row is gone before these members are.
class PaintedRynJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        katest::setUpProgramEnvironment();
        // Set anew for each test, after the environment is ready and before a row is built, so
        // that a language left by an earlier test does not reach the expected texts.
        mainPrefs->ChangePref(PREFID_LANGUAGE, wxString("en"));
    }
    // The state is a plain number so that the tables can also use one such as 42, which they call
    // unknown. The state text repeats the number, which lets a tag like "state 5" be traced back
    // to the job it came from.
    std::shared_ptr<RynJob> job(int state, std::uint32_t percent = 0,
                                const std::string& finishedAround = {}) {
        auto made = std::make_shared<RynJob>();
        // The folder and the umlaut matter: the row's label is expected to be the file name alone,
        // with its first letter intact.
        made->setFilePath(L"/media/Interview Ärztin.wav");
        made->setState(static_cast<RynJob::State>(state));
        made->setStateText(L"state " + std::to_wstring(state));
        made->setProgressPercent(percent);
        made->setIsoFinishedAroundDateTime(finishedAround);
        return made;
    }
    // The caller has to keep its shared pointer for as long as the row should find the job,
    // because the row does not keep the job alive.
    std::unique_ptr<PaintedRynJob> row(const std::shared_ptr<RynJob>& shown) {
        return std::make_unique<PaintedRynJob>(&parent, &background, &rowStyles, &entity, &buttons,
                                               shown);
    }

    PaintedPanel parent;
    Styles background;
    Styles rowStyles;
    Styles entity;
    ButtonStyles buttons{Theme::JOB_ROW_BUTTON};
};

// The defaults stand for "not displayed": label and straightSides stay empty and 0 unless the
// take-over button can be seen.
struct Shown {
    wxString tag;
    wxString toolTip;
    bool buttonRow = false;
    bool takeOver = false;
    bool remove = false;
    wxString label;
    int straightSides = 0;
};

Shown shownBy(const PaintedRynJob& row) {
    Shown out;
    out.tag = row.getJobEntity()->getTag();
    out.toolTip = row.getJobEntity()->getFileToolTip();
    out.buttonRow = row.getButtonSizer()->isDisplayed();
    // A button counts as shown only when the sizer around it is displayed too, since its own flag
    // says nothing about a hidden row. The delete button is read in the same way.
    out.takeOver = out.buttonRow && row.getTakeOverButton()->isDisplayed();
    out.remove = out.buttonRow && row.getDeleteButton()->isDisplayed();
    if (out.takeOver) {
        out.label = row.getTakeOverButton()->getLabel();
        out.straightSides = row.getTakeOverButton()->getStraightSides();
    }
    return out;
}

TEST_F(PaintedRynJobTest, EachStateShowsItsTextsAndButtons) {
    struct Case {
        const char* name;
        int state;
        std::uint32_t percent;
        std::string finishedAround;
        wxString tag;
        wxString toolTip;
        bool takeOver;
        bool remove;
        // nullptr marks a state without a visible take-over button; the label and the corners are
        // then not compared.
        const char* labelKey;
        int straightSides;
        bool answer;
    };
    const wxString file = wxString::FromUTF8("Interview Ärztin.wav");
    // The tool tip is made of the file name, the translated words and the time of day alone:
    // 15:00:00 in the job is expected as 03:00:00 PM. An end that cannot be read gives no tool
    // tip, the same as no end.
    const wxString around = file + " " + uiText("RYN_APPROXIMATELY_FINISHED") + " 03:00:00 PM";
    // The percentage joins the tag in states 2 and 3 only: 42 in state 3 gives "state 3 (42%)",
    // while 100 in state 4 leaves "state 4". States 6 and 7 show buttons in place of a tag, and
    // they are the ones for which updateState answers true.
    const Case cases[] = {
        {"created", 0, 0, "", "state 0", "", false, false, nullptr, 0, false},
        {"never assigned", 1, 0, "", "state 1", "", false, false, nullptr, 0, false},
        {"upload kind 2", 2, 7, "", "state 2 (7%)", "", false, false, nullptr, 0, false},
        {"in upload", 3, 42, "", "state 3 (42%)", "", false, false, nullptr, 0, false},
        {"queued", 4, 100, "", "state 4", "", false, false, nullptr, 0, false},
        {"in progress, no end", 5, 0, "", "state 5", "", false, false, nullptr, 0, false},
        {"in progress with end", 5, 0, "2024-05-01T15:00:00", "state 5", around, false, false,
         nullptr, 0, false},
        {"in progress, end unreadable", 5, 0, "tomorrow", "state 5", "", false, false, nullptr, 0,
         false},
        {"provided", 6, 0, "", "", "", true, false, "RYN_TAKE_OVER", 0, true},
        {"delivered", 7, 0, "", "", "", true, true, "RYN_TAKE_OVER_AGAIN", wxRIGHT, true},
        {"cancelled", 8, 0, "", "state 8", "", false, false, nullptr, 0, false},
        {"error", 9, 0, "", "state 9", "", false, false, nullptr, 0, false},
        {"unknown", 42, 0, "", "state 42", "", false, false, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This local variable keeps the job alive until the end of the round, while the row is
        // updated and read.
        const auto shownJob = job(c.state, c.percent, c.finishedAround);
        const auto made = row(shownJob);
        EXPECT_EQ(made->updateState(shownJob), c.answer);
        const Shown shown = shownBy(*made);
        EXPECT_EQ(shown.tag, c.tag);
        EXPECT_EQ(shown.toolTip, c.toolTip);
        // Compared with takeOver on purpose: no state in the table shows the delete button alone,
        // so the button row is visible exactly when the take-over button is.
        EXPECT_EQ(shown.buttonRow, c.takeOver);
        EXPECT_EQ(shown.takeOver, c.takeOver);
        EXPECT_EQ(shown.remove, c.remove);
        if (c.labelKey) {
            EXPECT_EQ(shown.label, uiText(c.labelKey));
            EXPECT_EQ(shown.straightSides, c.straightSides);
        }
        // The delete button's left side always meets the take-over button square.
        EXPECT_EQ(made->getDeleteButton()->getStraightSides(), wxLEFT);
        EXPECT_EQ(made->getJobEntity()->getLabel(), file);
    }
}

// The job is changed in place after the row was built, and updateState is called without an
// argument, so the row has to look at the job it was given at the start. "In upload, then gone"
// still expects "state 3 (0%)", which means that building the row already shows the job's first
// state.
TEST_F(PaintedRynJobTest, ALaterStateAndAJobThatWentChangeWhatTheRowShows) {
    struct Case {
        const char* name;
        int first;
        int then; // -1: the job goes
        bool answer;
        wxString tag;
        bool buttonRow;
    };
    const Case cases[] = {
        {"delivered, then in error", 7, 9, false, "state 9", false},
        {"delivered, then in upload", 7, 3, false, "state 3 (0%)", false},
        {"provided, then delivered", 6, 7, true, "", true},
        {"in upload, then provided", 3, 6, true, "", true},
        {"delivered, then gone", 7, -1, false, "", true},
        {"in upload, then gone", 3, -1, false, "state 3 (0%)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shownJob = job(c.first);
        const auto made = row(shownJob);
        if (c.then < 0) {
            // Drops the last owner, so the job is destroyed while the row still stands. The row
            // then keeps what it showed before: a delivered job leaves its buttons displayed,
            // although updateState now answers false.
            shownJob.reset();
        } else {
            shownJob->setState(static_cast<RynJob::State>(c.then));
            // State and text are independent fields, and the tag is taken from the text, so both
            // have to change together. The percentage stays 0, hence "state 3 (0%)" for a job that
            // goes back to upload.
            shownJob->setStateText(L"state " + std::to_wstring(c.then));
        }
        EXPECT_EQ(made->updateState(), c.answer);
        const Shown shown = shownBy(*made);
        EXPECT_EQ(shown.tag, c.tag);
        EXPECT_EQ(shown.buttonRow, c.buttonRow);
        // Expired for a job that went, which proves that the row holds no owning pointer; in the
        // other cases shownJob still owns it.
        EXPECT_EQ(made->getJob().expired(), c.then < 0);
    }
}

TEST_F(PaintedRynJobTest, TheBusinessIdReachesTheWholeRow) {
    // State 7 is the one in which both buttons are displayed.
    const auto shownJob = job(7);
    const auto made = row(shownJob);
    made->setBusinessId(12);
    EXPECT_EQ(made->getJobEntity()->getBusinessId(), 12);
    EXPECT_EQ(made->getTakeOverButton()->getBusinessId(), 12);
    EXPECT_EQ(made->getDeleteButton()->getBusinessId(), 12);
    // Both buttons carry the same business id, 12, so the scope id is what tells a take-over from
    // a deletion.
    EXPECT_EQ(made->getTakeOverButton()->getEventScopeId(), PaintedRynJob::TAKE_OVER_SCOPE);
    EXPECT_EQ(made->getDeleteButton()->getEventScopeId(), PaintedRynJob::DELETE_SCOPE);
}

} // namespace
