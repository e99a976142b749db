// The HTML view panel: the text scrolled by the program's scroll bar and the wheel, the virtual
// size following the laid-out text after a resize, and a view that fetches nothing itself.

#include "gui/KaHtmlWindow.h"
#include "gui/ScrollBar.h"
#include "gui/ScrollBarSupport.h"

#include "WheelInput.h"
#include "common/gui_test_app.h"
#include "common/loopback_listener.h"
#include "common/recording_launcher.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace {

/// Paragraphs enough to be many times the view's height.
wxString longPage(int paragraphs) {
    wxString page;
    for (int i = 0; i < paragraphs; ++i)
        page << "<p>Paragraph " << i << ": some words to fill a line of the view.</p>";
    return page;
}

/// A top-level window with scroll areas, as the program's dialogs are.
class ScrollFrame : public wxFrame, public ScrollBarSupport {
public:
    ScrollFrame() : wxFrame(nullptr, wxID_ANY, "html view", wxPoint(40, 40), wxSize(500, 400)) {}
};

class KaHtmlWindowTest : public ::testing::Test {
protected:
    KaHtmlWindowTest() {
        previous = LinkLauncher::install(&launcher);
        frame = new ScrollFrame();
        panel = new KaHtmlWindow(frame, wxID_ANY, wxBORDER_NONE, wxPoint(0, 0), wxSize(300, 200));
        view = panel->getHtmlWindow();
        bar = panel->getScrollBar();
        bar->setUseSynchronousScrollEvents(true);
    }
    ~KaHtmlWindowTest() override {
        frame->Destroy();
        katest::processEvents();
        LinkLauncher::install(previous);
    }
    void show() {
        ASSERT_TRUE(katest::showAndWait(frame));
        panel->SetSize(300, 200);
        katest::processEvents();
    }
    /// Resizes the panel and lets the toolkit and the view's queued check run.
    void resize(const wxSize& size) {
        panel->SetSize(size);
        katest::processEvents();
    }
    int unit() const { return view->GetViewStart().y; }

    katest::RecordingLauncher launcher;
    LinkLauncher* previous = nullptr;
    wxFrame* frame = nullptr;
    KaHtmlWindow* panel = nullptr;
    KaHtmlContent* view = nullptr;
    ScrollBar* bar = nullptr;
};

TEST_F(KaHtmlWindowTest, ALongPageScrollsWithTheProgramsBarAndTheWheel) {
    show();
    EXPECT_EQ(bar->GetId(), KaHtmlWindow::SCROLL_BAR_ID);
    EXPECT_FALSE(view->HasScrollbar(wxVERTICAL));
    panel->SetPage(longPage(80));
    katest::processEvents();
    const wxSize content = view->getScrollSize();
    ASSERT_GT(content.y, 4 * view->GetClientSize().y);
    EXPECT_EQ(content.x, view->GetClientSize().x);
    EXPECT_EQ(view->GetVirtualSize().y, content.y);
    EXPECT_TRUE(bar->isActive());

    // Pixel positions go to the nearest 16-pixel unit.
    const struct {
        int position;
        int unit;
    } units[] = {{7, 0}, {8, 1}, {23, 1}, {24, 2}, {400, 25}};
    for (const auto& test : units) {
        view->scroll(test.position);
        EXPECT_EQ(unit(), test.unit) << test.position;
    }
    // The bar scrolls the view.
    view->Scroll(0, 0);
    bar->setScrollPosition(160, ScrollBar::SCROLL_PLAIN);
    katest::processEvents();
    EXPECT_EQ(unit(), 10);

    // A wheel turn over the text scrolls it, wherever the focus is.
    bar->setScrollPosition(0, ScrollBar::SCROLL_PLAIN);
    katest::processEvents();
    wxUIActionSimulator sim;
    const wxPoint centre = view->ClientToScreen(wxPoint(100, 100));
    sim.MouseMove(centre);
    ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
    ASSERT_TRUE(katest::turnWheel(-2));
    EXPECT_TRUE(katest::waitFor([this] { return bar->getScrollPosition() > 0 && unit() > 0; }));
    EXPECT_EQ(unit(), (bar->getScrollPosition() + 8) / 16);

    // A new, longer text starts from the top with the virtual height of its own.
    panel->SetPage(longPage(120));
    katest::processEvents();
    EXPECT_EQ(bar->getScrollPosition(), 0);
    EXPECT_EQ(unit(), 0);
    EXPECT_GT(view->getScrollSize().y, content.y);
    EXPECT_EQ(view->GetVirtualSize().y, view->getScrollSize().y);
}

TEST_F(KaHtmlWindowTest, AResizeTakesTheLaidOutSizeOverOnlyWhenItChanged) {
    show();
    panel->SetPage(longPage(60));
    katest::processEvents();
    const unsigned afterPage = view->getContentSizeUpdates();
    const int wideHeight = view->getScrollSize().y;

    // Narrower: the text is laid out again, taller; the view takes it over once, after the
    // toolkit's layout.
    resize(wxSize(200, 200));
    EXPECT_EQ(view->getContentSizeUpdates(), afterPage + 1);
    EXPECT_GT(view->getScrollSize().y, wideHeight);
    EXPECT_EQ(view->GetVirtualSize().y, view->getScrollSize().y);
    EXPECT_EQ(bar->getScrollLength(), view->getScrollSize().y);

    // Twice more to sizes that give the same content size: no further update, and the view
    // still scrolls from where the bar stands.
    bar->setScrollPosition(320, ScrollBar::SCROLL_PLAIN);
    katest::processEvents();
    ASSERT_EQ(unit(), 20);
    for (const int height : {240, 260}) {
        resize(wxSize(200, height));
        EXPECT_EQ(view->getContentSizeUpdates(), afterPage + 1) << height;
        EXPECT_EQ(view->GetVirtualSize().y, view->getScrollSize().y) << height;
        EXPECT_EQ(unit(), 20) << height;
    }
    bar->setScrollPosition(480, ScrollBar::SCROLL_PLAIN);
    katest::processEvents();
    EXPECT_EQ(unit(), 30);

    // A check queued for a view that went meanwhile does nothing.
    panel->SetSize(wxSize(180, 200));
    delete panel;
    panel = nullptr;
    katest::processEvents();
    EXPECT_EQ(wxWindow::FindWindowByName("htmlWindow", frame), nullptr);
}

TEST_F(KaHtmlWindowTest, TheViewLoadsNothingAndHandsOnlyWebAndMailLinksOn) {
    show();
    katest::LoopbackListener listener;
    const std::string local = "127.0.0.1:" + std::to_string(listener.port());
    const std::string page = "<p>Text</p><img src=\"file:///etc/passwd\"><img src=\"https://" +
                             local + "/x.png\"><a href=\"file:///etc/hosts\">local</a>";
    panel->SetPage(wxString::FromUTF8(page));
    view->Refresh();
    view->Update();
    katest::processEvents();
    EXPECT_GE(view->getRefusedLoads(), 2u);
    EXPECT_FALSE(listener.connected());
    EXPECT_NE(view->ToText().Find("Text"), wxNOT_FOUND);

    std::vector<std::string> refused;
    panel->setLinkFailureHandler([&refused](const std::string& link) { refused.push_back(link); });
    for (const char* href : {"https://ka.example/a", "file:///etc/hosts", "http://ka.example/b",
                             "javascript:alert(1)", "mailto:team@ka.example"})
        view->OnLinkClicked(wxHtmlLinkInfo(href));
    EXPECT_EQ(launcher.links,
              (std::vector<std::string>{"https://ka.example/a", "mailto:team@ka.example"}));
    EXPECT_EQ(refused, (std::vector<std::string>{"file:///etc/hosts", "http://ka.example/b",
                                                 "javascript:alert(1)"}));
    EXPECT_FALSE(listener.connected());
    // The page stayed where it was.
    EXPECT_NE(view->ToText().Find("Text"), wxNOT_FOUND);
}

TEST_F(KaHtmlWindowTest, TheBackgroundColourReachesTheBarAndTheView) {
    const wxColour colour(10, 120, 200);
    panel->SetBackgroundColour(colour);
    EXPECT_EQ(panel->GetBackgroundColour(), colour);
    EXPECT_EQ(bar->GetBackgroundColour(), colour);
    EXPECT_EQ(view->GetBackgroundColour(), colour);
}

} // namespace
