/*
 * Checks what happens to other texts when a media file is assigned to one of them: the question
 * shown, each way of answering it, the remembered answer and undo. The fixture sets up a project
 * with two texts and a folder holding a file named after each. Tests mostly go through
 * assignAnswering(), which registers an answer for the message box and then starts the assignment.
 * Undo between the steps returns both texts to having no media file, so each step starts from the
 * same state.
 */
#include "mediagui/MediaAssignment.h"

#include "commands/CommandRegistry.h"
#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "controls/KaExtendedLabel.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "media/MediaMatcher.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include "common/dialog_watchdog.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/pointer_input.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// A project with the text being assigned and one text that a file of the folder matches; the
/// English texts and a fresh user preference store.
class MediaAssignmentTest : public ::testing::Test {
public:
    MediaAssignmentTest() { Inits::setMainPrefs(wxString::FromUTF8(config.path().string()) + "/"); }
    ~MediaAssignmentTest() override {
        // The tests share the global mainPrefs, so it is cleared after the delete to leave no
        // dangling pointer for the next one. The temporary folders are members and are destroyed
        // only after this body, so they still exist here.
        delete mainPrefs;
        mainPrefs = nullptr;
        katest::processEvents();
    }
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        fs::create_directories(folder);
        // The names without extension equal the titles of the two texts. One byte of content is
        // enough, as the tests depend on the names and not on playable media.
        for (const char* name : {"Chosen.mp3", "Other.wav"})
            std::ofstream(folder / name).put('x');
        chosen = text(u"Chosen");
        other = text(u"Other");
    }
    void TearDown() override {
        // Cleared first, so that the active project is not one that has already been removed.
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Text> text(const kastr& title) {
        auto made = DocumentRegistry::createText(title, u"content", {0}, project);
        DocumentRegistry::insert(made, -1, project, false);
        return made;
    }
    kastr path(const char* name) const { return Converter::stdPath2kastr(folder / name); }
    void click(wxWindow* window) { katest::clickAt(sim, katest::centreOf(window)); }
    // Assigns the chosen file with the answer given by `answer` on the box; returns whether a
    // box was shown.
    bool assignAnswering(std::function<void(MessageDlg*)> answer) {
        bool shown = false;
        katest::DialogWatchdog watchdog;
        katest::whenMessageBoxShown([&shown, answer](MessageDlg* box) {
            shown = true;
            answer(box);
        });
        MediaAssignment::assignMedia(nullptr, chosen, path("Chosen.mp3"));
        EXPECT_FALSE(watchdog.fired);
        katest::processEvents();
        // Pending events are handled first, so a box that is still up at this point was really
        // left open.
        EXPECT_EQ(katest::shownMessageBox(), nullptr);
        return shown;
    }

    katest::TempDir config;
    katest::TempDir media;
    // Must be declared after `media`, because members are initialised in the order of their
    // declaration.
    fs::path folder = media.path() / "recordings";
    katest::EnglishTexts texts;
    wxUIActionSimulator sim;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> chosen;
    std::shared_ptr<Text> other;
};

TEST_F(MediaAssignmentTest, TheQuestionOffersAssignAndSkipWithFocusOnAssign) {
    std::vector<wxString> labels;
    bool hasHintBox = false;
    int focused = 0;
    // Labels, check box and focus are recorded while the box exists and compared after it has
    // closed.
    EXPECT_TRUE(assignAnswering([&](MessageDlg* box) {
        for (KaExtendedLabel* label : box->getTextLabels())
            labels.push_back(label->getLabelText());
        hasHintBox = box->getNeverShowAgainBox() != nullptr;
        // The focus may arrive only after the box is shown, so it is awaited before its id is
        // read.
        ASSERT_TRUE(katest::waitFor([] { return wxWindow::FindFocus() != nullptr; }));
        focused = wxWindow::FindFocus()->GetId();
        click(box->findButton(MessageDlg::ID_YES));
    }));
    EXPECT_EQ(labels, (std::vector<wxString>{
                          "Matching media files found",
                          "kat can automatically assign matching media files to further texts. "
                          "Assignments that still work are kept. If a previous media file can no "
                          "longer be found, kat looks for a matching file in the respective text "
                          "folder.",
                          "Do you want to assign the media files that were found?"}));
    EXPECT_TRUE(hasHintBox);
    EXPECT_EQ(focused, MessageDlg::ID_YES);
    EXPECT_EQ(chosen->getMediaFile(), path("Chosen.mp3"));
    EXPECT_EQ(other->getMediaFile(), path("Other.wav"));
    // A single undo must clear both texts, which shows that the chosen and the found assignment
    // form one command.
    CommandRegistry::undo(project); // one step
    EXPECT_TRUE(chosen->getMediaFile().empty());
    EXPECT_TRUE(other->getMediaFile().empty());
}

TEST_F(MediaAssignmentTest, EscapeCloseAndSkipAssignOnlyTheChosenFile) {
    // The answers capture nothing and get the fixture as a parameter, so the table can be built
    // apart from any running box. This is why the fixture's members are public.
    struct Case {
        const char* name;
        std::function<void(MediaAssignmentTest&, MessageDlg*)> answer;
    };
    const std::vector<Case> cases = {
        {"Skip clicked",
         [](MediaAssignmentTest& t, MessageDlg* b) { t.click(b->findButton(MessageDlg::ID_NO)); }},
        {"Escape",
         [](MediaAssignmentTest& t, MessageDlg* b) {
             wxWindow* assign = b->findButton(MessageDlg::ID_YES);
             // Without this wait the key press could be sent before the box has the focus and miss
             // it.
             ASSERT_TRUE(katest::waitFor([assign] { return wxWindow::FindFocus() == assign; }));
             t.sim.Char(WXK_ESCAPE);
         }},
        {"closed", [](MediaAssignmentTest&, MessageDlg* b) { b->Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(assignAnswering([this, &c](MessageDlg* box) { c.answer(*this, box); }));
        EXPECT_EQ(chosen->getMediaFile(), path("Chosen.mp3"));
        EXPECT_TRUE(other->getMediaFile().empty());
        // Clears the chosen text again; otherwise the next case would find the file already
        // assigned and its check would prove nothing.
        CommandRegistry::undo(project);
        EXPECT_TRUE(chosen->getMediaFile().empty());
    }
}

TEST_F(MediaAssignmentTest, RememberedSkipNeverReadsTheFolderAndRememberedAssignAsksNothing) {
    // Ticked "Do not show again" and closed by Escape: remembered as "Skip".
    EXPECT_TRUE(assignAnswering([this](MessageDlg* box) {
        KaCheckBox* never = box->getNeverShowAgainBox();
        ASSERT_NE(never, nullptr);
        click(never->getBox());
        ASSERT_TRUE(katest::waitFor([never] { return never->isChecked(); }));
        // Escape answers with the box's close code, which must be "Skip".
        wxWindow* assign = box->findButton(MessageDlg::ID_YES);
        // The click on the check box may have moved the focus, so it is put back on a known button
        // before Escape is sent.
        assign->SetFocus();
        ASSERT_TRUE(katest::waitFor([assign] { return wxWindow::FindFocus() == assign; }));
        sim.Char(WXK_ESCAPE);
    }));
    // The answer is stored as text under the hint's id plus "_ACTION". As the steps below show,
    // "5104" leads to skipping and "5103" to assigning.
    EXPECT_EQ(mainPrefs->GetPref(PREFID_ASSIGN_FOUND_MEDIA_HINT + wxString("_ACTION")), "5104");
    CommandRegistry::undo(project);

    // Both counters are static and may include earlier tests, so only their change is checked.
    const std::size_t scans = MediaFolderIndex::buildCount();
    const int boxes = KaDialogBase::getCreatedCount();
    // Called directly instead of through assignAnswering(), since no box is expected to need an
    // answer.
    MediaAssignment::assignMedia(nullptr, chosen, path("Chosen.mp3"));
    // An unchanged count shows that skipping avoids the folder scan altogether, rather than
    // scanning and dropping the matches.
    EXPECT_EQ(MediaFolderIndex::buildCount(), scans);
    EXPECT_EQ(chosen->getMediaFile(), path("Chosen.mp3"));
    EXPECT_TRUE(other->getMediaFile().empty());
    CommandRegistry::undo(project);

    // Switches the remembered answer without a dialog, so the same call must now assign the second
    // text as well.
    mainPrefs->ChangePref(PREFID_ASSIGN_FOUND_MEDIA_HINT + wxString("_ACTION"), "5103");
    MediaAssignment::assignMedia(nullptr, chosen, path("Chosen.mp3"));
    EXPECT_EQ(other->getMediaFile(), path("Other.wav"));
    // The count was taken before both silent assignments, so this covers the skipping and the
    // assigning one.
    EXPECT_EQ(KaDialogBase::getCreatedCount(), boxes); // no box was built
}

} // namespace
