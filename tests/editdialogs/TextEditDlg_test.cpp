/*
 * Drives the text edit dialog through simulated keys and clicks, then checks the text, the undo
 * depth and the shown widgets. The base fixture holds two texts: the dialog edits one, the other
 * shows whether changes leak across. A derived fixture adds real sound files, and its tests
 * replace the media chooser or drive the toolkit's own file dialog. Title and offset reach the
 * text when the dialog is confirmed, while media changes are commands executed at once, so they
 * outlive a cancel. Whatever has to answer a message box is created before the action that raises
 * the box, and undo depths are read after the preparing commands, so that only the tested step
 * counts.
 */
#include "EditDialogTestSupport.h"

#include "common/dialog_watchdog.h"
#include "common/focused_window.h"
#include "common/message_box.h"

#include "TestMedia.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Text.h"
#include "editdialogs/TextEditDlg.h"
#include "filedialogs/Files.h"
#include "managers/TextManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <filesystem>
#include <vector>

#include <optional>
#include <string>

namespace {

/// The dialog at an injected display density.
class ScaledTextEditDlg : public TextEditDlg {
public:
    // While the base constructor runs, a virtual call still reaches the base determineScale() and
    // density is not yet set. The scale is therefore updated again here, once the override and its
    // value are in place.
    ScaledTextEditDlg(wxTopLevelWindow* parent, double density)
        : TextEditDlg(parent), density(density) {
        updatePPI();
    }
    double determineScale() const override { return density; }
    double density;
};

// Supplies a dialog and two texts of one project for each test. The dialog is built in SetUp() but
// stays without a text until open() gives it one.
class TextEditDlgTest : public edtest::EditDialogFixture {
protected:
    // The base set-up comes first because the texts need its project and the dialog needs its main
    // window as parent.
    void SetUp() override {
        edtest::EditDialogFixture::SetUp();
        text = makeText(u"Interview");
        other = makeText(u"Other");
        dialog = new TextEditDlg(main);
    }
    // Destroy() on a top-level window only queues the deletion, so events are processed to carry
    // it out while the base fixture's main window still exists.
    void TearDown() override {
        dialog->Destroy();
        katest::processEvents();
        edtest::EditDialogFixture::TearDown();
    }
    // Creates the text by command and fetches it back by title, so each title passed in must be
    // unique within the project.
    std::shared_ptr<Text> makeText(const kastr& title) {
        Command::execute(DocumentCommand::createNewTextCommand(title, project));
        return DocumentRegistry::getText(project, title);
    }
    // Shows the dialog with the text and returns once the focus has settled, so that keys typed
    // next go where the test sends them. A failed ASSERT here leaves only this helper; the calling
    // test still continues.
    void open() {
        dialog->setText(text);
        dialog->open(wxPoint(200, 100));
        ASSERT_TRUE(katest::showAndWait(dialog));
        // The focus the dialog gives its title field after showing arrives with the whole
        // title selected; only then may the test move the focus on.
        wxTextCtrl* title = dialog->getNameField()->textCtrl;
        ASSERT_TRUE(katest::waitFor([title] {
            return wxWindow::FindFocus() == title &&
                   title->GetStringSelection() == title->GetValue();
        }));
    }
    // The label reads as a single space, not as an empty string, while there is no error.
    wxString errorLine() const { return dialog->getErrorLine()->getLabelText(); }

    // The text that open() puts into the dialog.
    std::shared_ptr<Text> text;
    // The bystander: tests check that it neither affects the dialog nor gets changed through it.
    std::shared_ptr<Text> other;
    // Released with Destroy(), not delete. A test that swaps in another dialog must destroy the
    // old one and store the new one here, since open() and TearDown() use this pointer.
    TextEditDlg* dialog = nullptr;
};

TEST_F(TextEditDlgTest, TimeOffsetsTypedIntoTheField) {
    struct Case {
        const char* typed;
        // The offset in milliseconds, or no value when the input must be refused.
        std::optional<int32_t> value;
    };
    // A sign and the fraction are optional, and a comma works as the decimal separator:
    // "-00:00:10,5" is -(10 * 1000 + 500) = -10500. Fraction digits count by place, so .5 is 500
    // ms and .05 is 50 ms. Refused are minutes or seconds of 60, a fourth fraction digit, a point
    // without digits, a bare number and blank input.
    const Case cases[] = {
        {"+00:00:10.000", 10000},
        {"00:00:10", 10000},
        {"-00:00:10,5", -10500},
        {"+1:05:00", 3900000},
        {"00:00:01.5", 1500},
        {"00:00:01.05", 1050},
        {"00:60:00", {}},
        {"00:00:60", {}},
        {"00:00:10.1234", {}},
        {"00:00:10.", {}},
        {"10", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        open();
        // The same text runs through all cases, so each one starts from the offset the last
        // accepted case left behind.
        const int32_t before = text->getTimeOffset();
        const std::size_t depth = undoDepth();
        typeInto(dialog->getTimeOffsetField(), c.typed);
        if (c.value) {
            EXPECT_EQ(errorLine(), " ");
            sim.Char(WXK_RETURN);
            ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
            EXPECT_EQ(text->getTimeOffset(), *c.value);
            // An unchanged offset adds no undo step. The first case goes from 0 to 10000 and adds
            // one; the second types 10000 again and adds none.
            EXPECT_EQ(undoDepth(), depth + (*c.value != before ? 1 : 0));
            continue;
        }
        EXPECT_EQ(errorLine(), wxString(L"\u2717 Use format +00:00:00.000"));
        // Both helpers must exist before Return is pressed, because the message box then waits for
        // an answer.
        katest::DialogWatchdog watchdog;
        katest::MessageBoxAnswerer answerer;
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([&answerer] { return !answerer.texts.empty(); }));
        answerer.Stop();
        EXPECT_EQ(answerer.texts.front(), "Use format +00:00:00.000");
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_EQ(undoDepth(), depth);
        // After the message is dismissed the focus goes back to the refused field, ready for a
        // correction.
        EXPECT_TRUE(katest::waitFor(
            [this] { return wxWindow::FindFocus() == dialog->getTimeOffsetField()->textCtrl; }));
        // The refused input keeps the dialog open, so it is closed here before the next case opens
        // it again.
        dialog->cancel();
    }
}

// With both fields invalid, the title is the one reported in the message box, while the error line
// goes on describing the offset.
TEST_F(TextEditDlgTest, AnEmptyTitleShowsTheNameMessageAndTheOffsetErrorStays) {
    open();
    typeInto(dialog->getTimeOffsetField(), "10");
    dialog->getNameField()->changeValue("");
    katest::DialogWatchdog watchdog;
    katest::MessageBoxAnswerer answerer;
    dialog->validateAndOk();
    ASSERT_FALSE(answerer.texts.empty());
    EXPECT_EQ(answerer.texts.front(), "Please enter a name.");
    EXPECT_EQ(errorLine(), wxString(L"\u2717 Use format +00:00:00.000"));
    edtest::saveShot(dialog, "text_edit_dialog_error_line");
    dialog->cancel();
}

// The order matters to the user: the first undo takes back the offset alone, and the second
// restores the title.
TEST_F(TextEditDlgTest, TitleAndOffsetAreTwoStepsTitleFirst) {
    open();
    const std::size_t depth = undoDepth();
    typeInto(dialog->getNameField(), "Renamed");
    typeInto(dialog->getTimeOffsetField(), "+00:00:05");
    dialog->validateAndOk();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(undoDepth(), depth + 2);
    EXPECT_EQ(text->getName(), u"Renamed");
    EXPECT_EQ(text->getTimeOffset(), 5000);
    undo();
    EXPECT_EQ(text->getTimeOffset(), 0) << "the offset was the later step";
    EXPECT_EQ(text->getName(), u"Renamed");
    undo();
    EXPECT_EQ(text->getName(), u"Interview");
}

TEST_F(TextEditDlgTest, ChangesElsewhereReachOnlyTheEditedTextsFields) {
    open();
    // Typed without a fraction on purpose: a refresh writes offsets in the full form, such as
    // "+00:00:02.000", so any unwanted refresh would show in the field.
    typeInto(dialog->getTimeOffsetField(), "+00:00:07");
    // Another document's title, offset and media changes leave the typed input alone.
    Command::execute(DocumentCommand::createSetTitleCommand(other, u"Other 2"));
    Command::execute(DocumentCommand::createSetTimeOffsetCommand(other, 3000));
    Command::execute(DocumentCommand::createSetMediaCommand(other, u"/media/other.mp3"));
    EXPECT_EQ(dialog->getTimeOffsetField()->GetValue(), "+00:00:07");
    EXPECT_EQ(dialog->getNameField()->GetValue(), "Interview");
    EXPECT_EQ(dialog->getMediaString(), "");
    // The edited text's own changes refresh its fields.
    Command::execute(DocumentCommand::createSetTitleCommand(text, u"Changed"));
    Command::execute(DocumentCommand::createSetTimeOffsetCommand(text, 2000));
    Command::execute(DocumentCommand::createSetMediaCommand(text, u"/media/interview.mp3"));
    EXPECT_EQ(dialog->getNameField()->GetValue(), "Changed");
    EXPECT_EQ(dialog->getTimeOffsetField()->GetValue(), "+00:00:02.000");
    EXPECT_EQ(dialog->getMediaLabel()->getLabelText(), "interview.mp3");
    // Another text's and a memo's deletion leave the dialog open.
    Command::execute(DocumentCommand::createNewMemoCommand(other, u"memo", {0}));
    const std::shared_ptr<Document> memo = other->getMemos().front();
    // The memo belongs to the other text, so it is deleted first, while its parent still exists.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(memo));
    Command::execute(DocumentCommand::createDeleteDocumentCommand(other));
    katest::processEvents();
    EXPECT_TRUE(dialog->IsShown());
    // The edited text's deletion cancels and clears.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    // The dialog is hidden, not destroyed, which is why its state and fields can still be read
    // below.
    ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_EQ(dialog->getText(), nullptr);
    EXPECT_EQ(dialog->getTimeOffsetField()->GetValue(), TextEditDlg::ZERO_OFFSET);
}

TEST_F(TextEditDlgTest, TheMediaRowShowsTheFileNameAndRemovesInOneStep) {
    // The label must cut the name at either kind of separator: both "/home/a/interview.mp3" and
    // "C:\Media\interview.mp3" show as "interview.mp3". The tooltip keeps the full path.
    for (const char16_t* path : {u"/home/a/interview.mp3", u"C:\\Media\\interview.mp3"}) {
        SCOPED_TRACE(Converter::kastr2str(path));
        Command::execute(DocumentCommand::createSetMediaCommand(text, path));
        open();
        EXPECT_EQ(dialog->getMediaLabel()->getLabelText(), "interview.mp3");
        EXPECT_EQ(dialog->getMediaLabel()->GetToolTipText(), Converter::kastr2wxstr(path));
        EXPECT_TRUE(dialog->getRemoveMediaButton()->IsShown());
        // Read after the media was set, so that only the removal is counted.
        const std::size_t depth = undoDepth();
        katest::clickAt(sim, katest::centreOf(dialog->getRemoveMediaButton()));
        ASSERT_TRUE(katest::waitFor([this] { return text->getMediaFile().empty(); }));
        EXPECT_EQ(undoDepth(), depth + 1);
        EXPECT_FALSE(dialog->getRemoveMediaButton()->IsShown());
        // Escape cancels the dialog, yet the removal was already executed as a command of its own
        // and is not rolled back.
        sim.Char(WXK_ESCAPE);
        ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
        EXPECT_TRUE(text->getMediaFile().empty()) << "the removal stays after a cancel";
    }
}

/// Presses the message box's button of the id as soon as a box shows (checking every 10 ms).
class BoxButtonPresser : public wxTimer {
public:
    // The timer starts with the object, so create it before the action that raises the box. The
    // simulator is held by reference and must outlive the presser.
    BoxButtonPresser(wxUIActionSimulator& sim, int id) : sim(sim), id(id) { Start(10); }
    void Notify() override {
        MessageDlg* box = katest::shownMessageBox();
        // The box can exist before it is visible, and a real pointer click would then miss it; the
        // next tick tries again.
        if (!box || !box->IsShownOnScreen())
            return;
        for (wxWindow* button : box->getButtons())
            if (button->GetId() == id) {
                // The timer is stopped and the flag set before the click, so no further tick
                // presses a second time. If no button has the id, the polling simply goes on.
                Stop();
                pressed = true;
                katest::clickAt(sim, katest::centreOf(button));
                return;
            }
    }
    wxUIActionSimulator& sim;
    int id;
    bool pressed = false;
};

// Adds a temporary folder with real files, since assigning media also searches the chosen file's
// folder for matches to other texts.
class TextEditMediaTest : public TextEditDlgTest {
protected:
    void SetUp() override {
        TextEditDlgTest::SetUp();
        // The counter gives each test of this process its own folder. It starts over with every
        // run, so leftovers under the same name are removed first.
        folder = std::filesystem::temp_directory_path() / ("text-media-" + std::to_string(++runs));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Lives only until the end of SetUp(); the tests use the copies made from it, which lie
        // directly in the folder.
        katest::TestMedia media(folder / "made");
        // The chosen file, and one of the same folder that matches the other text's title.
        chosen = folder / "Interview take.wav";
        std::filesystem::copy_file(media.sineWav(), chosen);
        std::filesystem::copy_file(media.sineWav(), folder / "Other.wav");
    }
    void TearDown() override {
        // The installed choosers capture local variables of the test by reference, so they must
        // not stay installed once the test body has ended.
        Files::installMediaChooser({});
        TextEditDlgTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    // Static because GoogleTest builds a new fixture object for every test.
    static inline int runs = 0;
    std::filesystem::path folder;
    std::filesystem::path chosen;
};

TEST_F(TextEditMediaTest, AChosenFileIsOneStepAtOnceAndStaysAfterACancel) {
    open();
    const wxString path = wxString::FromUTF8(chosen.string());
    // The chooser answers with the file made at test time (what the toolkit's file dialog
    // returns); the button is pressed with the real pointer.
    wxString startedAt = "-";
    Files::installMediaChooser([&](wxWindow*, const wxString& start) {
        startedAt = start;
        return path;
    });
    katest::DialogWatchdog watchdog;
    // The other text's match in the same folder is offered; the box is answered "Skip".
    BoxButtonPresser skip(sim, MessageDlg::ID_NO);
    katest::clickAt(sim, katest::centreOf(dialog->getChangeMediaButton()));
    ASSERT_TRUE(katest::waitFor([this, &path] {
        return Converter::kastr2wxstr(text->getMediaFile()) == path;
    })) << Converter::kastr2str(text->getMediaFile());
    EXPECT_EQ(startedAt, "") << "no media yet: the chooser starts at its default";

    EXPECT_TRUE(skip.pressed) << "the question was asked";
    EXPECT_TRUE(other->getMediaFile().empty()) << "answered Skip";
    EXPECT_EQ(dialog->getMediaLabel()->getLabelText(), "Interview take.wav");
    EXPECT_EQ(dialog->getMediaLabel()->GetToolTipText(), path);
    EXPECT_TRUE(dialog->getRemoveMediaButton()->IsShown());
    // The question has to be gone before the dialog beneath it is cancelled.
    ASSERT_TRUE(katest::waitFor([] { return !katest::shownMessageBox(); }));
    dialog->cancel();
    EXPECT_EQ(Converter::kastr2wxstr(text->getMediaFile()), path) << "kept after a cancel";
    undo();
    EXPECT_TRUE(text->getMediaFile().empty()) << "one undo step";
    EXPECT_FALSE(watchdog.fired);
}

// The toolkit's own file dialog, answered by typed keys: the typed path is the text's media in
// one undo step at once; Escape in the dialog changes nothing.
TEST_F(TextEditMediaTest, TheFileDialogDrivenByKeysAssignsTheTypedPath) {
    open();
    const std::size_t depth = undoDepth();

    const std::string title = uiText("LOAD_MEDIA_FILE").utf8_string();
    {
        // An empty path makes the driver leave the file dialog with Escape. The enclosing block
        // ends this driver before the second one looks for a window with the same title.
        katest::OpenDialogDriver driver(title, wxString());
        katest::clickAt(sim, katest::centreOf(dialog->getChangeMediaButton()));
        ASSERT_TRUE(katest::waitFor([&driver] { return driver.typed; }));
        // Waits until no window with the file dialog's title is left, so the checks below see the
        // state after it closed.
        ASSERT_TRUE(katest::waitFor([&title] { return !katest::windowCentre(title); }));
        katest::processEvents();
    }
    EXPECT_TRUE(text->getMediaFile().empty()) << "Escape chose nothing";
    EXPECT_EQ(undoDepth(), depth);
    EXPECT_TRUE(dialog->IsShown());

    const wxString path = wxString::FromUTF8(chosen.string());
    katest::DialogWatchdog watchdog;
    // The other text's match in the same folder is offered; the box is answered "Skip".
    BoxButtonPresser skip(sim, MessageDlg::ID_NO);
    {
        katest::OpenDialogDriver driver(title, path);
        katest::clickAt(sim, katest::centreOf(dialog->getChangeMediaButton()));
        ASSERT_TRUE(katest::waitFor([this, &path] {
            return Converter::kastr2wxstr(text->getMediaFile()) == path;
        })) << Converter::kastr2str(text->getMediaFile());
        EXPECT_TRUE(driver.typed);
    }
    ASSERT_TRUE(katest::waitFor([&skip] { return skip.pressed; })) << "the question was asked";
    ASSERT_TRUE(katest::waitFor([] { return !katest::shownMessageBox(); }));
    EXPECT_TRUE(other->getMediaFile().empty()) << "answered Skip";
    EXPECT_EQ(dialog->getMediaLabel()->getLabelText(), "Interview take.wav");
    EXPECT_EQ(dialog->getMediaLabel()->GetToolTipText(), path);
    dialog->cancel();
    EXPECT_EQ(Converter::kastr2wxstr(text->getMediaFile()), path) << "kept after a cancel";
    // One undo takes the whole assignment back (the stack lists a chain's parts as steps of
    // their own, so its length is compared only after the undo).
    undo();
    EXPECT_TRUE(text->getMediaFile().empty()) << "one undo step";
    EXPECT_EQ(undoDepth(), depth);
    EXPECT_FALSE(watchdog.fired);
}

TEST_F(TextEditMediaTest, ACancelledChooserChangesNothing) {
    Command::execute(DocumentCommand::createSetMediaCommand(text, u"/media/old.mp3"));
    open();
    const std::size_t depth = undoDepth();
    // A cancelled choice leaves nothing visible to wait for, so this flag shows that the click
    // really reached the chooser.
    bool asked = false;
    wxString startedAt;
    Files::installMediaChooser([&](wxWindow*, const wxString& start) {
        asked = true;
        startedAt = start;
        return wxString();
    });
    katest::clickAt(sim, katest::centreOf(dialog->getChangeMediaButton()));
    ASSERT_TRUE(katest::waitFor([&asked] { return asked; }));
    // Lets whatever follows the chooser's empty answer run before the unchanged state is checked.
    katest::processEvents();
    EXPECT_EQ(startedAt, "/media/old.mp3") << "starts from the current media path";
    EXPECT_EQ(text->getMediaFile(), u"/media/old.mp3");
    EXPECT_EQ(dialog->getMediaString(), "/media/old.mp3");
    EXPECT_EQ(dialog->getMediaLabel()->getLabelText(), "old.mp3");
    EXPECT_EQ(undoDepth(), depth);
    EXPECT_TRUE(dialog->IsShown());
}

TEST_F(TextEditMediaTest, AFolderIsRefusedWithAMessageAndABadNameIsTakenAsConverted) {
    open();
    const std::size_t depth = undoDepth();
    // A chooser that hands back a folder (the toolkit's never does for an open dialog).
    const wxString folderPath = wxString::FromUTF8(folder.string());
    Files::installMediaChooser([&](wxWindow*, const wxString&) { return folderPath; });
    katest::DialogWatchdog watchdog;
    katest::MessageBoxAnswerer answerer;
    katest::clickAt(sim, katest::centreOf(dialog->getChangeMediaButton()));
    ASSERT_TRUE(katest::waitFor([&answerer] { return !answerer.texts.empty(); }));
    const wxString message = answerer.texts.front();
    EXPECT_TRUE(message.Contains("is a folder")) << message;
    EXPECT_TRUE(text->getMediaFile().empty());
    EXPECT_EQ(undoDepth(), depth);
    EXPECT_EQ(dialog->getMediaString(), "");
    // A file name that is not valid UTF-8, as the toolkit converts it for the program.
    const std::string bytes = folder.string() + "/bad\xff\xfename.wav";
    const wxString converted(bytes.c_str(), *wxConvFileName);
    bool asked = false;
    Files::installMediaChooser([&](wxWindow*, const wxString&) {
        asked = true;
        return converted;
    });
    katest::clickAt(sim, katest::centreOf(dialog->getChangeMediaButton()));
    ASSERT_TRUE(katest::waitFor([&asked] { return asked; }));
    katest::processEvents();
    // Whether the conversion yields a string depends on the file name converter in use, so both
    // outcomes are accepted: an empty result counts as no choice, any other is assigned unchanged
    // in one undo step.
    if (converted.empty()) {
        EXPECT_TRUE(text->getMediaFile().empty()) << "nothing for a name that does not convert";
        EXPECT_EQ(undoDepth(), depth);
    } else {
        EXPECT_EQ(Converter::kastr2wxstr(text->getMediaFile()), converted);
        undo();
        EXPECT_TRUE(text->getMediaFile().empty()) << "one undo step";
    }
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(watchdog.fired);
}

TEST_F(TextEditDlgTest, TheMediaRowIsAsHighAsTheChangeButtonAtEveryDensity) {
    Command::execute(DocumentCommand::createSetMediaCommand(text, u"/media/interview.mp3"));
    for (double density : {1.0, 2.0}) {
        SCOPED_TRACE(density);
        dialog->Destroy();
        // Takes the place of the fixture's dialog, so open() shows this one and TearDown()
        // destroys the last of them.
        dialog = new ScaledTextEditDlg(main, density);
        open();
        // The best height is the yardstick for both the row and the button, so neither may be
        // stretched or squeezed at either density.
        const int button = dialog->getChangeMediaButton()->GetBestSize().y;
        EXPECT_EQ(dialog->getMediaRow()->GetSize().y, button);
        EXPECT_EQ(button, dialog->getChangeMediaButton()->GetSize().y);
        EXPECT_EQ(dialog->getMediaLabel()->getLabelText(), "interview.mp3");
        dialog->cancel();
    }
}

// Filling the shown dialog gives the title field the focus, caret at the start and nothing
// selected, whether the focus was elsewhere or already there.
TEST_F(TextEditDlgTest, FillingTheShownDialogFocusesTheTitleAtItsStart) {
    open();
    wxTextCtrl* title = dialog->getNameField()->textCtrl;
    focus(dialog->getTimeOffsetField()->textCtrl);
    // The order covers both cases: for the other text the focus comes from the offset field, and
    // for the second one the title already has it.
    for (const auto& shown : {other, text}) {
        SCOPED_TRACE(Converter::kastr2str(shown->getName()));
        dialog->setText(shown);
        ASSERT_TRUE(katest::waitFor([title] { return wxWindow::FindFocus() == title; }));
        // In the second round the wait can succeed at once, so pending events are handled before
        // selection and caret are checked.
        katest::processEvents();
        EXPECT_EQ(title->GetValue(), Converter::kastr2wxstr(shown->getName()));
        EXPECT_EQ(title->GetStringSelection(), "");
        EXPECT_EQ(title->GetInsertionPoint(), 0);
    }
}

// Uses the dialog the manager makes for itself; the fixture's own dialog stays hidden.
TEST_F(TextEditDlgTest, TheTextManagerOpensItBesideItsHeadButton) {
    TextManager* manager = TextManager::create(main, wxID_ANY);
    manager->SetSize(main->GetClientSize());
    katest::processEvents();
    manager->showTextEditDlg(text, wxPoint(-1, -1));
    auto* shown = dynamic_cast<TextEditDlg*>(manager->getEditDlg());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(katest::showAndWait(shown));
    EXPECT_EQ(shown->getNameField()->GetValue(), "Interview");
    const wxRect head = manager->getHeadButton()->GetScreenRect();
    const wxRect field = shown->getNameField()->GetScreenRect();
    // Compares the vertical centres. Halving whole pixels rounds down, so a difference of one is
    // allowed: a field at y 100 with height 25 gives 112, a button at y 98 with height 30 gives
    // 113.
    EXPECT_NEAR(field.y + field.height / 2, head.y + head.height / 2, 1);
    // The manager was made by this test, so it is removed here, before TearDown() takes down the
    // fixture.
    manager->Destroy();
    katest::processEvents();
}

} // namespace
