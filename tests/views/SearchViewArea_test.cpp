// The search view: built as the view panel makes it, in a real frame under a virtual display,
// with a project made by commands; drags with the real pointer; the view shown through the
// view selector and its switching controller.
#include "views/SearchViewArea.h"

#include "ViewTestSupport.h"
#include "common/editor_pixels.h"
#include "common/focused_window.h"
#include "common/pointer_input.h"
#include "common/program_environment.h"
#include "common/screenshot.h"

#include "analysis/SearchFilterData.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "controllers/SearchFilterEditorController.h"
#include "controls/KaButton.h"
#include "controls/KaGroupedButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "controls/KaTextCtrl.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editor/ToolBarEditorController.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "filters/SearchFilter.h"
#include "gui/GuiSizes.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

/// The search view alone in a 1400 x 1000 frame, on a project made with commands.
class SearchViewAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        katest::setUpProgramEnvironment();
        PPISupport::setDensitySource([](const wxWindow*) { return 1.0; });
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        frame = new wxFrame(nullptr, wxID_ANY, "search", wxPoint(0, 0), wxSize(1400, 1000));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        view = SearchViewArea::create(frame);
        frame->GetSizer()->Add(view, 1, wxEXPAND);
        frame->Layout();
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        katest::processEvents();
        PPISupport::setDensitySource({});
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<Text> textWith(const kastr& title, const kastr& content) {
        Command::execute(DocumentCommand::createNewTextCommand(
            title, content, Document::computeParaStarts(content), nullptr, project));
        return DocumentRegistry::getText(project, title);
    }
    void activate(bool on) {
        view->setActive(on);
        frame->Layout();
        katest::processEvents();
    }
    void search(const wxString& term) {
        view->getFilter()->getInputCtrl()->textCtrl->SetValue(term);
        view->getFilter()->startSearch();
        katest::processEvents();
    }
    int filterHeight() const { return view->getFilter()->GetSize().y; }
    int editorHeight() const { return view->getEditor()->GetSize().y; }
    /// Presses at the point, moves by dy in steps of 10 and releases, all with the real pointer.
    void drag(wxPoint start, int dy) {
        sim.MouseMove(start);
        ASSERT_TRUE(katest::waitFor([start] { return wxGetMousePosition() == start; }));
        katest::processEvents();
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
        const int step = dy < 0 ? -10 : 10;
        for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step) {
            const wxPoint to = start + wxPoint(0, moved);
            sim.MouseMove(to);
            ASSERT_TRUE(katest::waitFor([to] { return wxGetMousePosition() == to; }));
            katest::processEvents();
        }
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
    }
    /// A point just inside the filter's bottom edge, and just inside the editor's top edge.
    wxPoint filterEdge() const {
        return view->getFilter()->GetScreenRect().GetBottomLeft() + wxPoint(400, -3);
    }
    wxPoint editorEdge() const { return view->getEditor()->GetScreenPosition() + wxPoint(400, 3); }
    /// The moves that take the pointer from the filter's edge near the frame's top and bottom.
    int toTop() const { return -((filterEdge().y - frame->GetScreenPosition().y - 20) / 10 * 10); }
    int toBottom() const {
        return (frame->GetScreenRect().GetBottom() - 20 - filterEdge().y) / 10 * 10;
    }
    int filterMinimum(double factor) const {
        return static_cast<int>(
            std::lround(view->getFilter()->getMinSizeBase().get(ElementStyle::normal) * factor));
    }

    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    SearchViewArea* view = nullptr;
    katest::EnglishTexts texts;
    wxUIActionSimulator sim;
};

TEST_F(SearchViewAreaTest, AfterCreateTheViewWaitsInactiveAndEmpty) {
    EXPECT_EQ(view->GetId(), 358);
    EXPECT_EQ(view->getData().title, "Search");
    EXPECT_EQ(view->getEditor()->GetId(), 359);
    EXPECT_EQ(view->getMediaPlayer()->GetParent(), view);
    EXPECT_FALSE(view->getSplitter()->isEnabled());
    EXPECT_EQ(view->getSplitter()->getContainerId(), 357);
    EXPECT_FALSE(view->getFilter()->isActive());
    EXPECT_TRUE(view->getEditor()->getData().empty());
    EXPECT_EQ(view->getForcedFocusWindow(), view->getFilter()->getInputCtrl());
    EXPECT_TRUE(ToolBarEditorController::getInstance().isRegistered(view->getEditor()));
    EXPECT_EQ(katest::assertCount(), 0);
}

// Activation: filter, editor and splitter follow; only activation touches the player. Reset
// empties editor and filter and leaves the player's media.
TEST_F(SearchViewAreaTest, ActivationAndReset) {
    const auto text = textWith(u"T1", u"find me here and find me there");
    activate(true);
    EXPECT_TRUE(view->getFilter()->isActive());
    EXPECT_TRUE(view->getEditor()->isActive());
    EXPECT_TRUE(view->getSplitter()->isEnabled());
    EXPECT_TRUE(view->getMediaPlayer()->isActive());
    activate(false);
    EXPECT_FALSE(view->getFilter()->isActive());
    EXPECT_FALSE(view->getEditor()->isActive());
    EXPECT_FALSE(view->getSplitter()->isEnabled());
    EXPECT_TRUE(view->getMediaPlayer()->isActive()) << "deactivation leaves the player";

    activate(true);
    KaMediaPlayerData media;
    media.provider = text;
    view->getMediaPlayer()->setData(media);
    search("find");
    EXPECT_EQ(view->getFilter()->getResultCount(), 2);
    EXPECT_FALSE(view->getEditor()->getData().empty());
    view->reset();
    EXPECT_TRUE(view->getEditor()->getData().empty());
    EXPECT_TRUE(view->getFilter()->getSearchTerm().empty());
    EXPECT_EQ(view->getFilter()->getResultCount(), -1);
    EXPECT_EQ(view->getMediaPlayer()->getData().provider.lock(),
              std::static_pointer_cast<MediaProvider>(text))
        << "the player keeps its media";
    EXPECT_EQ(katest::assertCount(), 0);
}

// The splitter: the filter starts 291 high (251 in the xsmall style); only its own side of the
// border starts a drag, which stops at the filter's minimum and leaves the editor 10; nothing
// while the view is inactive; the minimum follows a scale change.
TEST_F(SearchViewAreaTest, TheSplitterBetweenFilterAndEditor) {
    EXPECT_EQ(SearchViewArea::topDefaultSize().get(ElementStyle::normal), 291);
    EXPECT_EQ(SearchViewArea::topDefaultSize().get(ElementStyle::xsmall), 251);
    ASSERT_TRUE(katest::waitFor([&] { return filterHeight() == 291; })) << filterHeight();
    ASSERT_TRUE(katest::waitUntilDrawn(view->getEditor()));

    drag(filterEdge(), -100);
    EXPECT_EQ(filterHeight(), 291) << "an inactive view does not drag";
    EXPECT_FALSE(view->getSplitter()->isUsed());

    activate(true);
    drag(editorEdge(), -100);
    EXPECT_EQ(filterHeight(), 291) << "the editor's side starts no drag";
    EXPECT_FALSE(view->getSplitter()->isUsed());

    drag(filterEdge(), toTop());
    EXPECT_TRUE(view->getSplitter()->isUsed());
    EXPECT_TRUE(katest::waitFor([&] { return filterHeight() == filterMinimum(1.0); }))
        << filterHeight() << " " << filterMinimum(1.0);

    drag(filterEdge(), toBottom());
    EXPECT_TRUE(katest::waitFor([&] { return editorHeight() == 10; })) << editorHeight();

    // A larger scale raises the minimum the drag stops at.
    view->scale(1.5, ElementStyle::normal);
    view->getFilter()->scale(1.5, ElementStyle::normal);
    view->getSplitter()->scale(1.5, ElementStyle::normal);
    view->updateSizes();
    frame->Layout();
    katest::processEvents();
    drag(filterEdge(), toTop());
    EXPECT_TRUE(katest::waitFor([&] { return filterHeight() == filterMinimum(1.5); }))
        << filterHeight() << " " << filterMinimum(1.5);
    EXPECT_GT(filterMinimum(1.5), filterMinimum(1.0));
    EXPECT_EQ(katest::assertCount(), 0);
}

TEST_F(SearchViewAreaTest, TheXsmallStyleStartsTheFilterLower) {
    view->getSplitter()->scale(1.0, ElementStyle::xsmall);
    view->getSplitter()->updateSizes();
    frame->Layout();
    EXPECT_TRUE(katest::waitFor([&] { return filterHeight() == 251; })) << filterHeight();
}

// The export record carries the field's term, never searched or not, the filter's codes and
// texts, and no memos.
TEST_F(SearchViewAreaTest, TheExportRecordReadsTheField) {
    const auto text = textWith(u"T1", u"one two");
    Command::execute(CodeCommand::createNewCodeCommand(u"C", project->getRootCode(), -1));
    const auto code = CodeRegistry::getRecent();
    SearchFilter* filter = view->getFilter();
    std::vector<std::weak_ptr<Text>> texts{text};
    filter->setTextFilterData(TextFilterData(texts.begin(), texts.end()));
    std::vector<std::weak_ptr<Code>> codes{code};
    filter->setCodeFilterData(CodeFilterData(codes.begin(), codes.end()));
    filter->getInputCtrl()->textCtrl->SetValue("never searched");
    const auto record = view->getRTFExportData();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->viewId, 358);
    EXPECT_EQ(record->editor, view->getEditor());
    EXPECT_EQ(record->string, "never searched");
    EXPECT_TRUE(record->memos.empty());
    ASSERT_EQ(record->texts.size(), 1u);
    EXPECT_EQ(record->texts.front().lock(), text);
    ASSERT_EQ(record->codes.size(), 1u);
    EXPECT_EQ(record->codes.front().lock(), code);
    filter->getInputCtrl()->textCtrl->SetValue("");
    EXPECT_TRUE(view->getRTFExportData()->string.empty());
}

// The results on screen, in WORD_COUNT mode, to the artifact folder.
TEST_F(SearchViewAreaTest, ScreenshotOfWordCountResults) {
    textWith(u"Interview A",
             u"We met at the station and walked to the harbour. The harbour was full of boats "
             u"and the harbour master waved.\u2029Later the harbour lights came on.");
    textWith(u"Interview B", u"Nobody in the village had seen the harbour since the storm.");
    activate(true);
    search("harbour");
    EXPECT_EQ(view->getFilter()->getResultCount(), 5);
    EXPECT_GT(view->getFilter()->getPassageCount(), 0);
    EXPECT_TRUE(view->getFilter()->getAutoCodeButton()->IsShown());
    ASSERT_TRUE(katest::waitUntilDrawn(view->getEditor()));
    katest::saveScreenshot(frame, "search-view-word-count");
    EXPECT_EQ(katest::assertCount(), 0);
}

// The result editor shows what it holds after each new search and each result display (chosen
// with the real pointer, then searched): the hits alone, with words around them and as their
// paragraphs; after
// each step the editor holds the hits in that display and, once the event loop has gone idle,
// the display shows of it what a forced whole repaint shows.
TEST_F(SearchViewAreaTest, TheResultEditorShowsWhatItHoldsAfterEverySearchAndDisplay) {
    textWith(
        u"Interview A",
        u"We met at the station and walked to the harbour. The harbour was full of boats "
        u"and the harbour master waved.\u2029Later the harbour lights came on at the station.");
    textWith(u"Interview B", u"Nobody in the village had seen the harbour since the storm.");
    activate(true);
    SearchFilter* filter = view->getFilter();
    Editor* editor = view->getEditor();
    const auto blockLengths = [editor] {
        std::vector<int> lengths;
        for (const DocRange& block : editor->getData())
            lengths.push_back(block.getLength());
        return lengths;
    };
    const auto clickButton = [&](KaButton* button) {
        ASSERT_TRUE(katest::waitUntilDrawn(button));
        katest::clickAt(sim, katest::centreOf(button));
        ASSERT_TRUE(katest::waitFor([button] { return button->isSelected(); }));
    };
    const struct {
        const char* name;
        std::function<void()> act;
        /// Whether the blocks' lengths are those of the step's display.
        std::function<bool(const std::vector<int>&)> shows;
    } steps[] = {
        {"search-harbour-words-around", [&] { search("harbour"); },
         [](const std::vector<int>& lengths) {
             return lengths.size() >= 2 &&
                    std::all_of(lengths.begin(), lengths.end(), [](int n) { return n > 7; });
         }},
        {"search-hits-alone",
         [&] {
             clickButton(filter->getWordButton());
             search("harbour");
         },
         [](const std::vector<int>& lengths) {
             return lengths.size() == 5 &&
                    std::all_of(lengths.begin(), lengths.end(), [](int n) { return n == 7; });
         }},
        {"search-station-alone", [&] { search("station"); },
         [](const std::vector<int>& lengths) {
             return lengths.size() == 2 &&
                    std::all_of(lengths.begin(), lengths.end(), [](int n) { return n == 7; });
         }},
        {"search-station-paragraphs",
         [&] {
             clickButton(filter->getParagraphButton());
             search("station");
         },
         [](const std::vector<int>& lengths) {
             return !lengths.empty() &&
                    std::all_of(lengths.begin(), lengths.end(), [](int n) { return n > 40; });
         }},
        {"search-harbour-paragraphs", [&] { search("harbour"); },
         [](const std::vector<int>& lengths) {
             return lengths.size() >= 2 &&
                    std::all_of(lengths.begin(), lengths.end(), [](int n) { return n > 40; });
         }},
        {"search-harbour-words-around-again",
         [&] {
             clickButton(filter->getWordCountButton());
             search("harbour");
         },
         [](const std::vector<int>& lengths) {
             return lengths.size() >= 2 &&
                    std::all_of(lengths.begin(), lengths.end(), [](int n) { return n > 7; });
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ASSERT_TRUE(katest::waitFor([&] { return step.shows(blockLengths()); }))
            << testing::PrintToString(blockLengths());
        EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, step.name));
    }
    EXPECT_EQ(katest::assertCount(), 0);
}

// The view goes first: preferences, the memo switch and a search filter's signals reach
// nothing of it.
TEST_F(SearchViewAreaTest, NothingOfTheViewIsCalledAfterItWent) {
    textWith(u"T1", u"find me");
    activate(true);
    search("find");
    SearchFilter standalone(frame);
    view->Destroy();
    view = nullptr;
    katest::processEvents();
    mainPrefs->ChangePref(PREFID_TEXT_AS_MONO, "1");
    mainPrefs->ChangePref(PREFID_VISIBLE_CODINGS_IN_EDITOR, "0");
    ToolBarEditorController::getInstance().updateMemosInComponents(false);
    ToolBarEditorController::getInstance().updateMemosInComponents(true);
    standalone.getInputCtrl()->textCtrl->SetValue("find");
    standalone.startSearch();
    standalone.resetSearch();
    mainPrefs->ChangePref(PREFID_TEXT_AS_MONO, "0");
    mainPrefs->ChangePref(PREFID_VISIBLE_CODINGS_IN_EDITOR, "1");
    EXPECT_EQ(standalone.getResultCount(), -1);
    EXPECT_EQ(katest::assertCount(), 0);
}

/// The search view among test views behind a real view selector and its switching controller.
class SearchViewSwitchTest : public katest::ViewFrameFixture {
protected:
    void SetUp() override {
        katest::setUpProgramEnvironment();
        frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(40, 40), wxSize(1200, 900));
        selector = new ViewSelector(frame, ViewSelector::WINDOW_ID);
        std::vector<ViewFactory> factories = katest::testFactories({katest::TEXT}, &log);
        factories.push_back({katest::SEARCH, [](wxWindow* parent) -> View* {
                                 return SearchViewArea::create(parent);
                             }});
        area = ViewPanelArea::create(frame, factories);
        katest::stackSelectorAboveArea(frame, selector, area);
        switching = katest::connectSwitching(selector, area, HotkeyManager::getInstance());
        katest::showTabs(selector, area, {katest::TEXT}, {katest::SEARCH});
    }
    void TearDown() override {
        switching.reset();
        ViewFrameFixture::TearDown();
    }
    SearchViewArea* searchView() const {
        return static_cast<SearchViewArea*>(area->getView(katest::SEARCH));
    }
    std::unique_ptr<ViewSelectorViewAreaController> switching;
};

// Showing the view puts the focus into the search field, also when another window of the view
// had it when the view was left.
TEST_F(SearchViewSwitchTest, ShowingTheViewFocusesTheSearchField) {
    ASSERT_NO_FATAL_FAILURE(takeKeyboard());
    wxWindow* field = searchView()->getFilter()->getInputCtrl()->textCtrl;
    selector->setSelectedView(katest::SEARCH);
    ASSERT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field; }));
    focus(searchView()->getEditor());
    selector->setSelectedView(katest::TEXT);
    ASSERT_TRUE(
        katest::waitFor([this] { return wxWindow::FindFocus() == view(katest::TEXT)->field; }));
    selector->setSelectedView(katest::SEARCH);
    EXPECT_TRUE(katest::waitFor([field] { return wxWindow::FindFocus() == field; }))
        << "the field, not the editor focused when the view was left";
    EXPECT_EQ(katest::assertCount(), 0);
}

} // namespace
