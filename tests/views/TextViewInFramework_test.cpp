// The text view among other views: selected through the view selector and switched by the
// view-switching controller, as the main window holds it.
#include "views/TextViewArea.h"

#include "controllers/AutoPlayPauseController.h"
#include "controls/KaExtendedLabel.h"
#include "input/HotkeyManager.h"
#include "mediagui/MediaBar.h"
#include "mediagui/WaveformSlider.h"
#include "utils/PrefIds.h"
#include "views/SingleFilterEditorController.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"
#include "views/ViewSelectorViewAreaController.h"

#include "TextViewTestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using TextViewInFrameworkPage = TextViewAreaPages;

namespace {

// Builds a frame with a view selector above a view area that knows the summary view and the text
// view, joined by the switching controller. Tests change views through the selector, so selection,
// activation and showing run through the same chain. The text view is already selected when a test
// body starts.
class TextViewInFrameworkTest : public katest::MediaProjectFixture {
public:
    void SetUp() override {
        MediaProjectFixture::SetUp();
        katest::useMode(TRANSCRIPTION);
        // Set before the text view is created; the test later waits for waveform data in the media
        // bar.
        mainPrefs->ChangePref(PREFID_WAVEFORM, true);
        hotkeys.init(Converter::stdPath2wxstr(dir.path()) + "/");
        frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(20, 20), wxSize(1000, 760));
        selector = new ViewSelector(frame, ViewSelector::WINDOW_ID);
        std::vector<ViewFactory> factories = katest::testFactories({katest::SUMMARY}, &log);
        // The area gets a recipe and not a finished view: the lambda builds the text view under
        // the parent that the area passes in.
        factories.push_back(
            {TEXT_VIEW_ID, [](wxWindow* parent) -> View* { return TextViewArea::create(parent); }});
        area = ViewPanelArea::create(frame, std::move(factories));
        katest::stackSelectorAboveArea(frame, selector, area);
        controller = katest::connectSwitching(selector, area, &hotkeys);
        katest::showTabs(selector, area, {TEXT_VIEW_ID, SUMMARY_VIEW_ID});
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        // The selection goes through the controller, so the switching must be connected and the
        // tabs shown before this line.
        selector->setSelectedView(TEXT_VIEW_ID);
        frame->Layout();
        katest::processEvents();
        view = dynamic_cast<TextViewArea*>(area->getView(TEXT_VIEW_ID));
        // A fatal failure here skips the test body, but GoogleTest still runs TearDown().
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        // The controller was connected to the selector and the area, so it goes before the frame
        // that contains them.
        controller.reset();
        if (frame)
            frame->Destroy();
        // A wxFrame is not deleted inside Destroy() but later by the event loop, so events are run
        // here before the workers are joined.
        katest::processEvents();
        // As the program's end: the word-time workers of the view's automatic play/pause joined.
        AutoPlayPauseController::joinWorkers();
        MediaProjectFixture::TearDown();
    }
    EditorModel& model() const { return view->getEditor()->getModel(); }

    katest::TempDir dir;
    HotkeyManager hotkeys;
    katest::ViewLog log;
    // The frame deletes its child windows, hence plain pointers. They start as null so that
    // TearDown() can tell whether SetUp() got as far as creating the frame.
    wxFrame* frame = nullptr;
    ViewSelector* selector = nullptr;
    ViewPanelArea* area = nullptr;
    TextViewArea* view = nullptr;
    std::unique_ptr<ViewSelectorViewAreaController> controller;
};

} // namespace

TEST_F(TextViewInFrameworkTest, ATextWithMediaShowsInTheEditorAndTheBarAndSurvivesAnotherView) {
    EXPECT_TRUE(view->isActive());
    EXPECT_EQ(area->getShownView(), view);
    // No text has been fed to the filter yet, so the book is on its information page.
    EXPECT_EQ(view->getBook()->getCurrentPage(), TextViewInFrameworkPage::TRANSCRIPTION_INFO);
    katest::saveArtifact(katest::grabWindow(view), "text-view-in-area-info.png");

    const kastr content = katest::longContent(200);
    auto interview = DocumentRegistry::createText(u"Long interview", content,
                                                  Document::computeParaStarts(content), project);
    DocumentRegistry::insert(interview, -1, project, false);
    // Borrows the media file of the fixture's text, and does so before the filter receives the new
    // text.
    interview->setMediaFile(text->getMediaFile());
    katest::feed(*view->getSingleFilter(), {interview});

    EXPECT_EQ(view->getBook()->getCurrentPage(), TextViewInFrameworkPage::TRANSCRIPTION_TEXT);
    ASSERT_NE(model().getStartBlock(), nullptr);
    EXPECT_EQ(model().getStartBlock()->getDocument(), interview);
    // Loading finishes in stages: first the media, then the length label, here 30 seconds, and
    // last the waveform, which gets a longer limit of its own.
    ASSERT_TRUE(katest::waitFor([&] { return view->getMediaBar()->getData().mediaLoaded; }));
    ASSERT_TRUE(katest::waitFor([&] {
        return view->getMediaBar()->getLengthLabel()->getLabelText().EndsWith("00:00:30");
    }));
    ASSERT_TRUE(katest::waitFor(
        [&] { return !view->getMediaBar()->getWaveform()->getData().empty(); }, 30s));
    katest::saveArtifact(katest::grabWindow(view), "text-view-transcription-text.png");

    model().scrollTo(1500, 1);
    view->getEditor()->setCaretPosition(2345, interview, false);
    // Read after both calls, so a scroll caused by placing the caret is already included.
    const int top = model().getScrollPosition();
    // At position 0 the comparison after the return would also hold for a view that had jumped
    // back to the top.
    ASSERT_GT(top, 0);

    selector->setSelectedView(SUMMARY_VIEW_ID);
    katest::processEvents();
    EXPECT_FALSE(view->isActive());
    EXPECT_FALSE(view->IsShown());
    selector->setSelectedView(TEXT_VIEW_ID);
    katest::processEvents();
    EXPECT_TRUE(view->isActive());
    EXPECT_EQ(model().getScrollPosition(), top);
    ASSERT_TRUE(view->getEditor()->getCaretLocation().has_value());
    EXPECT_EQ(view->getEditor()->getCaretLocation()->position, 2345);
    EXPECT_EQ(view->getEditor()->getCaretLocation()->document, interview);
    // Focus may arrive after the events already handled, so it is waited for and not read once.
    EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == view->getEditor(); }));
}
