/*
 * Drives a real KaCanvas in a real frame, partly by direct calls and partly by simulated mouse and
 * keyboard input, and checks the signals, scopes, pixels and scroll positions that result. A
 * SignalLog records the signals in order, Row counts its living instances so that tests can see
 * when the canvas deletes elements, and a recording drop source replaces the toolkit's drag loop.
 * Most tests fill a scene, show the frame and lay the canvas out before they point at anything,
 * because positions come from the laid-out scopes. Replaced or cleared elements live on as garbage
 * until a paint or pending events remove them, so the order of those steps matters throughout.
 */
#include "pgf/KaCanvas.h"

#include "common/gui_test_app.h"
#include "common/window_pixels.h"
#include "dnd/DropSourceFactory.h"
#include "pgf/Geometry.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedExpandableSizer.h"
#include "pgf/wxPGFComponent.h"
#include "prefs/FeatureController.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// The log connects the action values 0 to 11. An action with a higher value would go unrecorded,
// and the tests that expect an empty log would not notice it.
constexpr int ACTION_COUNT = 12;

/// Every signal of a canvas in the order it came.
class SignalLog {
public:
    // Turns the count into the compile-time sequence 0 to 11, because each action needs its own
    // instantiation of the slot.
    explicit SignalLog(KaCanvas* canvas) {
        connectAll(canvas, std::make_integer_sequence<int, ACTION_COUNT>());
    }
    // Counts since the last clear, not since construction; tests that wait for an increase have to
    // take the old count first.
    int count(KaCanvasAction action) const {
        int n = 0;
        for (KaCanvasAction seen : actions)
            n += seen == action ? 1 : 0;
        return n;
    }
    void clear() { actions.clear(); }

    std::vector<KaCanvasAction> actions;
    /// The click count and scope a LEFT_CLICK slot read from the canvas.
    std::vector<std::pair<int, PaintedScope>> clicks;

private:
    // The fold expands to ((connections += c0) += c1) and so on, in the order of the action
    // numbers. Each connection gets its own on<I>, which is how the slot knows the action that
    // raised it.
    template <int... I> void connectAll(KaCanvas* canvas, std::integer_sequence<int, I...>) {
        (connections += ... +=
         canvas->connectKaCanvasAction(KaCanvasAction(I), &SignalLog::on<I>, this));
    }
    // Returns NEXT_SLOT so that logging does not keep other slots of the same action from running.
    template <int I> SlotResult on(KaCanvasActionSlotData data) {
        actions.push_back(KaCanvasAction(I));
        if (KaCanvasAction(I) == KaCanvasAction::LEFT_CLICK) {
            auto* canvas = dynamic_cast<KaCanvas*>(data.sender);
            // Count and scope are read inside the slot, while they still belong to this click; the
            // next press or click may change them on the canvas.
            clicks.emplace_back(canvas->getLastClickCount(), canvas->getLeftClickScope());
        }
        return SlotResult::NEXT_SLOT;
    }

    // Declared last and so destroyed first: the connections go before the vectors the slots write
    // to.
    ScopedConnections connections;
};

/// A row of a fixed size and colour that counts its deaths.
class Row : public Painted {
public:
    // A width of -1 leaves the width open; together with setExpand the row then takes the width of
    // the list.
    Row(wxSize size, wxColour colour) {
        getStyles()->setAbsoluteSize(size);
        getStyles()->setBackgroundColor(colour);
        ++alive;
    }
    // Hosts a native window in the row. No colour is set, as the window covers the row's area.
    explicit Row(wxWindow* window, wxSize size) : Painted(window) {
        getStyles()->setAbsoluteSize(size);
        ++alive;
    }
    ~Row() override { --alive; }
    Row* clone() const override { return new Row(*this); }
    // Written out because the implicit copy would not raise the counter that the destructor
    // lowers. TypedObjectBase and ScalingSupport are virtual bases, which the most derived class
    // has to initialise itself; ScalingSupport starts fresh and takes no scaling state from the
    // source.
    Row(const Row& other) : TypedObjectBase(other), ScalingSupport(), Painted(other) { ++alive; }

    // Shared by all tests in the process, so both fixtures set it back to 0 when they end.
    static int alive;
};
int Row::alive = 0;

/// An element that prefers a size but takes what it is given.
class Block : public Painted {
public:
    explicit Block(wxSize preferred) : preferred(preferred) {}
    Block* clone() const override { return new Block(*this); }

protected:
    LayoutResult useLayout(double, ElementStyle, wxDC*, Boundaries& available, Boundaries& minimum,
                           LayoutMode) override {
        // The preferred size gives way to the limits: with 21 pixels of width available, a block
        // that prefers 100 is laid out 21 wide.
        return LayoutResult(geometry::calcBoundaries(available, minimum, preferred));
    }

private:
    wxSize preferred;
};

/// A drop source that records the drag instead of running the toolkit's loop.
class RecordingDropSource : public DropSourceBase {
public:
    // drags is held by reference and belongs to the factory, so the factory has to outlive this
    // source. during is a copy of the factory's callback and runs in place of the work a real drag
    // loop would do.
    RecordingDropSource(wxWindow* window, std::vector<ScopeDragHandleType>& drags,
                        std::function<void()> during)
        : DropSourceBase(window, 2), drags(drags), during(std::move(during)) {}
    wxDragResult dragAndDrop(ScopeDragHandleType handleType) override {
        drags.push_back(handleType);
        if (during)
            during();
        // The result of a drag that was dropped nowhere, so the canvas has no move or copy to
        // follow up.
        return wxDragNone;
    }

private:
    std::vector<ScopeDragHandleType>& drags;
    std::function<void()> during;
};

class RecordingFactory : public CanvasDropSourceFactory {
public:
    // deaths may be null; only the ownership test passes a counter, which has to outlive the
    // factory.
    explicit RecordingFactory(int* deaths = nullptr) : CanvasDropSourceFactory(2), deaths(deaths) {}
    ~RecordingFactory() override {
        if (deaths)
            ++*deaths;
    }
    std::vector<ScopeDragHandleType> drags;
    std::vector<PaintedScope> handles;
    // Copied into each source when that source is created, so it has to be set before the drag
    // starts.
    std::function<void()> during;

protected:
    DropSourceBase* doCreateDropSource(wxWindow* window) override {
        // Taken while the source is being created, because the factory forgets its handle once the
        // drag is over.
        handles.push_back(getDragHandle());
        return new RecordingDropSource(window, drags, during);
    }

private:
    int* deaths;
};

/// Runs an action in the slot of the first click the canvas reports.
class FirstClickAction {
public:
    FirstClickAction(KaCanvas* canvas, std::function<void()> action) : action(std::move(action)) {
        connections += canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK,
                                                     &FirstClickAction::onClick, this);
    }

private:
    SlotResult onClick(KaCanvasActionSlotData) {
        // The exchange empties action before the call, so a click reported while the action runs,
        // or any later one, does not run it again. An empty action makes the whole object do
        // nothing.
        if (action)
            std::exchange(action, nullptr)();
        return SlotResult::NEXT_SLOT;
    }

    std::function<void()> action;
    // Declared after action so that it is destroyed first and no slot can reach a destroyed
    // function object.
    ScopedConnections connections;
};

// The three colours are clearly different, so a single pixel tells an even row, an odd row and the
// bare canvas apart.
const wxColour ROW_A(200, 40, 40);
const wxColour ROW_B(40, 160, 40);
const wxColour BACKGROUND(255, 255, 255);

/// A frame of fixed place and size whose client area is one canvas.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "canvas", wxPoint(40, 40), wxSize(400, 300));
        canvas = new KaCanvas(frame, wxID_ANY, wxTAB_TRAVERSAL, wxString(), true);
        canvas->SetBackgroundColour(BACKGROUND);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 1 with wxEXPAND makes the canvas follow the frame's client area, which the
        // resize tests rely on.
        sizer->Add(canvas, 1, wxEXPAND);
        frame->SetSizer(sizer);
        log = std::make_unique<SignalLog>(canvas);
    }
    ~CanvasTest() override {
        // The log goes first, as it is connected to a canvas that the frame takes with it. A
        // frame's Destroy is deferred to the event loop, so events have to be processed before the
        // rows can be counted.
        log.reset();
        frame->Destroy();
        katest::processEvents();
        EXPECT_EQ(Row::alive, 0) << "the canvas deletes every element of its scene";
        // Keeps a leak in one test from failing the tests after it.
        Row::alive = 0;
    }

    /// A vertical list of rows of 40 pixels, alternating colours, stretched across.
    std::vector<Row*> fillRows(int count) {
        // The scene owns the sizer and its rows; the returned pointers are for looking only. A
        // second call replaces the scene, after which the former rows survive just until the next
        // garbage step.
        PaintedBoxSizer* list = PaintedBoxSizer::create(count, wxVERTICAL);
        std::vector<Row*> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back(new Row(wxSize(-1, 40), i % 2 ? ROW_B : ROW_A));
            rows.back()->getStyles()->setExpand(true);
            list->addPainted(rows.back());
        }
        canvas->setSizer(list);
        // Ties the layout width to the client, so the expanding rows reach across the whole
        // canvas.
        canvas->setVirtualToClientWidth(true);
        return rows;
    }
    // A failing ASSERT leaves only this helper and not the calling test; a caller that must stop
    // has to check HasFatalFailure itself.
    void show() {
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
    }
    /// The row's full scope in scene coordinates.
    wxRect sceneRect(Painted* row) {
        // The rectangle is left empty because a scope is found by its element and its id; -10 is
        // the id of the full scope. Expected scopes in the tests are written the same way and
        // still equal the real ones.
        auto found = canvas->getPaintedPanel()->findScope(PaintedScope(row, wxRect(), -10));
        EXPECT_TRUE(found.has_value());
        return found ? found->getRect() : wxRect();
    }
    // Needs a layout first, since the position comes from the scope tree. The conversion takes the
    // current scroll position into account, so a point is out of date after a scroll.
    wxPoint screenCentre(Painted* row, wxPoint offset = wxPoint(0, 0)) {
        const wxRect rect = sceneRect(row);
        return canvas->virtualToScreenPos(rect.GetPosition() +
                                          wxPoint(rect.width / 2, rect.height / 2) + offset);
    }
    void pointAt(const wxPoint& screen) {
        sim.MouseMove(screen);
        // The simulated move arrives asynchronously. Waiting for the pointer and then processing
        // events makes sure the canvas has handled the motion before the caller goes on.
        ASSERT_TRUE(katest::waitFor([screen] { return wxGetMousePosition() == screen; }));
        katest::processEvents();
    }
    /// Clicks and waits until the canvas has seen the release.
    void clickAt(const wxPoint& screen) {
        pointAt(screen);
        // Compared with a count taken beforehand, so that releases already in the log do not end
        // the wait early.
        const int ups = log->count(KaCanvasAction::LEFT_UP);
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([&] { return log->count(KaCanvasAction::LEFT_UP) > ups; }));
    }
    // Drawing the canvas into an image is also a paint, and a paint deletes the garbage. Several
    // tests call this for that effect and ignore the colour.
    wxColour pixelAt(const wxPoint& client) {
        return katest::pixelOf(katest::drawToImage(canvas), client);
    }

    wxFrame* frame;
    KaCanvas* canvas;
    std::unique_ptr<SignalLog> log;
    wxUIActionSimulator sim;
};

TEST_F(CanvasTest, LayoutSignalsAndEmptyDesign) {
    show();
    // Drops the signals that showing the frame raised.
    log->clear();
    EXPECT_TRUE(canvas->isEmpty());
    const LayoutResult empty = canvas->layout(true, LayoutMode::Force);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.getOuterBoundaries(), Boundaries());
    EXPECT_TRUE(log->actions.empty()) << "an empty design raises nothing";
    EXPECT_EQ(canvas->getBestSizeValue(), KaCanvas::WX_DEFAULT_SIZE);

    canvas->setSizer(PaintedBoxSizer::create(1, wxVERTICAL));
    canvas->layout(true, LayoutMode::Force);
    EXPECT_TRUE(log->actions.empty()) << "an empty root sizer is an empty design";

    fillRows(3);
    canvas->layout(true, LayoutMode::Force);
    // The order is part of the check: the scene is filled before the layout is announced. With
    // false as the first argument, below, only the filling is reported.
    EXPECT_EQ(log->actions,
              (std::vector{KaCanvasAction::CANVAS_FILLED, KaCanvasAction::CANVAS_LAYOUTED}));
    log->clear();
    canvas->layout(false, LayoutMode::Force);
    EXPECT_EQ(log->actions, std::vector{KaCanvasAction::CANVAS_FILLED});
    EXPECT_FALSE(canvas->isEmpty());
    // The perf counter has to agree with the entries really in the tree; three rows give at least
    // three.
    EXPECT_EQ(canvas->getLastLayoutPerf().trees,
              static_cast<std::int64_t>(canvas->getPaintedPanel()->getTreeSize()));
    EXPECT_GE(canvas->getLastLayoutPerf().trees, 3);
    EXPECT_GT(canvas->getLastLayoutPerf().layoutCalls, 3);
    // Three rows of 40 pixels.
    EXPECT_EQ(canvas->getLayoutRect().height, 120);
    // imax takes the larger value for each axis, so a scene smaller than the canvas still gives a
    // scroll size of at least the canvas.
    EXPECT_EQ(canvas->getScrollSize(), geometry::imax({canvas->GetSize(), wxSize(1, 120)}));
}

TEST_F(CanvasTest, ClientExtentLimitsOnlyAboveTwentyPixels) {
    auto* list = PaintedBoxSizer::create(1, wxVERTICAL);
    list->addPainted(new Block(wxSize(100, 30)));
    canvas->setSizer(list);
    canvas->setVirtualToClientWidth(true);
    // 20 pixels of client width count as no limit, so the block keeps its 100; from 21 on, the
    // client width wins and the block shrinks to 21. When the inner layout wins, 100 stays in both
    // cases. The best width is 0 where the width follows the client and the real 100 otherwise.
    const struct {
        int clientWidth;
        bool innerWins;
        int laidOutWidth;
        int bestWidth;
    } cases[] = {
        {20, false, 100, 0},
        {21, false, 21, 0},
        {20, true, 100, 100},
        {21, true, 100, 100},
    };
    for (const auto& c : cases) {
        canvas->setInnerLayoutWidthWins(c.innerWins);
        // Stands in for the client size, so the frame need be neither shown nor resized.
        canvas->setPrioMaxVirtualSize(wxSize(c.clientWidth, 300));
        const LayoutResult result = canvas->layout(true, LayoutMode::Force);
        EXPECT_EQ(result.getOuterBoundaries().width, c.laidOutWidth)
            << c.clientWidth << " inner " << c.innerWins;
        EXPECT_EQ(canvas->getBestSizeValue().x, c.bestWidth) << c.clientWidth;
        EXPECT_EQ(canvas->getBestSizeValue().y, 30) << "the height does not follow the client";
    }
}

TEST_F(CanvasTest, SceneOfWidthZeroKeepsTheBaseRectangles) {
    auto* list = PaintedBoxSizer::create(1, wxVERTICAL);
    list->addPainted(new Block(wxSize(0, 0)));
    canvas->setSizer(list);
    show();
    canvas->layout(true, LayoutMode::Force);
    // An element of size 0 x 0 does not give an empty layout rectangle but one pixel at the
    // origin.
    EXPECT_EQ(canvas->getLayoutRect(), wxRect(0, 0, 1, 1));
    EXPECT_EQ(canvas->getScrollSize(), canvas->GetSize());
}

TEST_F(CanvasTest, ClicksAreCountedPerScope) {
    std::vector<Row*> rows = fillRows(4);
    show();
    canvas->layout(true, LayoutMode::Force);

    // The default reports every click at once.
    clickAt(screenCentre(rows[0]));
    // With the default settings no series is awaited, so the click is in the log as soon as the
    // release was handled.
    ASSERT_EQ(log->clicks.size(), 1u);
    EXPECT_EQ(log->clicks[0].first, 1);
    EXPECT_EQ(log->clicks[0].second, PaintedScope(rows[0], wxRect(), -10));

    // Double clicks within a generous interval (a loaded machine may be slow between them).
    canvas->setMaxClickCount(2);
    // The interval has to exceed the time between two simulated clicks, or the pair would be
    // reported as two single clicks.
    canvas->setClickInterval(1500);
    log->clicks.clear();
    clickAt(screenCentre(rows[1]));
    EXPECT_TRUE(log->clicks.empty()) << "the first click of a series waits";
    clickAt(screenCentre(rows[1]));
    ASSERT_EQ(log->clicks.size(), 1u) << "the second release reports at once";
    EXPECT_EQ(log->clicks[0].first, 2);
    EXPECT_EQ(canvas->getLastClickCount(), 2);

    // One click alone is reported when the interval ends.
    log->clicks.clear();
    // Shortened because the test now waits for the interval to run out.
    canvas->setClickInterval(300);
    clickAt(screenCentre(rows[2]));
    ASSERT_TRUE(katest::waitFor([&] { return !log->clicks.empty(); }));
    EXPECT_EQ(log->clicks[0].first, 1);

    // A then B: the series is dropped, and B is not counted either.
    log->clicks.clear();
    // Long again, so that the first click is still pending when the second one lands on another
    // row.
    canvas->setClickInterval(1500);
    clickAt(screenCentre(rows[0]));
    clickAt(screenCentre(rows[1]));
    EXPECT_FALSE(canvas->isClickPending()) << "no series is left to report later";
    katest::processEvents();
    EXPECT_TRUE(log->clicks.empty());

    // Control makes a click report at once, and so does a one-click scope.
    log->clicks.clear();
    pointAt(screenCentre(rows[3]));
    sim.KeyDown(WXK_CONTROL);
    clickAt(screenCentre(rows[3]));
    // Released before the ASSERT below, which could otherwise leave the test with Control still
    // held down.
    sim.KeyUp(WXK_CONTROL);
    ASSERT_EQ(log->clicks.size(), 1u);
    EXPECT_EQ(log->clicks[0].first, 1);
    // The id is that of the full scope, so this covers each row and not just one. Up to two clicks
    // are still allowed, yet the click on row 2 is reported without waiting for the interval.
    canvas->addOneClickScope(-10);
    clickAt(screenCentre(rows[2]));
    EXPECT_EQ(log->clicks.size(), 2u);
}

TEST_F(CanvasTest, EveryPressOfAQuickPairReachesTheElement) {
    // The toolkit turns the second of two quick presses at one place into a double click and
    // sends no plain press for it. The first click may also rebuild the scene, as a remove
    // icon does: the second press then belongs to the element that is now under the pointer.
    show();
    ASSERT_FALSE(HasFatalFailure());
    // Each pair at its own row, far enough from the last that the toolkit starts a new series.
    const struct {
        // Rows 1 and 3 have their centres at y 60 and y 140, 80 pixels apart.
        bool rebuild;
        int row;
    } cases[] = {{false, 1}, {true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rebuild ? "scene rebuilt by the first click" : "same scene");
        std::vector<Row*> rows = fillRows(5);
        canvas->layout(true, LayoutMode::Force);
        // Computed once: the rebuilt scene has the same five rows of 40 pixels, so the same point
        // hits the same index.
        const wxPoint at = screenCentre(rows[c.row]);
        pointAt(at);
        log->clear();
        log->clicks.clear();
        std::function<void()> onFirstClick;
        if (c.rebuild)
            onFirstClick = [&] {
                // Assigns the new rows to the outer vector, so the expectations below compare with
                // the row that is under the pointer after the rebuild.
                rows = fillRows(5);
                canvas->layout(true, LayoutMode::Force);
            };
        const FirstClickAction action(canvas, std::move(onFirstClick));

        sim.MouseDblClick();
        // Two releases mark the end of the pair; only then are the presses and clicks counted.
        ASSERT_TRUE(katest::waitFor([&] { return log->count(KaCanvasAction::LEFT_UP) == 2; }));
        katest::processEvents();
        EXPECT_EQ(log->count(KaCanvasAction::LEFT_DOWN), 2) << "a press before each release";
        ASSERT_EQ(log->clicks.size(), 2u);
        EXPECT_EQ(log->clicks[1].second, PaintedScope(rows[c.row], wxRect(), -10))
            << "the second click goes to the row under the pointer";
        EXPECT_EQ(canvas->getLeftDownScope(), PaintedScope(rows[c.row], wxRect(), -10));
    }
}

TEST_F(CanvasTest, ReleaseOnAnotherScopeIsNoClick) {
    std::vector<Row*> rows = fillRows(3);
    show();
    canvas->layout(true, LayoutMode::Force);
    pointAt(screenCentre(rows[0]));
    sim.MouseDown();
    // The press has to reach the canvas before the pointer moves on, or it would be taken at the
    // new position.
    ASSERT_TRUE(katest::waitFor([&] { return log->count(KaCanvasAction::LEFT_DOWN) == 1; }));
    EXPECT_EQ(canvas->getLeftDownScope(), PaintedScope(rows[0], wxRect(), -10));
    pointAt(screenCentre(rows[2]));
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([&] { return log->count(KaCanvasAction::LEFT_UP) == 1; }));
    EXPECT_EQ(canvas->getLeftUpScope(), PaintedScope(rows[2], wxRect(), -10));
    // Press and release are each remembered with their own scope, but a click scope exists only
    // when both are the same.
    EXPECT_TRUE(canvas->getLeftClickScope().isEmpty());
    EXPECT_EQ(log->count(KaCanvasAction::LEFT_CLICK), 0);
}

TEST_F(CanvasTest, DragStartsAtTenPixels) {
    std::vector<Row*> rows = fillRows(3);
    auto owned = std::make_unique<RecordingFactory>();
    // Ownership moves into the canvas on the next line; the raw pointer stays usable as long as
    // that factory is not replaced.
    RecordingFactory* factory = owned.get();
    canvas->setDropSourceFactory(std::move(owned));
    show();
    canvas->layout(true, LayoutMode::Force);
    // The full scope exists once the element was laid out.
    rows[1]->findScope(FULL_SCOPE_ID)->setDragHandleType(ScopeDragHandleType::COPY_HANDLE);

    const wxPoint start = screenCentre(rows[1]);
    pointAt(start);
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([&] { return log->count(KaCanvasAction::LEFT_DOWN) == 1; }));
    log->clear();
    // The distance counts from the press and not from the last motion: the first move is 9 pixels,
    // and the second, only one pixel further, reaches 10.
    pointAt(start + wxPoint(9, 0));
    ASSERT_TRUE(
        katest::waitFor([&] { return log->count(KaCanvasAction::MOTION_ON_PAINTED) >= 1; }));
    EXPECT_EQ(log->count(KaCanvasAction::MOTION_ON_PAINTED), 1) << "9 pixels are no drag";
    EXPECT_TRUE(factory->drags.empty());

    log->clear();
    pointAt(start + wxPoint(10, 0));
    // The result is ignored because the ASSERT that follows fails with the clearer message.
    katest::waitFor([&] { return !factory->drags.empty(); });
    ASSERT_EQ(factory->drags.size(), 1u) << "10 pixels start the drag once";
    EXPECT_EQ(factory->drags[0], ScopeDragHandleType::COPY_HANDLE);
    EXPECT_EQ(factory->handles[0].getReference().getPainted(), rows[1]);
    EXPECT_TRUE(factory->getDragHandle().isEmpty()) << "the handle is forgotten after the drag";
    // The motion that starts the drag is used up by it and is not reported as a motion as well.
    EXPECT_EQ(log->count(KaCanvasAction::MOTION_ON_PAINTED), 0);
    EXPECT_FALSE(canvas->isDragStarted());

    // Ends the press, so the next test does not start with the button held down.
    sim.MouseUp();
    katest::waitFor([&] { return log->count(KaCanvasAction::LEFT_UP) == 1; });
}

TEST_F(CanvasTest, ReplacedDropSourceFactoryIsDeleted) {
    int deaths = 0;
    canvas->setDropSourceFactory(std::make_unique<RecordingFactory>(&deaths));
    canvas->setDropSourceFactory(std::make_unique<RecordingFactory>(&deaths));
    // Setting a factory deletes the one before it; setting nullptr deletes the current one and
    // leaves none.
    EXPECT_EQ(deaths, 1);
    canvas->setDropSourceFactory(nullptr);
    EXPECT_EQ(deaths, 2);
}

TEST_F(CanvasTest, DragThatRebuildsTheSceneKeepsThePressedRowUntilItEnds) {
    std::vector<Row*> rows = fillRows(3);
    auto owned = std::make_unique<RecordingFactory>();
    RecordingFactory* factory = owned.get();
    Row* pressed = rows[0];
    bool pressedAliveAfterPaint = false;
    int aliveDuringDrag = 0;
    std::size_t garbageDuringDrag = 0;
    // Runs inside dragAndDrop, while the canvas is still handling the motion. The captured locals
    // therefore have to live until the drag has ended.
    factory->during = [&] {
        // A drop handler rebuilds the list and a paint runs inside the drag loop.
        fillRows(2);
        canvas->layout(true, LayoutMode::Force);
        // Forces the paint that would normally delete all the replaced rows.
        pixelAt(wxPoint(5, 5));
        // Reads the pressed row itself: had the paint deleted it, this would touch freed memory.
        pressedAliveAfterPaint = pressed->isActiveDragElement();
        aliveDuringDrag = Row::alive;
        garbageDuringDrag = canvas->getGarbageSize();
    };
    canvas->setDropSourceFactory(std::move(owned));
    show();
    canvas->layout(true, LayoutMode::Force);
    rows[0]->findScope(FULL_SCOPE_ID)->setDragHandleType(ScopeDragHandleType::MOVE_HANDLE);

    const int before = Row::alive;
    const wxPoint start = screenCentre(rows[0]);
    pointAt(start);
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([&] { return log->count(KaCanvasAction::LEFT_DOWN) == 1; }));
    // 15 pixels down from the centre at y 20 is y 35, so the pointer passes the drag distance but
    // stays on row 0.
    pointAt(start + wxPoint(0, 15));
    katest::waitFor([&] { return !factory->drags.empty(); });
    ASSERT_EQ(factory->drags.size(), 1u);
    EXPECT_TRUE(pressedAliveAfterPaint) << "the pressed row is not deleted during the drag";
    EXPECT_EQ(before, 3);
    // Three rows before the drag, three replaced, two added: the two unpressed old ones are
    // deleted at the paint, which leaves the pressed row and the two new ones.
    EXPECT_EQ(aliveDuringDrag, 3) << "the others went at the paint, the new two live";
    EXPECT_EQ(garbageDuringDrag, 1u);
    pixelAt(wxPoint(5, 5));
    EXPECT_EQ(canvas->getGarbageSize(), 0u) << "deleted at the first paint after the drag";
    EXPECT_EQ(Row::alive, 2);
    sim.MouseUp();
    katest::waitFor([&] { return log->count(KaCanvasAction::LEFT_UP) >= 1; });
}

TEST_F(CanvasTest, HoverToolTipsAndDisabledScopes) {
    std::vector<Row*> rows = fillRows(4);
    rows[0]->setToolTip("first row");
    rows[1]->setToolTip("second row");
    rows[1]->setDisabledToolTip("second row is off");
    // A disabled row has two texts; the canvas has to choose the disabled one.
    rows[1]->setEnabled(false);
    // The texts are set but never shown: a shown tip under the pointer would take its motion.
    struct ToolTipsOff {
        ToolTipsOff() { wxToolTip::Enable(false); }
        ~ToolTipsOff() { wxToolTip::Enable(true); }
    } toolTipsOff;
    show();
    canvas->layout(true, LayoutMode::Force);

    pointAt(screenCentre(rows[0]));
    ASSERT_TRUE(katest::waitFor([&] { return canvas->getHoveredScopes().size() == 1; }));
    EXPECT_TRUE(rows[0]->isHovered(FULL_SCOPE_ID));
    EXPECT_EQ(canvas->GetToolTipText(), "first row");
    EXPECT_EQ(log->count(KaCanvasAction::PAINTED_ENTERED), 1);

    log->clear();
    pointAt(screenCentre(rows[1]));
    // Waits for the old row to be left, because the disabled row raises no signal of its own to
    // wait for.
    ASSERT_TRUE(katest::waitFor([&] { return log->count(KaCanvasAction::PAINTED_LEFT) == 1; }));
    EXPECT_TRUE(canvas->getHoveredScopes().empty()) << "a disabled scope is not hovered";
    EXPECT_FALSE(rows[1]->isHovered(FULL_SCOPE_ID));
    EXPECT_FALSE(rows[0]->isHovered(FULL_SCOPE_ID));
    EXPECT_EQ(canvas->GetToolTipText(), "second row is off") << "but it gives its tool tip";
    EXPECT_EQ(log->count(KaCanvasAction::PAINTED_LEFT), 1);
    EXPECT_EQ(log->count(KaCanvasAction::PAINTED_ENTERED), 0);

    // Scrolling under the resting pointer hovers what comes under it.
    log->clear();
    pointAt(screenCentre(rows[2]));
    ASSERT_TRUE(katest::waitFor([&] { return rows[2]->isHovered(FULL_SCOPE_ID); }));
    // The pointer rests at y 100, the centre of row 2; scrolled by 40 it points at scene y 140,
    // the centre of row 3. The hover is checked without processing events, so scroll has to update
    // it itself.
    canvas->scroll(40);
    EXPECT_TRUE(rows[3]->isHovered(FULL_SCOPE_ID));
    EXPECT_FALSE(rows[2]->isHovered(FULL_SCOPE_ID));
    ASSERT_EQ(canvas->getHoveredScopes().size(), 1u);
    EXPECT_EQ(canvas->getHoveredScopes()[0], PaintedScope(rows[3], wxRect(), -10));

    // Leaving the window leaves the hovered scopes.
    log->clear();
    // The frame is 400 pixels wide, so an offset of 500 lies outside it.
    pointAt(frame->GetScreenPosition() + wxPoint(500, 100));
    ASSERT_TRUE(
        katest::waitFor([&] { return log->count(KaCanvasAction::MOUSE_LEFT_CANVAS) == 1; }));
    // The element is left before the canvas is, so a slot for MOUSE_LEFT_CANVAS finds no hovered
    // scopes.
    EXPECT_EQ(log->actions.front(), KaCanvasAction::PAINTED_LEFT);
    EXPECT_TRUE(canvas->getHoveredScopes().empty());
}

TEST_F(CanvasTest, ScrollUpdatesHoverByThePointerOfTheLastMotionOnly) {
    // A scroll or a re-layout takes the pointer from the canvas's own motion and leave events:
    // under a pointer that left, nothing may be hovered; under one that came back, the row
    // below it is, at once.
    std::vector<Row*> rows = fillRows(4);
    show();
    canvas->layout(true, LayoutMode::Force);
    const wxPoint away = frame->GetScreenPosition() + wxPoint(500, 100);
    pointAt(screenCentre(rows[1]));
    ASSERT_TRUE(katest::waitFor([&] { return rows[1]->isHovered(FULL_SCOPE_ID); }));

    struct Step {
        const char* name;
        std::function<void()> act;
        Row* hovered; // none: nothing hovered
    };
    // The steps build on each other, each starting from the scroll position and pointer the last
    // one left. In the first, the pointer at y 60 on row 1 comes to scene y 100 on row 2.
    const std::vector<Step> steps = {
        {"scrolled under the resting pointer", [&] { canvas->scroll(40); }, rows[2]},
        {"the pointer left, then scrolled back",
         [&] {
             pointAt(away);
             ASSERT_TRUE(katest::waitFor(
                 [&] { return log->count(KaCanvasAction::MOUSE_LEFT_CANVAS) >= 1; }));
             canvas->scroll(0);
         },
         nullptr},
        {"re-laid out without the pointer", [&] { canvas->reLayout(LayoutMode::DirtyOnly); },
         nullptr},
        {"the pointer back, then scrolled",
         [&] {
             // Client y 20 is row 0 while the scroll position is 0; after the scroll by 40 the
             // same point is scene y 60, which is row 1.
             pointAt(canvas->ClientToScreen(wxPoint(50, 20)));
             ASSERT_TRUE(katest::waitFor([&] { return rows[0]->isHovered(FULL_SCOPE_ID); }));
             canvas->scroll(40);
         },
         rows[1]},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Checks each row and not just the expected one, so a row that stays hovered by mistake is
        // found too.
        for (Row* row : rows)
            EXPECT_EQ(row->isHovered(FULL_SCOPE_ID), row == step.hovered);
        EXPECT_EQ(canvas->getHoveredScopes().size(), step.hovered ? 1u : 0u);
    }
}

TEST_F(CanvasTest, DisposedSceneIsForgottenBeforeTheNextMotion) {
    // Both ways of dropping a scene, replacing the sizer and clearing, have to forget hover and
    // press in the same way.
    for (bool useClear : {false, true}) {
        std::vector<Row*> rows = fillRows(3);
        show();
        canvas->layout(true, LayoutMode::Force);
        // Another row each time: a second press at the same spot could become a double click.
        Row* row = rows[useClear ? 2 : 1];
        pointAt(screenCentre(row));
        ASSERT_TRUE(katest::waitFor([&] { return row->isHovered(FULL_SCOPE_ID); }));
        sim.MouseDown();
        // Waits for the press to be recorded, so the disposal happens between press and release.
        ASSERT_TRUE(katest::waitFor([&] { return !canvas->getLeftDownScope().isEmpty(); }));

        if (useClear)
            canvas->clear();
        else
            canvas->setSizer(PaintedBoxSizer::create(1, wxVERTICAL));
        // Deletion is deferred, but the canvas's own references to the rows are gone at once; the
        // checks below run before any paint.
        EXPECT_EQ(Row::alive, 3) << "disposed elements live until the next paint";
        EXPECT_TRUE(canvas->getHoveredScopes().empty());
        EXPECT_TRUE(canvas->getLeftDownScope().isEmpty());
        EXPECT_TRUE(canvas->isCanvasEmpty());
        pixelAt(wxPoint(5, 5));
        EXPECT_EQ(Row::alive, 0);

        // Motion, release and leaving after the deletion touch none of the dead rows (the
        // sanitizer build fails here otherwise).
        pointAt(canvas->ClientToScreen(wxPoint(50, 63)));
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
        pointAt(frame->GetScreenPosition() + wxPoint(500, 100));
        katest::processEvents();
        // Forgetting a hovered scope raises no PAINTED_LEFT, neither at the disposal nor when the
        // pointer leaves later; a slot would get an element that is about to be deleted or already
        // is.
        EXPECT_EQ(log->count(KaCanvasAction::PAINTED_LEFT), 0);
        // Empties the canvas for the second pass, which needs a fresh scene and an empty log.
        canvas->setSizer(nullptr);
        log->clear();
    }
}

// A cleared scene's tree leaves the hit tests at once and is destroyed with the scene's
// elements, whether the garbage step comes by its pending call or by a paint, and whether a new
// scene was laid out before it.
TEST_F(CanvasTest, AClearedSceneIsNotHitAndItsTreeGoesWithItsElements) {
    struct Case {
        const char* name;
        bool newScene;
        bool byPaint;
    };
    const Case cases[] = {{"pending call", false, false},
                          {"paint", false, true},
                          {"new scene, pending call", true, false},
                          {"new scene, paint", true, true}};
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row*> rows = fillRows(4);
        canvas->layout(true, LayoutMode::Force);
        // Runs garbage steps and other pending calls now, so that the counts below belong to this
        // scene alone.
        katest::processEvents();
        const std::size_t entries = canvas->getPaintedPanel()->getTreeSize();
        ASSERT_GT(entries, 0u);
        std::vector<wxPoint> centres;
        for (Row* row : rows) {
            // Taken before the clear, because sceneRect looks the rows up in the tree that is
            // about to be retired.
            const wxRect rect = sceneRect(row);
            centres.push_back(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        }
        // Used only to compare addresses. The old rows are still alive during the hit tests, so a
        // new row cannot have the address of an old one.
        const std::set<const Painted*> old(rows.begin(), rows.end());

        canvas->clear();
        EXPECT_TRUE(canvas->isCanvasEmpty());
        // The whole tree is set aside with its entries, which is why the numbers are equal.
        EXPECT_EQ(canvas->getRetiredTreeEntryCount(), entries);
        EXPECT_EQ(Row::alive, 4) << "disposed elements live until the garbage step";
        std::vector<Row*> fresh;
        if (c.newScene) {
            fresh = fillRows(2);
            canvas->layout(true, LayoutMode::Force);
        }
        for (const wxPoint& centre : centres) {
            std::vector<PaintedScope> hits;
            canvas->getPaintedPanel()->findAtPos(centre, hits);
            for (const PaintedScope& hit : hits)
                EXPECT_EQ(old.count(hit.getReference().getPainted()), 0u) << "an old row is hit";
            // Two new rows cover y 0 to 79, so the old centres at 20 and 60 hit them and those at
            // 100 and 140 hit nothing. Without a new scene no centre hits.
            EXPECT_EQ(hits.empty(), !c.newScene || centre.y >= 80);
        }
        if (c.byPaint)
            pixelAt(wxPoint(5, 5));
        else
            katest::processEvents();
        EXPECT_EQ(canvas->getRetiredTreeEntryCount(), 0u);
        EXPECT_EQ(canvas->getGarbageSize(), 0u);
        // Only the rows of the new scene are left, or none if there is no new scene.
        EXPECT_EQ(Row::alive, static_cast<int>(fresh.size()));
        canvas->setSizer(nullptr);
        katest::processEvents();
    }
}

// Items a host takes out of the scene go to the garbage with their nested rows at once, not
// when the scene is disposed; the others keep their order and the sizer's links.
TEST_F(CanvasTest, ErasedSceneItemsGoToTheGarbageWithTheirRows) {
    show();
    PaintedBoxSizer* list = PaintedBoxSizer::create(6, wxVERTICAL);
    std::vector<PaintedSizer*> entries;
    for (int i = 0; i < 6; ++i) {
        // Each entry is a sizer with one row inside, so erasing an entry also has to take along
        // elements nested below it.
        PaintedBoxSizer* entry = PaintedBoxSizer::create(1, wxHORIZONTAL);
        entry->addPainted(new Row(wxSize(-1, 40), ROW_A));
        list->addSizer(entry);
        entries.push_back(entry);
    }
    canvas->setSizer(list);
    canvas->layout(true, LayoutMode::Force);
    katest::processEvents();
    ASSERT_EQ(Row::alive, 6);

    // The list has indices 0 to 5, so 6 is just past the end. A bad index and a null sizer are
    // both refused with false and change nothing.
    EXPECT_FALSE(canvas->eraseSceneItem(list, 6));
    EXPECT_FALSE(canvas->eraseSceneItem(nullptr, 0));
    EXPECT_TRUE(canvas->eraseSceneItem(list, 1));
    EXPECT_TRUE(canvas->isCanvasEmpty()) << "the tree refers to no erased item";
    // Every second of the rest: entries 2 and 4.
    const std::size_t removed = canvas->eraseSceneItems(list, [&](const PaintedSizerItem& item) {
        const PaintedSizer* entry = item.getReference().getSizer();
        return entry == entries[2] || entry == entries[4];
    });
    EXPECT_EQ(removed, 2u);
    EXPECT_EQ(canvas->eraseSceneItems(list, [](const PaintedSizerItem&) { return false; }), 0u);
    ASSERT_EQ(list->size(), 3u);
    const std::vector<PaintedSizer*> kept = {entries[0], entries[3], entries[5]};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(list->getSizerItems()[i].getReference().getSizer(), kept[i]);
        // The parent pointer and the list of child sizers are kept apart from the items, so an
        // erase has to keep all three in step.
        EXPECT_EQ(kept[i]->getParent(), list);
    }
    EXPECT_EQ(list->getChildSizers(), kept);
    EXPECT_EQ(Row::alive, 6) << "erased rows live until the garbage step";
    katest::processEvents();
    EXPECT_EQ(canvas->getGarbageSize(), 0u);
    // One entry erased by index and two by predicate, each with one row: 6 - 3.
    EXPECT_EQ(Row::alive, 3);
    canvas->layout(true, LayoutMode::Force);
    EXPECT_FALSE(canvas->isCanvasEmpty());
    canvas->setSizer(nullptr);
    katest::processEvents();
    EXPECT_EQ(Row::alive, 0);
}

TEST_F(CanvasTest, HostedWindowsFollowTheVisibleArea) {
    auto* hosted = new wxPanel(canvas, wxID_ANY);
    auto* gone = new wxPanel(canvas, wxID_ANY);
    PaintedBoxSizer* list = PaintedBoxSizer::create(4, wxVERTICAL);
    // The heights put the elements at fixed places: this row at y 0 to 99, the hosted window at
    // 100 to 159, the second one at 160 to 219, and a tall row that leaves plenty to scroll.
    auto* top = new Row(wxSize(100, 100), ROW_A);
    auto* host = new Row(hosted, wxSize(100, 60));
    auto* other = new Row(gone, wxSize(100, 60));
    list->addPainted(top);
    list->addPainted(host);
    list->addPainted(other);
    list->addPainted(new Row(wxSize(100, 600), ROW_B));
    canvas->setSizer(list);
    // Hidden beforehand, so that the check after the layout proves that the canvas shows it.
    hosted->Hide();
    show();
    canvas->layout(true, LayoutMode::Force);
    EXPECT_TRUE(hosted->IsShown());
    EXPECT_EQ(hosted->GetRect(), wxRect(0, 100, 100, 60));

    // The window covers scene y 100 to 159. With the view starting at 130, its upper 30 pixels are
    // cut off and the other 30 lie at the top of the client.
    canvas->scroll(130);
    EXPECT_TRUE(hosted->IsShown()) << "half scrolled out";
    EXPECT_EQ(hosted->GetRect(), wxRect(0, 0, 100, 30)) << "the visible part, client coordinates";

    // 160 is the first line below the window, so nothing of it is visible.
    canvas->scroll(160);
    EXPECT_FALSE(hosted->IsShown()) << "fully scrolled out";

    // A hosted window destroyed by its parent is forgotten, not shown or hidden again.
    gone->Destroy();
    // Lets the pending events run, so the row has lost its window before the scrolling visits all
    // hosts.
    katest::processEvents();
    canvas->scroll(1000);
    canvas->scroll(0);
    EXPECT_TRUE(hosted->IsShown());
    EXPECT_FALSE(other->hasWindow());

    // A size event of zero extent only syncs the hosted windows.
    log->clear();
    wxSizeEvent zero(wxSize(0, 0), canvas->GetId());
    zero.SetEventObject(canvas);
    // Scrolls the window out of view before the event; a sync that ignored the scroll position
    // would show it again.
    canvas->scroll(160);
    canvas->GetEventHandler()->ProcessEvent(zero);
    EXPECT_EQ(log->count(KaCanvasAction::CANVAS_RELAYOUTED), 0);
    EXPECT_FALSE(hosted->IsShown());
}

TEST_F(CanvasTest, DropIndicatorAreaIsPaintedOnlyWhenFullySpecified) {
    std::vector<Row*> rows = fillRows(2);
    show();
    canvas->layout(true, LayoutMode::Force);
    auto* indicator = new Row(wxSize(20, 4), wxColour(247, 107, 50));
    // The indicator is in no sizer, so the canvas's layout does not reach it and it has to be laid
    // out by hand.
    indicator->layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    const struct {
        wxRect rect;
        bool painted;
    } cases[] = {
        {wxRect(10, 60, 20, 4), true},
        {wxRect(-1, 60, 20, 4), false},
        {wxRect(10, -1, 20, 4), false},
        {wxRect(10, 60, 0, 4), false},
    };
    for (const auto& c : cases) {
        canvas->setDropIndicatorArea(PaintedScope(indicator, c.rect, FULL_SCOPE_ID));
        // The point lies inside the first rectangle, which spans x 10 to 29 and y 60 to 63. The
        // other cases each leave one value unspecified: x or y of -1, or a width of 0.
        const wxColour seen = pixelAt(wxPoint(20, 62));
        EXPECT_EQ(seen == wxColour(247, 107, 50), c.painted) << c.rect.x << "," << c.rect.width;
    }
    // The canvas keeps a pointer to the indicator, so the area is unset before the indicator is
    // deleted. The pixel then shows the row below again.
    canvas->unsetDropIndicatorArea();
    EXPECT_EQ(pixelAt(wxPoint(20, 62)), ROW_B);
    EXPECT_EQ(pixelAt(wxPoint(20, 20)), ROW_A);
    // The indicator belongs to the test and not to the scene; without this the count of living
    // rows at the end would not be 0.
    delete indicator;
}

TEST_F(CanvasTest, TheScreenShowsTheSceneAndItsDropIndicator) {
    fillRows(2);
    show();
    // Reads the real screen, unlike pixelAt, which draws the canvas itself. It polls because the
    // window system shows a paint some time later.
    const auto shows = [this](wxPoint at, wxColour colour) {
        return katest::waitForScreen(
            canvas, [&](const wxImage& image) { return katest::pixelOf(image, at) == colour; });
    };
    EXPECT_TRUE(shows(wxPoint(20, 20), ROW_A));
    EXPECT_TRUE(shows(wxPoint(20, 62), ROW_B));

    auto* indicator = new Row(wxSize(20, 4), wxColour(247, 107, 50));
    indicator->layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);
    // The area only stores; its users refresh the canvas, as the drop indicators do.
    canvas->setDropIndicatorArea(PaintedScope(indicator, wxRect(10, 60, 20, 4), FULL_SCOPE_ID));
    canvas->Refresh();
    EXPECT_TRUE(shows(wxPoint(20, 62), wxColour(247, 107, 50)));
    canvas->unsetDropIndicatorArea();
    canvas->Refresh();
    EXPECT_TRUE(shows(wxPoint(20, 62), ROW_B));
    delete indicator;
}

TEST_F(CanvasTest, ScrollAnchorPrefersTheFirstRectangleAndElementScopes) {
    // A view of 300 x 200 at (0, 400): the first pass covers (-300, 200) to (600, 800).
    frame->SetClientSize(300, 200);
    // Keeps size events from laying the scene out in between; the test calls layout itself.
    canvas->setAutoLayout(false);
    PaintedAbsoluteSizer* scene = PaintedAbsoluteSizer::create(4);
    auto* far = new Row(wxSize(10, 10), ROW_A);
    auto* near = new Row(wxSize(10, 10), ROW_B);
    // At 585 to 595 and 785 to 795 it lies just inside the first rectangle. The other one, at y
    // 100 to 110, ends above y 200 and so outside it, although it is much nearer to the view.
    scene->addPainted(far, BaseSize<wxPoint>(wxPoint(585, 785)));
    scene->addPainted(near, BaseSize<wxPoint>(wxPoint(0, 100)));
    scene->addPainted(new Row(wxSize(10, 10), ROW_B), BaseSize<wxPoint>(wxPoint(10, 1990)));
    canvas->setSizer(scene);
    show();
    ASSERT_EQ(canvas->GetSize(), wxSize(300, 200));
    canvas->layout(true, LayoutMode::Force);
    canvas->scroll(400);
    const ScrollScopePosition first = canvas->getScrollScopePosition();
    EXPECT_EQ(first.scope.getReference().getPainted(), far)
        << "a scope of the first rectangle wins over a nearer one of a later pass";
    // A ratio is the distance from the view's corner to the element, in units of the element's
    // size: (585 - 0) / 10 = 58.5 and (785 - 400) / 10 = 38.5.
    EXPECT_DOUBLE_EQ(first.ratioX, 58.5);
    EXPECT_DOUBLE_EQ(first.ratioY, 38.5);

    // A window-hosting element's full scope (class 1) loses against a farther element scope.
    auto* window = new wxPanel(canvas, wxID_ANY);
    PaintedAbsoluteSizer* second = PaintedAbsoluteSizer::create(2);
    auto* hosting = new Row(window, wxSize(40, 40));
    auto* plain = new Row(wxSize(10, 10), ROW_A);
    // Sits exactly at the view's corner at (0, 400), the best place by distance, so only its class
    // can make it lose.
    second->addPainted(hosting, BaseSize<wxPoint>(wxPoint(0, 400)));
    second->addPainted(plain, BaseSize<wxPoint>(wxPoint(250, 590)));
    canvas->setSizer(second);
    canvas->layout(true, LayoutMode::Force);
    EXPECT_EQ(canvas->getScrollScopePosition().scope.getReference().getPainted(), plain);

    // Nothing within four view sizes: the nearest scopes by centre are asked.
    PaintedAbsoluteSizer* lonely = PaintedAbsoluteSizer::create(1);
    auto* alone = new Row(wxSize(10, 10), ROW_A);
    // Far beyond four sizes of a 300 x 200 view, so the passes over growing rectangles find
    // nothing.
    lonely->addPainted(alone, BaseSize<wxPoint>(wxPoint(5000, 5000)));
    canvas->setSizer(lonely);
    canvas->layout(true, LayoutMode::Force);
    canvas->scroll(0);
    EXPECT_EQ(canvas->getScrollScopePosition().scope.getReference().getPainted(), alone);
}

TEST_F(CanvasTest, ReLayoutRecommendsThePositionOfTheAnchor) {
    std::vector<Row*> rows = fillRows(40);
    show();
    canvas->setAutoLayout(false);
    canvas->layout(true, LayoutMode::Force);
    canvas->scroll(410); // row 10 starts 10 pixels above the view: ratio y -0.25

    // The cast holds because fillRows sets a PaintedBoxSizer as the root.
    auto* list = static_cast<PaintedBoxSizer*>(canvas->getSizer());
    list->insertPainted(0, new Row(wxSize(-1, 100), ROW_A));
    log->clear();
    canvas->reLayout(LayoutMode::Force);
    EXPECT_EQ(canvas->getScrollAnchor().scope, PaintedScope(rows[10], wxRect(), -10));
    EXPECT_DOUBLE_EQ(canvas->getScrollAnchor().ratioY, -0.25);
    // The inserted 100 pixels move row 10 from 400 to 500. Its ratio of -0.25 times 40 pixels puts
    // the view 10 pixels below the row's top, at 510.
    EXPECT_EQ(canvas->getRecommendedScrollPos(), wxPoint(0, 510));
    // The recommendation comes before CANVAS_RELAYOUTED, so a slot of the latter can already use
    // it. CANVAS_LAYOUTED is not raised by a re-layout.
    EXPECT_EQ(log->actions,
              (std::vector{KaCanvasAction::CANVAS_FILLED, KaCanvasAction::SCROLLING_RECOMMENDED,
                           KaCanvasAction::CANVAS_RELAYOUTED}));

    // Near the end the recommendation stops at the last full view.
    canvas->scroll(1650);
    canvas->reLayout(LayoutMode::DirtyOnly);
    // The largest position at which the view is still filled; a recommendation beyond it would
    // show empty space below the scene.
    const int lastView = canvas->getScrollSize().y - canvas->getScrollViewSize().y;
    EXPECT_EQ(canvas->getRecommendedScrollPos().y, std::min(1650, lastView));

    // The anchor element taken out: no recommendation.
    canvas->scroll(410);
    log->clear();
    // Asks for the anchor at the current position, which is the same element reLayout will choose,
    // so that exactly this one can be taken out.
    const ScrollScopePosition before = canvas->getScrollScopePosition();
    Painted* anchor = before.scope.getReference().getPainted();
    auto it = std::find(rows.begin(), rows.end(), anchor);
    ASSERT_NE(it, rows.end());
    list->remove(anchor);
    canvas->reLayout(LayoutMode::Force);
    // (0, 0) here stands for no recommendation; what tells it from a real one is the missing
    // SCROLLING_RECOMMENDED signal.
    EXPECT_EQ(canvas->getRecommendedScrollPos(), wxPoint(0, 0));
    EXPECT_EQ(log->count(KaCanvasAction::SCROLLING_RECOMMENDED), 0);
    EXPECT_EQ(log->count(KaCanvasAction::CANVAS_RELAYOUTED), 1);
    EXPECT_EQ(canvas->getScrollPos().y, 410) << "the scroll position stays";

    // clear forgets the anchor and the recommendation only.
    canvas->clear();
    EXPECT_TRUE(canvas->getScrollAnchor().scope.isEmpty());
    EXPECT_EQ(canvas->getScrollPos().y, 410);
}

TEST_F(CanvasTest, AutomaticReLayoutRunsOnlyWhenSomethingChanged) {
    // A canvas that has not been laid out yet: the first notification always lays out.
    auto* fresh = new KaCanvas(frame, wxID_ANY, 0, wxString(), false);
    // Hidden, so that it does not cover the fixture's canvas in the same frame.
    fresh->Hide();
    auto* list = PaintedBoxSizer::create(1, wxVERTICAL);
    list->addPainted(new Row(wxSize(30, 30), ROW_A));
    fresh->setSizer(list);
    // A local, so it disconnects at the end of the test body, before the fixture destroys the
    // frame and this canvas with it.
    SignalLog freshLog(fresh);
    fresh->updateSizes();
    EXPECT_EQ(freshLog.count(KaCanvasAction::CANVAS_RELAYOUTED), 1);
    fresh->updateSizes();
    EXPECT_EQ(freshLog.count(KaCanvasAction::CANVAS_RELAYOUTED), 1) << "nothing changed";

    fillRows(3);
    canvas->setVirtualToClientWidth(true);
    show();
    log->clear();
    frame->SetClientSize(300, 300);
    ASSERT_TRUE(katest::waitFor([&] { return canvas->GetSize().x == 300; }));
    katest::processEvents();
    EXPECT_EQ(log->count(KaCanvasAction::CANVAS_RELAYOUTED), 1) << "the width follows the client";
    // The rows expand to the client, so the new width is also the layout width.
    EXPECT_EQ(canvas->getLayoutRect().width, 300);
    frame->SetClientSize(300, 250);
    ASSERT_TRUE(katest::waitFor([&] { return canvas->GetSize().y == 250; }));
    // Gives a wrongly scheduled re-layout the chance to run; otherwise the unchanged count would
    // prove nothing.
    katest::processEvents();
    EXPECT_EQ(log->count(KaCanvasAction::CANVAS_RELAYOUTED), 1) << "the height does not";
}

TEST_F(CanvasTest, PerfLinesWhileDiagnosticLoggingIsOn) {
    fillRows(3);
    show();
    FeatureController* features = FeatureController::getInstance();
    // Remembered so that the feature is switched only if needed and ends up as it was.
    const bool wasOn = features->isFeatureEnabled(FeatureId::DIAGNOSTIC_LOGGING);
    if (!wasOn)
        features->toggleTestOverride(FeatureId::DIAGNOSTIC_LOGGING);
    std::ostringstream captured;
    std::streambuf* previous = std::cerr.rdbuf(captured.rdbuf());
    const std::ios::fmtflags flags = std::cerr.flags();
    const std::streamsize precision = std::cerr.precision();
    // Scientific notation and precision 9 differ from the fixed three decimals of the perf lines,
    // so a format left behind by the canvas shows up in the checks below.
    std::cerr.setf(std::ios::scientific, std::ios::floatfield);
    std::cerr.precision(9);
    canvas->layout(true, LayoutMode::Force);
    canvas->reLayout(LayoutMode::DirtyOnly);
    EXPECT_EQ(std::cerr.flags() & std::ios::floatfield, std::ios::scientific)
        << "the stream's flags are restored";
    EXPECT_EQ(std::cerr.precision(), 9);
    std::cerr.flags(flags);
    std::cerr.precision(precision);
    // Stream state and buffer are restored before the first ASSERT: leaving early would keep
    // std::cerr writing to a local buffer that no longer exists.
    std::cerr.rdbuf(previous);
    if (!wasOn)
        features->toggleTestOverride(FeatureId::DIAGNOSTIC_LOGGING);

    std::vector<std::string> lines;
    std::istringstream in(captured.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The layout writes one line. The re-layout writes three, in the order of its work: the search
    // for the scroll scope, the inner layout, and its own total at the end.
    ASSERT_EQ(lines.size(), 4u) << captured.str();
    const std::string ms = "[0-9]+\\.[0-9]{3}ms";
    const std::regex canvasLine("\\[PGF CanvasPerf\\] total=" + ms + " doLayout=" + ms +
                                " layoutCalls=[0-9]+ fillCanvas=" + ms + " fillTree=" + ms +
                                " collect=" + ms + " treeSpanning=" + ms + " rtreeBuild=" + ms +
                                " spanning=" + ms + " syncHosted=" + ms + " refresh=" + ms +
                                " trees=[0-9]+/0");
    const std::regex scopeLine("\\[PGF CanvasScrollScopePerf\\] total=" + ms + " scrollPos=" + ms +
                               " nearest=" + ms + " select=" + ms + " ratio=" + ms +
                               " nearestCount=[0-9]+");
    const std::regex relayoutLine("\\[PGF CanvasRelayoutPerf\\] mode=DirtyOnly total=" + ms +
                                  " scrollScope=" + ms + " clearOrInvalidate=" + ms +
                                  " layout=" + ms + " recommendedScroll=" + ms +
                                  " afterLayout=" + ms + " refresh=" + ms + " notify=" + ms);
    // regex_match has to cover the whole line, so an added, missing or renamed field fails, and so
    // does a number without exactly three decimals.
    EXPECT_TRUE(std::regex_match(lines[0], canvasLine)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], scopeLine)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], canvasLine)) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], relayoutLine)) << lines[3];
}

/// A frame holding a canvas panel with a list of rows.
class CanvasPanelTest : public ::testing::Test {
protected:
    CanvasPanelTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "panel", wxPoint(40, 40), wxSize(300, 300));
        panel = new KaCanvasPanel(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        canvas = panel->getCanvas();
        canvas->setVirtualToClientWidth(true);
        // Records what the bar reports; Skip passes the event on, so the panel still handles its
        // scrolling.
        panel->getVScrollBar()->Bind(wxEVT_SCROLLBAR, [this](wxCommandEvent& event) {
            barEvents.push_back(event.GetInt());
            event.Skip();
        });
    }
    ~CanvasPanelTest() override {
        frame->Destroy();
        katest::processEvents();
        Row::alive = 0;
    }
    std::vector<Row*> fill(int count, int width = -1) {
        PaintedBoxSizer* list = PaintedBoxSizer::create(count, wxVERTICAL);
        std::vector<Row*> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back(new Row(wxSize(width, 40), i % 2 ? ROW_B : ROW_A));
            // Rows without a given width stretch across the canvas, while a fixed width is kept as
            // it is.
            rows.back()->getStyles()->setExpand(width == -1);
            list->addPainted(rows.back());
        }
        canvas->setSizer(list);
        return rows;
    }

    wxFrame* frame;
    KaCanvasPanel* panel;
    KaCanvas* canvas;
    std::vector<int> barEvents;
};

TEST_F(CanvasPanelTest, BarsShowWhenTheContentNeedsThem) {
    fill(3);
    ASSERT_TRUE(katest::showAndWait(frame));
    panel->layout();
    katest::processEvents();
    // Three rows need 120 pixels and fit into the frame of 300; the twenty rows below need 800 and
    // do not.
    EXPECT_FALSE(panel->getVScrollBar()->IsShown()) << "three rows fit";

    fill(20);
    panel->reLayout();
    katest::processEvents();
    EXPECT_TRUE(panel->getVScrollBar()->IsShown());
    // A visible bar narrows the canvas and does not lie on top of it.
    EXPECT_LT(canvas->GetClientSize().x, panel->GetClientSize().x) << "the bar takes room";
}

TEST_F(CanvasPanelTest, ScrollIsClampedByTheBars) {
    fill(20);
    ASSERT_TRUE(katest::showAndWait(frame));
    panel->layout();
    katest::processEvents();
    // The last position that still fills the view. The panel limits a far too large value to it
    // and a negative one to 0, and the canvas and the bar have to agree on the result.
    const int last = canvas->getScrollSize().y - canvas->getScrollViewSize().y;
    panel->scroll(wxPoint(0, 100000));
    EXPECT_EQ(canvas->getScrollPos().y, last);
    EXPECT_EQ(panel->getVScrollBar()->getScrollPosition(), last);
    panel->scroll(wxPoint(0, -50));
    EXPECT_EQ(canvas->getScrollPos().y, 0);
}

TEST_F(CanvasPanelTest, RecommendationScrollsCanvasAndBarOnce) {
    std::vector<Row*> rows = fill(30);
    ASSERT_TRUE(katest::showAndWait(frame));
    panel->layout();
    katest::processEvents();
    panel->vscroll(400);
    ASSERT_EQ(canvas->getScrollPos().y, 400);
    // Drops events from the scroll just made, so that only those of the re-layout are recorded.
    barEvents.clear();
    SignalLog log(canvas);

    auto* list = static_cast<PaintedBoxSizer*>(canvas->getSizer());
    list->insertPainted(0, new Row(wxSize(-1, 50), ROW_B));
    panel->reLayout();
    EXPECT_EQ(log.count(KaCanvasAction::SCROLLING_RECOMMENDED), 1);
    // The view started exactly at row 10, whose top is at 400; 50 pixels inserted above it move
    // the top, and with it the view, to 450.
    EXPECT_EQ(canvas->getScrollPos().y, 450) << "the anchor moved down by 50 pixels";
    EXPECT_EQ(panel->getVScrollBar()->getScrollPosition(), 450) << "the thumb follows";
    EXPECT_TRUE(barEvents.empty()) << "without a second scroll through the bar";
}

/// A painted switch-like element of a fixed size.
TEST(PGFComponentTest, BestSizeIsTheElementsAndThemesReachIt) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "component", wxPoint(40, 40), wxSize(300, 200));
    auto* element = new Block(wxSize(64, 24));
    wxPGFComponent* control = wxPGFComponent::create(frame, wxID_ANY, element);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 without wxEXPAND leaves the control at its best size instead of stretching it.
    sizer->Add(control, 0);
    frame->SetSizer(sizer);
    control->layout(true, LayoutMode::Force);
    EXPECT_EQ(control->GetBestSize(), wxSize(64, 24));
    ASSERT_TRUE(katest::showAndWait(frame));
    control->SetSize(200, 100);
    katest::processEvents();
    // Laid out again at the larger size, because the best size is to come from the element and not
    // from the client.
    control->layout(true, LayoutMode::Force);
    EXPECT_EQ(control->GetBestSize(), wxSize(64, 24)) << "a larger client does not widen it";
    // Both return the same styles object, so a change made through the control is a change to the
    // element.
    EXPECT_EQ(control->getStyles(), element->getStyles());

    control->applyTheme(Theme::SWITCH);
    // The theme set on the control arrives at the element, which would otherwise keep its old
    // look.
    EXPECT_EQ(element->getTheme(), Theme::SWITCH);
    frame->Destroy();
    katest::processEvents();
}

} // namespace
