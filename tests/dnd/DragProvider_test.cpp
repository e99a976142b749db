/*
 * Opens the drag image window on a real display and checks where it stands while the real pointer
 * moves. One test drives the window by hand through start, update, stop and destroy; the other
 * lets the controller drive it during a drag. For that drag a scripted loop registers itself with
 * DropSourceBase, so DoDragDrop runs the test's lambda and returns its result. Showing, moving and
 * deleting windows takes effect with a delay, so those checks poll through katest::waitFor instead
 * of reading once. The fixture's frame has to exist before a provider is created, because it is
 * the expected parent.
 */
#include "dnd/DnDController.h"
#include "dnd/DragProvider.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedArea.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <memory>

namespace {

/// Runs the drag through the test's script instead of the toolkit's loop.
class DragScriptLoop : public DragLoop {
public:
    // The registration is static, shared by the drag sources, and the destructor resets it to null
    // rather than to an earlier loop. Two instances must therefore not overlap, and the instance
    // has to outlive the drags it serves.
    DragScriptLoop() { DropSourceBase::setDragLoop(this); }
    ~DragScriptLoop() override { DropSourceBase::setDragLoop(nullptr); }
    wxDragResult run(DropSourceBase& source, int) override {
        // Calling an empty std::function would throw, so a drag without a script ends as
        // wxDragNone.
        return script ? script(source) : wxDragNone;
    }
    std::function<wxDragResult(DropSourceBase&)> script;
};

/// A source whose drag image is a 60 x 20 orange area.
class ImageSource : public DropSourceBase {
public:
    explicit ImageSource(wxWindow* window) : DropSourceBase(window, 2) { setInternalData(1); }

protected:
    void useBeforeDragging() override {
        setDragElement(new PaintedArea(BaseSize<wxSize>(wxSize(60, 20)), *wxRED));
    }
};

class DragProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        main = new wxFrame(nullptr, MAIN_FRAME_ID, "main", wxPoint(0, 0), wxSize(400, 300));
        ASSERT_TRUE(katest::showAndWait(main));
    }
    void TearDown() override {
        // Destroying a top level window is deferred, so events are processed afterwards to let it
        // go before the next test builds its own.
        if (main)
            main->Destroy();
        katest::processEvents();
    }
    /// Moves the pointer and waits until the toolkit sees it there.
    bool movePointer(const wxPoint& to) {
        wxUIActionSimulator sim;
        sim.MouseMove(to);
        return katest::waitFor([&] { return wxGetMousePosition() == to; });
    }

    wxFrame* main = nullptr;
};

TEST_F(DragProviderTest, TheImageOpensFivePixelsRightAndBelowThePointerAndFollowsIt) {
    DragProvider* provider = DragProvider::create();
    // Turns null when the window is deleted, which lets the end of the test check the deletion
    // without touching a dangling pointer.
    wxWeakRef<wxWindow> alive(provider);
    EXPECT_EQ(provider->GetParent(), main);
    EXPECT_FALSE(provider->start()); // nothing to show yet
    EXPECT_FALSE(provider->IsShown());

    // Lives on the stack, so a provider that deleted its element would break here.
    PaintedArea element(BaseSize<wxSize>(wxSize(60, 20)), *wxRED);
    provider->setDragElement(&element);
    ASSERT_TRUE(movePointer(wxPoint(200, 150)));
    ASSERT_TRUE(provider->start());
    ASSERT_TRUE(katest::waitFor([&] { return provider->IsShownOnScreen(); }));
    EXPECT_EQ(provider->GetClientSize(), wxSize(60, 20));
    // The pointer at (200, 150) plus the offset of 5 in both directions gives (205, 155).
    EXPECT_TRUE(katest::waitFor([&] { return provider->GetScreenPosition() == wxPoint(205, 155); }))
        << provider->GetScreenPosition().x << "," << provider->GetScreenPosition().y;

    ASSERT_TRUE(movePointer(wxPoint(260, 190)));
    provider->update();
    EXPECT_TRUE(katest::waitFor([&] { return provider->GetScreenPosition() == wxPoint(265, 195); }))
        << provider->GetScreenPosition().x << "," << provider->GetScreenPosition().y;

    // Without anyone reporting the move (the toolkit's drag tells nobody where it draws no drag
    // icon of its own), the image still follows the pointer.
    for (const wxPoint& to : {wxPoint(320, 240), wxPoint(150, 260), wxPoint(330, 100)}) {
        ASSERT_TRUE(movePointer(to));
        const wxPoint expected = to + wxPoint(5, 5);
        EXPECT_TRUE(katest::waitFor([&] { return provider->GetScreenPosition() == expected; }))
            << "to " << to.x << "," << to.y << ": " << provider->GetScreenPosition().x << ","
            << provider->GetScreenPosition().y;
    }

    provider->stop();
    EXPECT_TRUE(katest::waitFor([&] { return !provider->IsShown(); }));
    // The element is the caller's: destroying the window leaves it alone.
    provider->destroy();
    EXPECT_TRUE(katest::waitFor([&] { return !alive; }));
    EXPECT_EQ(element.getStyles()->getBackgroundColor(), *wxRED);
}

TEST_F(DragProviderTest, TheControllerShowsTheImageDuringADragAndCleanUpDestroysTheWindow) {
    DragScriptLoop loop;
    DnDController* controller = DnDController::getInstance();
    controller->reopenAfterCleanUp(); // an earlier test may have ended the application
    // Registered before the provider is fetched; the cast below then confirms that the controller
    // holds a DragProvider.
    DnDController::setDragImageFactory(&DragProvider::create);
    auto* provider = dynamic_cast<DragProvider*>(controller->getDragProvider());
    ASSERT_NE(provider, nullptr);
    wxWeakRef<wxWindow> alive(provider);
    ASSERT_TRUE(movePointer(wxPoint(100, 100)));

    auto* canvas = new KaCanvas(main, wxID_ANY, 0, wxEmptyString, true);
    bool shownDuringDrag = false;
    wxPoint positionDuringDrag;
    wxPoint positionUnreported;
    loop.script = [&](DropSourceBase& source) {
        shownDuringDrag = katest::waitFor([&] { return provider->IsShownOnScreen(); });
        EXPECT_TRUE(movePointer(wxPoint(150, 120)));
        // The script stands in for the toolkit's loop, so it has to report the move itself.
        source.GiveFeedback(wxDragMove);
        katest::waitFor([&] { return provider->GetScreenPosition() == wxPoint(155, 125); });
        // Stored and compared after the drag, so a timeout shows the position that was reached.
        positionDuringDrag = provider->GetScreenPosition();
        // A move that no feedback reports.
        EXPECT_TRUE(movePointer(wxPoint(210, 170)));
        katest::waitFor([&] { return provider->GetScreenPosition() == wxPoint(215, 175); });
        positionUnreported = provider->GetScreenPosition();
        return wxDragMove;
    };
    {
        ImageSource source(canvas);
        EXPECT_EQ(source.DoDragDrop(wxDrag_DefaultMove), wxDragMove);
    }
    EXPECT_TRUE(shownDuringDrag);
    EXPECT_EQ(positionDuringDrag, wxPoint(155, 125));
    EXPECT_EQ(positionUnreported, wxPoint(215, 175));
    EXPECT_TRUE(katest::waitFor([&] { return !provider->IsShown(); }));
    // The source is gone by now, yet the controller still has the image element; it is dropped by
    // the clean-up.
    EXPECT_NE(controller->getDragImageElement(), nullptr);

    // What the main window runs when the application quits.
    DnDController::cleanUpIfCreated();
    EXPECT_EQ(controller->getDragProvider(), nullptr);
    EXPECT_EQ(controller->getDragImageElement(), nullptr);
    EXPECT_TRUE(katest::waitFor([&] { return !alive; }));
}

} // namespace
