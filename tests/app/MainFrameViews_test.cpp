// The composed main window on a loaded project: the side panels follow the shown view, and the
// text selected in the text manager is what the text view's editor shows.

#include "main_frame_fixture.h"

#include "../managers/ManagerTestSupport.h"

#include "commands/DocumentCommand.h"
#include "common/screenshot.h"
#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "dialogs/KaManagerDialog.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "filedialogs/Files.h"
#include "mainframe/ToolBar.h"
#include "mainframe/VerticalToolBar.h"
#include "managers/AIDialogManager.h"
#include "managers/CodeManager.h"
#include "managers/TextManager.h"
#include "pgf/KaCanvas.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"
#include <wx/filedlg.h>
#include <wx/modalhook.h>

using namespace apptest;

namespace {

class MainFrameViewsTest : public MainFrameFixture {
protected:
    void SetUp() override {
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
    EXPECT_FALSE(frame->getMainMenu()->IsEnabled(MainMenu::ID_ABOUT));
    for (int id : {MainMenu::ID_NEW_TEXT, MainMenu::ID_LOAD_MEDIA, MainMenu::ID_IMPORT_TEXTS})
        EXPECT_TRUE(frame->getMainMenu()->IsEnabled(id)) << id;
}
