#include "EditDialogTestSupport.h"

#include "common/dialog_watchdog.h"
#include "common/message_box.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Text.h"
#include "editdialogs/TextEditDlg.h"
#include "managers/TextManager.h"
#include "utils/Converter.h"

#include <optional>
#include <string>

namespace {

class TextEditDlgTest : public edtest::EditDialogFixture {
protected:
    void SetUp() override {
        edtest::EditDialogFixture::SetUp();
        text = makeText(u"Interview");
        other = makeText(u"Other");
        dialog = new TextEditDlg(main);
    }
    void TearDown() override {
        dialog->Destroy();
        katest::processEvents();
        edtest::EditDialogFixture::TearDown();
    }
    std::shared_ptr<Text> makeText(const kastr& title) {
        Command::execute(DocumentCommand::createNewTextCommand(title, project));
        return DocumentRegistry::getText(project, title);
    }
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
    wxString errorLine() const { return dialog->getErrorLine()->getLabelText(); }

    std::shared_ptr<Text> text;
    std::shared_ptr<Text> other;
    TextEditDlg* dialog = nullptr;
};

TEST_F(TextEditDlgTest, TimeOffsetsTypedIntoTheField) {
    struct Case {
        const char* typed;
        std::optional<int32_t> value;
    };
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
        const int32_t before = text->getTimeOffset();
        const std::size_t depth = undoDepth();
        typeInto(dialog->getTimeOffsetField(), c.typed);
        if (c.value) {
            EXPECT_EQ(errorLine(), " ");
            sim.Char(WXK_RETURN);
            ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
            EXPECT_EQ(text->getTimeOffset(), *c.value);
            EXPECT_EQ(undoDepth(), depth + (*c.value != before ? 1 : 0));
            continue;
        }
        EXPECT_EQ(errorLine(), wxString(L"\u2717 Use format +00:00:00.000"));
        katest::DialogWatchdog watchdog;
        katest::MessageBoxAnswerer answerer;
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([&answerer] { return !answerer.texts.empty(); }));
        answerer.Stop();
        EXPECT_EQ(answerer.texts.front(), "Use format +00:00:00.000");
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_EQ(undoDepth(), depth);
        EXPECT_TRUE(katest::waitFor(
            [this] { return wxWindow::FindFocus() == dialog->getTimeOffsetField()->textCtrl; }));
        dialog->cancel();
    }
}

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
    Command::execute(DocumentCommand::createDeleteDocumentCommand(memo));
    Command::execute(DocumentCommand::createDeleteDocumentCommand(other));
    katest::processEvents();
    EXPECT_TRUE(dialog->IsShown());
    // The edited text's deletion cancels and clears.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
    EXPECT_TRUE(dialog->isCancelled());
    EXPECT_EQ(dialog->getText(), nullptr);
    EXPECT_EQ(dialog->getTimeOffsetField()->GetValue(), TextEditDlg::ZERO_OFFSET);
}

TEST_F(TextEditDlgTest, TheMediaRowShowsTheFileNameAndRemovesInOneStep) {
    for (const char16_t* path : {u"/home/a/interview.mp3", u"C:\\Media\\interview.mp3"}) {
        SCOPED_TRACE(Converter::kastr2str(path));
        Command::execute(DocumentCommand::createSetMediaCommand(text, path));
        open();
        EXPECT_EQ(dialog->getMediaLabel()->getLabelText(), "interview.mp3");
        EXPECT_EQ(dialog->getMediaLabel()->GetToolTipText(), Converter::kastr2wxstr(path));
        EXPECT_TRUE(dialog->getRemoveMediaButton()->IsShown());
        const std::size_t depth = undoDepth();
        katest::clickAt(sim, katest::centreOf(dialog->getRemoveMediaButton()));
        ASSERT_TRUE(katest::waitFor([this] { return text->getMediaFile().empty(); }));
        EXPECT_EQ(undoDepth(), depth + 1);
        EXPECT_FALSE(dialog->getRemoveMediaButton()->IsShown());
        sim.Char(WXK_ESCAPE);
        ASSERT_TRUE(katest::waitFor([this] { return !dialog->IsShown(); }));
        EXPECT_TRUE(text->getMediaFile().empty()) << "the removal stays after a cancel";
    }
}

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
    EXPECT_NEAR(field.y + field.height / 2, head.y + head.height / 2, 1);
    manager->Destroy();
    katest::processEvents();
}

} // namespace
