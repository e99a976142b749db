// The composed main window on a loaded project: the side panels follow the shown view, and the
// text selected in the text manager is what the text view's editor shows; the controllers the
// window wires join the text view's editor to the code and text managers (a code row clicked
// with the real pointer codes the selection, counted in the saved file with xmllint; a person
// added in the text manager speaks in the selection).

#include "main_frame_fixture.h"

#include "../managers/ManagerTestSupport.h"

#include "commands/DocumentCommand.h"
#include "common/screenshot.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "dialogs/KaManagerDialog.h"
#include "editor/Editor.h"
#include "editor/EditorSyncController.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "entityrows/PaintedCode.h"
#include "filedialogs/Files.h"
#include "mainframe/ToolBar.h"
#include "mainframe/VerticalToolBar.h"
#include "managers/AIDialogManager.h"
#include "managers/CodeManager.h"
#include "managers/TextManager.h"
#include "pgf/KaCanvas.h"
#include "prefs/GlobalSwitch.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>

using namespace apptest;

namespace {

class MainFrameViewsTest : public MainFrameFixture {
protected:
    void SetUp() override {
        useAnalysisMode();
        MainFrameFixture::SetUp();
        frame->SetSize(1400, 900);
        // The fixture's status line stands at the frame's top left, over the text manager.
        status->Hide();
        // The fixture's media files are not there: the player's notice is answered.
        answerer = std::make_unique<BoxAnswerer>(wxID_OK);
        openFixture(folder / "study" / "views.kaproject");
        katest::processEvents();
        view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
        ASSERT_NE(view, nullptr);
        // A second text, made as the user's command makes it.
        const std::shared_ptr<Project> project = Project::getActiveProject();
        Command::execute(DocumentCommand::createNewTextCommand(u"Second text", project));
        katest::processEvents();
        texts = DocumentRegistry::getAllTexts(project);
        ASSERT_GE(texts.size(), 2u);
    }
    TextManager* manager() const { return frame->getTextManager(); }
    /// The document the text view's editor shows, or none.
    Document* shown() const {
        const auto* block = view->getEditor()->getModel().getStartBlock();
        return block ? block->getDocument().get() : nullptr;
    }
    /// Clicks the title of the text's row in the text manager through the real pointer (the
    /// row's hover bar covers its right part in a narrow manager).
    void clickText(const std::shared_ptr<Text>& text) {
        KaCanvas* canvas = manager()->getCanvas();
        const auto scope = mgrtest::scopeOf(canvas, text->getId(), Manager::ROW_SCOPE);
        ASSERT_TRUE(scope) << "no row for the text";
        const wxRect row = scope->getRect();
        mgrtest::ClickCounter counter(canvas);
        wxUIActionSimulator sim;
        katest::clickAt(
            sim, canvas->virtualToScreenPos(row.GetPosition() + wxPoint(12, row.height / 2)));
        ASSERT_TRUE(katest::waitFor([&counter] { return counter.clicks > 0; }));
        ASSERT_TRUE(manager()->isSelected(text.get()));
        katest::processEvents();
    }

    void TearDown() override {
        MainFrameFixture::TearDown();
        answerer.reset();
    }

    std::unique_ptr<BoxAnswerer> answerer;
    TextViewArea* view = nullptr;
    std::vector<std::shared_ptr<Text>> texts;
};

} // namespace

TEST_F(MainFrameViewsTest, TheTextManagerSelectsOneTextThatTheTextViewShows) {
    ASSERT_NE(manager(), nullptr);
    EXPECT_EQ(frame->getViewSelector()->getSelectedViewId(), TEXT_VIEW_ID);
    EXPECT_TRUE(manager()->isInMode(TextManagerMode::SINGLE_SELECTION));
    EXPECT_FALSE(manager()->isInMode(TextManagerMode::MULTI_SELECTION));
    EXPECT_EQ(manager()->getCanvas()->getMaxClickCount(), 1);
    ASSERT_NE(frame->getCodeManager(), nullptr);
    const int codeMode = frame->getCodeManager()->getMode();
    EXPECT_TRUE(codeMode & static_cast<int>(CodeManagerMode::SINGLE_SELECTION));
    EXPECT_FALSE(codeMode & static_cast<int>(CodeManagerMode::MULTI_SELECTION));
    EXPECT_FALSE(codeMode & static_cast<int>(CodeManagerMode::SELECT_ON_CLICK));
    // In the text view the AI dialog manager selects no dialog (a double click still opens
    // one); its defaults select on a click.
    ASSERT_NE(frame->getAIDialogManager(), nullptr);
    EXPECT_TRUE(frame->getAIDialogManager()->isInMode(AIDialogManagerMode::SELECTION_DISABLED));
    EXPECT_EQ(frame->getAIDialogManager()->getCanvas()->getMaxClickCount(), 2);

    // The load selected the first text; the text view shows it.
    const std::shared_ptr<Text> first = texts[0];
    const std::shared_ptr<Text> second = texts[1];
    ASSERT_EQ(manager()->getSelections().size(), 1u);
    EXPECT_EQ(manager()->getSelections()[0].lock(), first);
    ASSERT_TRUE(katest::waitFor([&] { return shown() == first.get(); }));
    // Both tool bars know the text view is shown and offer "Print view" and "Current view…"
    // for the shown text.
    for (const ToolBar* bar :
         {frame->getToolBar(), static_cast<ToolBar*>(frame->getVerticalToolBar())}) {
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getSelectedViewId(), TEXT_VIEW_ID);
        EXPECT_TRUE(bar->getState().exportXHTML);
        EXPECT_TRUE(bar->getState().exportView);
    }

    const int caret = std::min<int>(5, static_cast<int>(first->getContent().size()));
    view->getEditor()->setCaretPosition(caret, first, false);

    clickText(second);
    EXPECT_EQ(manager()->getSelections().size(), 1u) << "one text at a time in the text view";
    ASSERT_TRUE(katest::waitFor([&] { return shown() == second.get(); }));
    katest::saveScreenshot(frame, "main-frame-text-view-second-text");

    clickText(first);
    ASSERT_TRUE(katest::waitFor([&] { return shown() == first.get(); }));
    EXPECT_EQ(manager()->getSelections().size(), 1u);
    ASSERT_TRUE(view->getEditor()->getCaretLocation().has_value());
    EXPECT_EQ(view->getEditor()->getCaretLocation()->position, caret);
    EXPECT_EQ(view->getEditor()->getCaretLocation()->document.get(), first.get());
}

/// Answers every file dialog as a cancelled one without showing it, and counts them.
class CancellingFileDialogs : public wxModalDialogHook {
public:
    CancellingFileDialogs() { Register(); }
    ~CancellingFileDialogs() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        if (!dynamic_cast<wxFileDialog*>(dialog))
            return wxID_NONE;
        ++count;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    int count = 0;
};

TEST_F(MainFrameViewsTest, TextCommandsMakeSelectedTextsWithTheirDialogOrNothingWhenCancelled) {
    TextManager* manager = frame->getTextManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->getEditDlg(), nullptr);
    const std::shared_ptr<Project> project = Project::getActiveProject();
    // The names of the texts made since the load.
    const std::size_t loaded = DocumentRegistry::getAllTexts(project).size();
    auto names = [&project, loaded] {
        std::vector<kastr> result;
        const auto all = DocumentRegistry::getAllTexts(project);
        for (std::size_t i = loaded; i < all.size(); ++i)
            result.push_back(all[i]->getName());
        return result;
    };
    auto selectedName = [manager] {
        const auto selected = manager->getSelections();
        const auto text = selected.size() == 1 ? selected.front().lock() : nullptr;
        return text ? text->getName() : kastr(u"(none)");
    };
    auto command = [](const wxEventType& type, int id, wxWindow* from) {
        wxCommandEvent event(type, id);
        event.SetEventObject(from);
        from->ProcessWindowEvent(event);
    };

    // The menu bar's new text: selected, its edit dialog open.
    command(wxEVT_MENU, MainMenu::ID_NEW_TEXT, frame);
    EXPECT_EQ(names(), (std::vector<kastr>{u"New text"}));
    EXPECT_EQ(selectedName(), u"New text");
    EXPECT_TRUE(katest::waitFor([manager] { return manager->getEditDlg()->IsShown(); }));
    // Another selection in the text manager cancels the open dialog first.
    manager->select(texts[0]);
    EXPECT_FALSE(manager->getEditDlg()->IsShown());

    // The text manager's head menu passes its new text on to the main window.
    command(wxEVT_BUTTON, TextManager::ID_NEW_TEXT, manager);
    EXPECT_EQ(names(), (std::vector<kastr>{u"New text", u"New text_1"}));
    EXPECT_EQ(selectedName(), u"New text_1");
    EXPECT_TRUE(manager->getEditDlg()->IsShown());
    manager->cancelTextEditDlg();

    // A media file chosen for a new text names it; a cancelled chooser makes nothing.
    std::vector<wxString> answers{"", "/home/u/rec/interview.mp3"};
    int asked = 0;
    const Files::MediaChooser previous =
        Files::installMediaChooser([&](wxWindow* parent, const wxString& start) {
            EXPECT_EQ(parent, frame);
            EXPECT_TRUE(start.empty());
            return answers[static_cast<std::size_t>(asked++)];
        });
    command(wxEVT_MENU, MainMenu::ID_LOAD_MEDIA, frame);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(names().size(), 2u);
    // The text view's info card sends the same id as a button event.
    command(wxEVT_BUTTON, MainMenu::ID_LOAD_MEDIA, frame);
    Files::installMediaChooser(previous);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(names(), (std::vector<kastr>{u"New text", u"New text_1", u"interview"}));
    EXPECT_EQ(selectedName(), u"interview");
    EXPECT_EQ(DocumentRegistry::getAllTexts(project).back()->getMediaFile(),
              u"/home/u/rec/interview.mp3");
    EXPECT_TRUE(manager->getEditDlg()->IsShown());
    manager->cancelTextEditDlg();

    // The import's file dialog cancelled: nothing imported, the selection kept.
    CancellingFileDialogs dialogs;
    command(wxEVT_MENU, MainMenu::ID_IMPORT_TEXTS, frame);
    command(wxEVT_BUTTON, MainMenu::ID_IMPORT_TEXTS, frame);
    EXPECT_EQ(dialogs.count, 2);
    EXPECT_EQ(names().size(), 3u);
    EXPECT_EQ(selectedName(), u"interview");
    for (int id : {MainMenu::ID_NEW_TEXT, MainMenu::ID_LOAD_MEDIA, MainMenu::ID_IMPORT_TEXTS})
        EXPECT_TRUE(frame->getMainMenu()->IsEnabled(id)) << id;
}

namespace {

/// The number of text codings in the saved project file, as xmllint counts them; -1 when it
/// cannot.
int savedCodings(const fs::path& file) {
    const katest::CommandResult result = katest::runCommand(
        "xmllint --xpath \"count(/*/*[local-name()='texts']/*[local-name()='text']"
        "/*[local-name()='codings']/*[local-name()='coding'])\" " +
        katest::shellQuote(file.string()));
    if (result.status != 0)
        return -1;
    try {
        return std::stoi(result.output);
    } catch (const std::exception&) {
        return -1;
    }
}

/// The first word of at least three letters in the text, as a range.
Range firstWord(const Text& text) {
    const kastr& content = text.getContent();
    const auto letter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    for (std::size_t i = 0; i < content.size(); ++i) {
        std::size_t end = i;
        while (end < content.size() && letter(content[end]))
            ++end;
        if (end - i >= 3)
            return Range(int(i), int(end - i));
        i = end;
    }
    return Range(-1, 0);
}

} // namespace

TEST_F(MainFrameViewsTest, TheWiredControllersCodeTheSelectionAndGiveItTheAddedPerson) {
    ASSERT_EQ(std::system("xmllint --version >/dev/null 2>&1"), 0) << "xmllint is needed";
    const std::shared_ptr<Project> project = Project::getActiveProject();
    const std::shared_ptr<Text> first = texts[0];
    ASSERT_TRUE(katest::waitFor([&] { return shown() == first.get(); }));
    Editor* editor = view->getEditor();
    editor->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] {
        return EditorSyncController::getInstance().getActiveEditor() == std::optional(editor);
    }));
    const Range word = firstWord(*first);
    ASSERT_GE(word.getStart(), 0);
    const auto select = [&] {
        EditorModel& model = editor->getModel();
        model.clearSelections();
        model.addSelection(first, word);
        model.selectCurrentSelection();
    };

    // A code with a row in the code manager (not the memo codes).
    CodeManager* codeManager = frame->getCodeManager();
    std::shared_ptr<Code> code;
    for (const std::shared_ptr<Code>& candidate : CodeRegistry::getCodes(project))
        if (!dynamic_cast<AllMemoCode*>(candidate.get()) &&
            !dynamic_cast<AllAIMemoCode*>(candidate.get()) &&
            codeManager->rowOf(candidate->getId())) {
            code = candidate;
            break;
        }
    ASSERT_TRUE(code);
    const auto count = [&] { return codeManager->rowOf(code->getId())->getItemCount(); };
    const auto codingsHere = [&] {
        std::size_t n = 0;
        for (const auto& coding : PassageRegistry::getCodings(first.get()))
            if (coding->getCode() == code && coding->getRange().getStart() == word.getStart() &&
                coding->getRange().getLength() == word.getLength())
                ++n;
        return n;
    };
    const fs::path file = folder / "study" / "views.kaproject";
    const int savedBefore = savedCodings(file);
    ASSERT_GE(savedBefore, 0);
    const std::size_t codingsBefore = PassageRegistry::getCodings(first.get()).size();
    const unsigned countBefore = count();

    select();
    ASSERT_TRUE(codeManager->isInMode(CodeManagerMode::CODE_ON_CLICK)) << "the selection waits";
    const auto row = mgrtest::scopeOf(codeManager->getCanvas(), code->getId(), Manager::ROW_SCOPE);
    ASSERT_TRUE(row);
    mgrtest::clickRowName(codeManager->getCanvas(), *row);
    ASSERT_TRUE(katest::waitFor([&] { return codingsHere() == 1; }));
    EXPECT_EQ(PassageRegistry::getCodings(first.get()).size(), codingsBefore + 1);
    EXPECT_TRUE(katest::waitFor([&] { return count() == countBefore + 1; }));
    EXPECT_FALSE(editor->getModel().hasSelections());

    ASSERT_TRUE(frame->saveProject(false));
    ASSERT_TRUE(idle());
    EXPECT_EQ(savedCodings(file), savedBefore + 1);

    CommandRegistry::undo(project);
    katest::processEvents();
    EXPECT_EQ(codingsHere(), 0u);
    EXPECT_EQ(PassageRegistry::getCodings(first.get()).size(), codingsBefore);
    EXPECT_TRUE(katest::waitFor([&] { return count() == countBefore; }));
    ASSERT_TRUE(frame->saveProject(false));
    ASSERT_TRUE(idle());
    EXPECT_EQ(savedCodings(file), savedBefore);

    // A person added in the text manager while the word is selected speaks there at once (in
    // the transcription mode, where persons are assigned).
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    // The mode goes back also when a check below ends the test.
    const std::shared_ptr<void> restoreMode(
        nullptr, [modes, mode = modes->getMode()](void*) { modes->setMode(mode); });
    modes->enabledMode(TRANSCRIPTION);
    modes->setMode(TRANSCRIPTION);
    katest::processEvents();
    TextManager* texts = frame->getTextManager();
    const std::size_t persons = PersonRegistry::getPersons(first.get()).size();
    select();
    texts->newPerson(first);
    const std::shared_ptr<Person> added = PersonRegistry::getRecent(project);
    ASSERT_TRUE(added);
    EXPECT_EQ(PersonRegistry::getPersons(first.get()).size(), persons + 1);
    EXPECT_EQ(PersonRegistry::getPerson(first.get(), word.getStart() + 1), added);
    if (KaManagerDialog* dialog = texts->getPersonEditDlg())
        dialog->close();
}
