// The drop indicators on a real canvas: where the line or the button copy lands (the canvas's
// drop indicator area), what the canvas then paints (read back through a memory device
// context), the composites' choices and the drop target driving its indicator.

#include "dnd/DropIndicators.h"

#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Memoable.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dnd/CodeManagerDropPositionFinder.h"
#include "entityrows/PaintedCode.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include "common/gui_test_app.h"
#include "common/scripted_drag_loop.h"
#include "common/window_pixels.h"
#include "dnd/DnDController.h"
#include "dnd/DropSource.h"
#include "dnd/DropTarget.h"
#include "dnd/InternalDropDataValidator.h"
#include "dnd/PaintedLineDropIndicator.h"
#include "entityrows/PaintedEntity.h"
#include "gui/GuiColours.h"
#include "gui/TextMeasurer.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedButton.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

const wxColour BACKGROUND(255, 255, 255);
// Blue, so that a pixel of a row cannot be taken for one of the orange indicator.
const wxColour ROW(40, 40, 200);

/// A row of a plain label.
class TestRow : public PaintedEntity {
public:
    // Stands in for a real entity row where just level, indentation and toggle matter. It has no
    // object behind it, so getMemoableShPtr answers null.
    explicit TestRow(wxString label) : PaintedEntity(false, Theme::ENTITY_DARK), label(label) {}
    TestRow(const TestRow& other) = default;
    TestRow* clone() const override { return new TestRow(*this); }
    wxString getLabel() const override { return label; }
    std::shared_ptr<Memoable> getMemoableShPtr() const override { return nullptr; }

private:
    wxString label;
};

using katest::pixelOf;
using katest::ScriptedDragLoop;

/// Always answers the position it holds (none when empty).
class FixedFinder : public DropPositionFinder {
public:
    // Target, pointer and drag result are ignored. A test changes the position between two drag
    // events to play a pointer that finds a place or loses it.
    std::optional<DropPosition> findDropPosition(DropTarget*, int, int, wxDragResult) override {
        return position;
    }
    std::optional<DropPosition> position;
};

// Alpha is left out, so a pixel read back from an image equals a colour constant when red, green
// and blue agree.
bool sameColour(const wxColour& a, const wxColour& b) {
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue();
}

/// A frame whose client area is one canvas of 400 x 300 pixels showing a vertical list of three
/// rows of 40 pixels and a button.
class DropIndicatorTest : public ::testing::Test {
protected:
    // Builds the scene from the outside in: frame, canvas, list, rows. The canvas sits in the
    // frame's sizer before the client size is set, so it takes the full 400 x 300. The forced
    // layout after showing gives the elements the rectangles that sceneScope reads.
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "indicators", wxPoint(40, 40), wxDefaultSize);
        canvas = new KaCanvas(frame, wxID_ANY, wxTAB_TRAVERSAL, wxString(), true);
        canvas->SetBackgroundColour(BACKGROUND);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(canvas, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(400, 300);

        list = PaintedBoxSizer::create(4, wxVERTICAL);
        for (int i = 0; i < 3; ++i) {
            // The width of -1 fixes none; together with the expand flag the row takes its width
            // from the list, which is why the tests read row widths from the layout instead of
            // writing them down.
            rows.push_back(new PaintedArea(BaseSize<wxSize>(wxSize(-1, 40)), ROW));
            rows.back()->getStyles()->setExpand(true);
            list->addPainted(rows.back());
        }
        button = new PaintedButton(MERGE_SCOPE, "Merge", "", Theme::TOOLBAR_BUTTON);
        list->addPainted(button);
        canvas->setSizer(list);
        canvas->setVirtualToClientWidth(true);
        ASSERT_TRUE(katest::showAndWait(frame));
        canvas->layout(false, LayoutMode::Force);
        katest::processEvents();
        // Taken from the canvas instead of being a constant, so the expected rectangles are
        // written in terms of t and do not depend on one particular thickness.
        t = dropIndicatorThickness(canvas);
    }
    void TearDown() override {
        // Null after a test that destroyed the frame itself; without the check the frame would be
        // destroyed twice.
        if (frame)
            frame->Destroy();
        katest::processEvents();
    }

    /// The scope of the element in scene coordinates.
    PaintedScope sceneScope(Painted* element, ScopeId id) {
        // The probe carries an empty rectangle: element and id are what identify the scope, and
        // the scope that comes back has the laid out rectangle. A miss is recorded with EXPECT,
        // since ASSERT cannot be used in a function that returns a value, and the caller goes on
        // with an empty scope.
        auto found = canvas->getPaintedPanel()->findScope(PaintedScope(element, wxRect(), id));
        EXPECT_TRUE(found.has_value());
        return found ? *found : PaintedScope();
    }
    // Takes a rectangle of the test's choice instead of the laid out one, so a drop area can have
    // a corner that is easy to recognise in the result.
    PaintedScope listScope(const wxRect& rect) { return PaintedScope(list, rect, -10); }
    // Refers to the canvas's current area, so it has to be read again after an update or a stop.
    const wxRect& shown() { return canvas->getDropIndicatorArea().getRect(); }
    bool isShown() { return !canvas->getDropIndicatorArea().isEmpty(); }

    /// The canvas painted into a bitmap, as an image.
    wxImage paint() { return katest::drawToImage(canvas); }
    /// The scene point as a client point of the canvas.
    wxPoint client(const wxPoint& scene) { return canvas->virtualToClientPos(scene); }

    // The fixture's button is built with the same id that the composite indicators look for. With
    // another id they would take it for an ordinary element and show no copy.
    static constexpr ScopeId MERGE_SCOPE = TextManagerDropIndicator::MERGE_BUTTON_SCOPE;

    wxFrame* frame = nullptr;
    KaCanvas* canvas = nullptr;
    PaintedBoxSizer* list = nullptr;
    std::vector<PaintedArea*> rows;
    PaintedButton* button = nullptr;
    int t = 0;
};

// In a vertical list the line takes the neighbour's width. BEFORE puts its top at the neighbour's
// y minus t, AFTER at the neighbour's lower edge, and both are then kept inside the spanning
// rectangle. With a thickness of 3, a neighbour at y 40 gets its line at 37, while one at y 0
// would get -3 and is moved to 0.
TEST_F(DropIndicatorTest, TheLineInAVerticalListStandsAboveOrBelowTheNeighbourAndStaysInside) {
    ASSERT_GT(t, 0);
    LineDropIndicator indicator(canvas);
    const wxRect first = sceneScope(rows[0], -10).getRect();
    const wxRect second = sceneScope(rows[1], -10).getRect();
    // The rows touch, so a gap has two possible lines: AFTER the first covers the top of the
    // second row, BEFORE the second covers the bottom of the first. They lie t pixels apart, which
    // is why the cases expect different positions.
    ASSERT_EQ(second.y, first.y + first.height);
    const wxRect& spanning = canvas->getSpanningRect();
    // A neighbour whose bottom is the spanning rectangle's bottom.
    const wxRect last(0, spanning.GetBottom() + 1 - 40, first.width, 40);
    struct Case {
        wxRect neighbor;
        RelativePosition relation;
        wxPoint expected;
    };
    const std::vector<Case> cases = {
        {first, RelativePosition::BEFORE, wxPoint(first.x, 0)}, // clamped at the top
        {second, RelativePosition::BEFORE, wxPoint(second.x, second.y - t)},
        {first, RelativePosition::AFTER, wxPoint(first.x, first.y + first.height)},
        {last, RelativePosition::AFTER, wxPoint(0, last.y + last.height - t)}, // moved up
        {second, RelativePosition::NONE, wxPoint(5, 7)}, // the drop area's corner
    };
    for (const Case& c : cases) {
        // The neighbour's element is the same in the whole table and just its rectangle changes.
        // The line therefore has to be placed by the scope's rectangle, not by where the element
        // stands on the canvas.
        const DropPosition position(wxPoint(1, 1), listScope(wxRect(5, 7, 300, 200)),
                                    PaintedScope(rows[1], c.neighbor, -10), c.relation,
                                    wxDefaultPosition);
        indicator.updateIndicator(position, wxDragMove);
        ASSERT_TRUE(isShown());
        // The canvas refers to an element that belongs to the indicator, so the two lifetimes are
        // tied together.
        EXPECT_EQ(canvas->getDropIndicatorArea().getReference().getPainted(), indicator.getLine());
        EXPECT_EQ(canvas->getDropIndicatorArea().getId(), PaintedLineDropIndicator::LINE_SCOPE);
        EXPECT_EQ(shown(), wxRect(c.expected, wxSize(c.neighbor.width, t)))
            << "relation " << static_cast<int>(c.relation) << " neighbour y " << c.neighbor.y;
    }

    // Without a neighbour the line keeps its last size at the drop area's corner.
    indicator.updateIndicator(DropPosition(wxPoint(1, 1), listScope(wxRect(9, 11, 50, 50)),
                                           PaintedScope(), RelativePosition::AFTER,
                                           wxDefaultPosition),
                              wxDragMove);
    // The last case had the second row as its neighbour, so its width is the one kept; the 50
    // pixels of the drop area play no part.
    EXPECT_EQ(shown(), wxRect(9, 11, second.width, t));

    indicator.stopIndicator();
    EXPECT_FALSE(isShown());
}

// Beside elements the line moves along x instead of y: BEFORE gives the neighbour's x minus t,
// AFTER its right edge, so x 100 and width 60 lead to 160. For a neighbour that is not rotated the
// line itself still lies flat, as wide as the neighbour and t high.
TEST_F(DropIndicatorTest, TheLineBesideElementsStandsLeftOrRightAndFollowsARotatedNeighbour) {
    LineDropIndicator indicator(canvas);
    // Never added to the canvas, so the test owns it. It serves as the drop area's element, whose
    // horizontal direction makes the indicator work side by side.
    std::unique_ptr<PaintedBoxSizer> across(PaintedBoxSizer::create(2, wxHORIZONTAL));
    PaintedArea upright(BaseSize<wxSize>(wxSize(30, 80)), ROW);
    upright.getStyles()->setRotate(-90.0);
    const wxRect& spanning = canvas->getSpanningRect();
    // For a spanning width of 400 GetRight is 399, so the neighbour covers 370 to 399. A line
    // AFTER it would start at 400 and is pulled back by t, not by its own width of 30.
    const wxRect atRight(spanning.GetRight() + 1 - 30, 50, 30, 80);
    struct Case {
        PaintedScope area;
        Painted* neighbor;
        wxRect rect;
        RelativePosition relation;
        wxRect expected;
    };
    const std::vector<Case> cases = {
        {PaintedScope(across.get(), wxRect(0, 0, 300, 80), -10), rows[0], wxRect(100, 50, 60, 20),
         RelativePosition::BEFORE, wxRect(100 - t, 50, 60, t)},
        {PaintedScope(across.get(), wxRect(0, 0, 300, 80), -10), rows[0], wxRect(1, 50, 60, 20),
         RelativePosition::BEFORE, wxRect(0, 50, 60, t)},
        {PaintedScope(across.get(), wxRect(0, 0, 300, 80), -10), rows[0], wxRect(100, 50, 60, 20),
         RelativePosition::AFTER, wxRect(160, 50, 60, t)},
        // An area of an element is treated as side by side, and a line at the right edge moves
        // left into the canvas.
        {PaintedScope(rows[2], wxRect(0, 0, 10, 10), -10), rows[0], atRight,
         RelativePosition::AFTER, wxRect(atRight.GetRight() + 1 - t, 50, 30, t)},
    };
    for (const Case& c : cases) {
        indicator.updateIndicator(DropPosition(wxPoint(1, 1), c.area,
                                               PaintedScope(c.neighbor, c.rect, -10), c.relation,
                                               wxDefaultPosition),
                                  wxDragMove);
        EXPECT_EQ(shown(), c.expected) << "neighbour " << c.rect.x << "," << c.rect.y;
    }

    // Beside an element turned by -90 degrees the line turns too; its length is the neighbour's
    // height.
    indicator.updateIndicator(DropPosition(wxPoint(1, 1),
                                           PaintedScope(across.get(), wxRect(0, 0, 300, 80), -10),
                                           PaintedScope(&upright, wxRect(100, 0, 30, 80), -10),
                                           RelativePosition::AFTER, wxDefaultPosition),
                              wxDragMove);
    EXPECT_EQ(indicator.getLine()->getStyles()->getRotate(), -90.0);
    // The rotated neighbour is 30 wide and 80 high, so the line's length before turning is 80. It
    // starts at x 130, which is 100 plus the width of 30.
    EXPECT_EQ(indicator.getLine()->getStyles()->getAbsoluteWidth(), 80);
    EXPECT_EQ(shown().GetPosition(), wxPoint(130, 0));
    // Compares the longer and the shorter side, so the check does not depend on which of them the
    // turned rectangle calls its width.
    EXPECT_EQ(std::max(shown().width, shown().height), 80);
    EXPECT_EQ(std::min(shown().width, shown().height), t);
}

TEST_F(DropIndicatorTest, TheCanvasPaintsTheLineInOrangeOverTheRowsUntilItIsStopped) {
    LineDropIndicator indicator(canvas);
    const wxRect second = sceneScope(rows[1], -10).getRect();
    indicator.updateIndicator(DropPosition(wxPoint(1, 1), listScope(wxRect(0, 0, 400, 200)),
                                           PaintedScope(rows[1], second, -10),
                                           RelativePosition::BEFORE, wxDefaultPosition),
                              wxDragMove);
    // The middle of the line's thickness. With a row at y 40 and t of 3 the line covers 37 to 39
    // and the sample is taken at 38, away from both edges.
    const wxPoint inLine = client(wxPoint(second.x + second.width / 2, second.y - t + t / 2));
    // Lies inside the second row, clear of the line above it, and shows that the line does not
    // spill downwards.
    const wxPoint belowLine = client(wxPoint(second.x + second.width / 2, second.y + t + 2));
    const wxImage with = paint();
    EXPECT_TRUE(sameColour(pixelOf(with, inLine), KA_ORANGE))
        << pixelOf(with, inLine).GetAsString();
    EXPECT_TRUE(sameColour(pixelOf(with, belowLine), ROW));

    indicator.stopIndicator();
    const wxImage without = paint();
    // The line stood on the lowest pixels of the first row, so the row colour, not the background,
    // has to come back at this point.
    EXPECT_TRUE(sameColour(pixelOf(without, inLine), ROW)) << "after stopping the row shows again";
}

// These indicators do not work out a place from the neighbour's edges: they start at the indicator
// point that the position carries, the last argument. The neighbour just supplies the width, so a
// position lacking either of the two leaves nothing to draw.
TEST_F(DropIndicatorTest, ManagerLinesStartAtTheIndicatorPointOrShowNothing) {
    const wxRect row(0, 40, 300, 30);
    const PaintedScope area = listScope(wxRect(0, 0, 400, 200));
    const PaintedScope neighbor(rows[1], row, -10);
    {
        MnemonicManagerDropIndicator mnemonic(canvas);
        mnemonic.updateIndicator(
            DropPosition(wxPoint(1, 1), area, neighbor, RelativePosition::AFTER, wxPoint(12, 70)),
            wxDragMove);
        EXPECT_EQ(shown(), wxRect(12, 70, 300, t)) << "as wide as the neighbour";
        // No neighbour, a neighbour that is no element, the default point: nothing.
        const std::vector<DropPosition> nothing = {
            DropPosition(wxPoint(1, 1), area, PaintedScope(), RelativePosition::AFTER,
                         wxPoint(12, 70)),
            DropPosition(wxPoint(1, 1), area, listScope(row), RelativePosition::AFTER,
                         wxPoint(12, 70)),
            DropPosition(wxPoint(1, 1), area, neighbor, RelativePosition::AFTER, wxDefaultPosition),
        };
        for (const DropPosition& position : nothing) {
            // A valid position is shown first in each round. Otherwise the hidden state could be
            // left over from the round before and would not prove that the incomplete position
            // clears the line.
            mnemonic.updateIndicator(DropPosition(wxPoint(1, 1), area, neighbor,
                                                  RelativePosition::AFTER, wxPoint(12, 70)),
                                     wxDragMove);
            ASSERT_TRUE(isShown());
            mnemonic.updateIndicator(position, wxDragMove);
            EXPECT_FALSE(isShown());
        }
    }
    {
        // The code line runs from the level's indentation to the row's last pixel column; a
        // point further right (one level deeper) moves its start.
        CodeManagerLineDropIndicator code(canvas);
        for (int x : {0, 24, 48}) {
            code.updateIndicator(DropPosition(wxPoint(1, 1), area, neighbor,
                                              RelativePosition::AFTER, wxPoint(x, 70)),
                                 wxDragMove);
            // The row covers the columns 0 to 299. For x 24 the width is 275, so the line covers
            // 24 to 298 and leaves the last column free. The mnemonic line above is not shortened
            // in this way and keeps the full 300 wherever it starts.
            EXPECT_EQ(shown(), wxRect(x, 70, 299 - x, t));
        }
    }
}

TEST_F(DropIndicatorTest, TheTextLineOverAnIndentedRowBeginsAtItsIndentation) {
    // Installed before the row is laid out, so that the label is measured with fixed numbers and
    // the result does not depend on the fonts of the machine.
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};
    TestRow row("abc");
    row.getStyles()->setScaledIndent(16);
    row.setWithLevelIndent(true);
    row.setWithCollapsible(true);
    row.setLevel(2);
    // The row is not part of the canvas, so it has to be laid out by hand. The indent read below
    // is a result of this call: level 2 times 16 at a scale of 1.0 gives 32.
    row.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, 300, -1), Boundaries(),
               LayoutMode::Force);
    ASSERT_EQ(row.getIndent(), 32);
    const int toggle = row.getScalableCollapsibleWidth();
    ASSERT_GT(toggle, 0);

    TextManagerLineDropIndicator text(canvas);
    const PaintedScope area = listScope(wxRect(0, 0, 400, 200));
    text.updateIndicator(DropPosition(wxPoint(1, 1), area,
                                      PaintedScope(&row, wxRect(0, 100, 300, 44), -10),
                                      RelativePosition::BEFORE, wxPoint(0, 96)),
                         wxDragMove);
    // The y of 96 comes from the indicator point, not from the neighbour's top at 100. The x is
    // the point's 0 plus 32 plus the toggle's width, and the line keeps the row's full width of
    // 300 although it starts further right.
    EXPECT_EQ(shown(), wxRect(32 + toggle, 96, 300, t))
        << "moved by indent and toggle, as wide as the row";

    // At the top level only the indentation kept from the last layout counts.
    row.setLevel(0);
    text.updateIndicator(DropPosition(wxPoint(1, 1), area,
                                      PaintedScope(&row, wxRect(0, 100, 300, 44), -10),
                                      RelativePosition::BEFORE, wxPoint(0, 96)),
                         wxDragMove);
    // No layout follows the change of level, so the indent still reads 32, while the toggle's
    // width no longer counts: the start moves from 32 + toggle to 32.
    EXPECT_EQ(shown(), wxRect(32, 96, 300, t));

    // A neighbour that is no row: the plain line.
    text.updateIndicator(DropPosition(wxPoint(1, 1), area,
                                      PaintedScope(rows[0], wxRect(0, 100, 300, 44), -10),
                                      RelativePosition::BEFORE, wxPoint(0, 96)),
                         wxDragMove);
    // The rows of the fixture are plain areas without level or toggle, so the line stays at the x
    // of the indicator point.
    EXPECT_EQ(shown(), wxRect(0, 96, 300, t));
}

// The indicator highlights a button by laying a copy in another theme over it instead of changing
// the button itself. Hiding the highlight then just means clearing the canvas's drop indicator
// area, with no theme to restore.
TEST_F(DropIndicatorTest, TheButtonCopyInTheDropThemeCoversTheButtonAndIsMadeOnce) {
    ButtonDropIndicator indicator(canvas);
    // Not a button: nothing, and no copy.
    indicator.updateIndicator(DropPosition(wxPoint(1, 1), sceneScope(rows[0], -10), PaintedScope(),
                                           RelativePosition::NONE, wxDefaultPosition),
                              wxDragMove);
    EXPECT_FALSE(isShown());
    // The copy is made on the first position that really is on a button, so positions elsewhere
    // must not create one.
    EXPECT_EQ(indicator.getButtonCopy(), nullptr);

    const PaintedScope onButton = sceneScope(button, MERGE_SCOPE);
    const DropPosition position(wxPoint(1, 1), onButton, PaintedScope(), RelativePosition::NONE,
                                wxDefaultPosition);
    indicator.updateIndicator(position, wxDragCopy);
    PaintedButton* copy = indicator.getButtonCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, button);
    EXPECT_EQ(copy->getTheme(), ButtonDropIndicator::DROP_THEME);
    EXPECT_EQ(button->getTheme(), Theme::TOOLBAR_BUTTON) << "the original keeps its theme";
    ASSERT_TRUE(isShown());
    EXPECT_EQ(canvas->getDropIndicatorArea().getReference().getPainted(), copy);
    // The copy keeps the button's scope id. The id alone can therefore not tell the two apart, and
    // the painted element has to be compared as well.
    EXPECT_EQ(canvas->getDropIndicatorArea().getId(), MERGE_SCOPE);
    EXPECT_EQ(shown().GetPosition(), onButton.getRect().GetPosition());
    // Same corner and same size: a smaller copy would leave an edge of the button visible around
    // it.
    EXPECT_EQ(shown().GetSize(), onButton.getRect().GetSize());

    // By pixel: the original button is not orange, its copy is, where the button stands.
    const wxRect rect = onButton.getRect();
    // Three pixels in from the left edge at half height, a spot where the button's fill is
    // expected.
    const wxPoint inside = client(wxPoint(rect.x + 3, rect.y + rect.height / 2));
    const wxImage with = paint();
    EXPECT_TRUE(sameColour(pixelOf(with, inside), KA_ORANGE))
        << pixelOf(with, inside).GetAsString();
    indicator.stopIndicator();
    EXPECT_FALSE(isShown());
    const wxImage without = paint();
    // Checks just that the orange is gone; the exact colour of the button belongs to its theme.
    EXPECT_FALSE(sameColour(pixelOf(without, inside), KA_ORANGE));

    // Later drops reuse the copy.
    indicator.updateIndicator(position, wxDragCopy);
    // Stopping hides the copy but does not delete it, so the same pointer has to come back for the
    // same button.
    EXPECT_EQ(indicator.getButtonCopy(), copy);
}

// The canvas refers to an element the indicator owns. An indicator that goes while it is shown
// must therefore clear the canvas's area first, or the next paint would use a deleted element.
// Both orders are covered here: the indicator going before the canvas, and the canvas going first.
TEST_F(DropIndicatorTest, AnIndicatorThatGoesLeavesTheCanvasNothingOfItsToPaint) {
    const PaintedScope onButton = sceneScope(button, MERGE_SCOPE);
    {
        ButtonDropIndicator indicator(canvas);
        indicator.updateIndicator(DropPosition(wxPoint(1, 1), onButton, PaintedScope(),
                                               RelativePosition::NONE, wxDefaultPosition),
                                  wxDragCopy);
        ASSERT_TRUE(isShown());
    }
    EXPECT_FALSE(isShown()) << "the copy is deleted with its indicator";
    // Painting would reach the deleted copy if the area still pointed to it.
    paint();

    // A canvas that goes while its target's indicator shows a line.
    auto* target = new DropTarget(canvas);
    auto ownedIndicator = std::make_unique<LineDropIndicator>(canvas);
    // Ownership moves to the target in the next step; the plain pointer is kept to drive the
    // indicator and must not be used once the frame is destroyed.
    LineDropIndicator* indicator = ownedIndicator.get();
    target->setDropIndicator(std::move(ownedIndicator));
    // From here on the window owns the target, which is why it was created with new and is not
    // deleted in the test.
    canvas->SetDropTarget(target);
    const wxRect second = sceneScope(rows[1], -10).getRect();
    indicator->updateIndicator(DropPosition(wxPoint(1, 1), listScope(wxRect(0, 0, 400, 200)),
                                            PaintedScope(rows[1], second, -10),
                                            RelativePosition::BEFORE, wxDefaultPosition),
                               wxDragMove);
    ASSERT_TRUE(isShown());
    // Counted while the target still exists and compared relatively, so other registered targets
    // do not disturb the check.
    const std::size_t targets = DnDController::getInstance()->getDropTargets().size();
    frame->Destroy();
    // Keeps TearDown from destroying the frame a second time.
    frame = nullptr;
    katest::processEvents();
    EXPECT_EQ(DnDController::getInstance()->getDropTargets().size(), targets - 1)
        << "the target went with its canvas";
}

// A composite chooses by the position: on the merge button it shows the copy, between rows with a
// neighbour and an indicator point the line, and on a row without a neighbour nothing. The canvas
// has a single drop indicator area, so a new choice replaces what was shown before.
TEST_F(DropIndicatorTest, TheCompositesPickLineButtonOrNothing) {
    const PaintedScope onButton = sceneScope(button, MERGE_SCOPE);
    const wxRect second = sceneScope(rows[1], -10).getRect();
    const DropPosition between(wxPoint(1, 1), listScope(wxRect(0, 0, 400, 200)),
                               PaintedScope(rows[1], second, -10), RelativePosition::BEFORE,
                               wxPoint(0, second.y - t));
    const DropPosition onMerge(wxPoint(1, 1), onButton, PaintedScope(), RelativePosition::NONE,
                               wxDefaultPosition);
    const DropPosition onRow(wxPoint(1, 1), sceneScope(rows[0], -10), PaintedScope(),
                             RelativePosition::NONE, wxDefaultPosition);
    auto showsCopy = [&] {
        // The button itself has the same id, so the element is compared too: it has to be the
        // copy.
        return isShown() && canvas->getDropIndicatorArea().getId() == MERGE_SCOPE &&
               canvas->getDropIndicatorArea().getReference().getPainted() != button;
    };
    auto showsLine = [&] {
        return isShown() &&
               canvas->getDropIndicatorArea().getId() == PaintedLineDropIndicator::LINE_SCOPE;
    };

    TextManagerDropIndicator text(canvas);
    text.updateIndicator(onMerge, wxDragMove);
    EXPECT_TRUE(showsCopy());
    text.updateIndicator(between, wxDragMove);
    EXPECT_TRUE(showsLine());
    text.updateIndicator(onRow, wxDragMove);
    EXPECT_FALSE(isShown());

    CodeManagerDropIndicator code(canvas);
    code.updateIndicator(onMerge, wxDragMove);
    EXPECT_TRUE(showsCopy());
    code.updateIndicator(between, wxDragMove);
    EXPECT_TRUE(showsLine());
    code.updateIndicator(DropPosition(), wxDragMove);
    EXPECT_FALSE(isShown()) << "an invalid position shows nothing";
    code.updateIndicator(between, wxDragMove);
    code.stopIndicator();
    EXPECT_FALSE(isShown());
}

TEST_F(DropIndicatorTest, TheGroupIndicatorFollowsTheKindOfTheDrag) {
    auto* add = new PaintedButton(GroupManagerDropIndicator::ADD_BUTTON_SCOPE, "Add", "",
                                  Theme::TOOLBAR_BUTTON);
    list->addPainted(add);
    // The button was added after the fixture's layout; without another layout it would have no
    // rectangle for sceneScope to find.
    canvas->layout(false, LayoutMode::Force);
    const PaintedScope onAdd = sceneScope(add, GroupManagerDropIndicator::ADD_BUTTON_SCOPE);
    const PaintedScope onMerge = sceneScope(button, MERGE_SCOPE);
    const wxRect second = sceneScope(rows[1], -10).getRect();
    const DropPosition between(wxPoint(1, 1), listScope(wxRect(0, 0, 400, 200)),
                               PaintedScope(rows[1], second, -10), RelativePosition::BEFORE,
                               wxPoint(0, second.y - t));
    const DropPosition overAdd(wxPoint(1, 1), onAdd, PaintedScope(), RelativePosition::NONE,
                               wxDefaultPosition);
    const DropPosition overMerge(wxPoint(1, 1), onMerge, PaintedScope(), RelativePosition::NONE,
                                 wxDefaultPosition);

    DropTarget target(canvas);
    // Takes the target as well, because what it shows depends on which source is being dragged,
    // and the target knows the active one.
    GroupManagerDropIndicator indicator(canvas, &target);
    // Outside a drag nothing shows.
    indicator.updateIndicator(between, wxDragMove);
    EXPECT_FALSE(isShown());

    // What each kind of drag shows over the gap, the merge and the add button: the area's id
    // and whether the original element is shown (it never is).
    auto what = [&](const DropPosition& position) -> ScopeId {
        indicator.updateIndicator(position, wxDragMove);
        if (!isShown())
            return -1;
        const Painted* painted = canvas->getDropIndicatorArea().getReference().getPainted();
        EXPECT_NE(painted, button);
        EXPECT_NE(painted, add);
        return canvas->getDropIndicatorArea().getId();
    };
    struct Case {
        DropSourceId id;
        bool withHandle;
        ScopeId gap, merge, addButton;
    };
    const ScopeId line = PaintedLineDropIndicator::LINE_SCOPE;
    const ScopeId addId = GroupManagerDropIndicator::ADD_BUTTON_SCOPE;
    // Text and AI dialog sources light up just the add button. A group source lights up gap, merge
    // and add button, but needs a drag handle: without one the same id shows nothing. The source
    // id 5 is none of the named ones and stays without an indicator even with a handle.
    const std::vector<Case> cases = {
        {GroupManagerDropIndicator::TEXT_SOURCE, true, -1, -1, addId},
        {GroupManagerDropIndicator::AI_DIALOG_SOURCE, true, -1, -1, addId},
        {GroupManagerDropIndicator::GROUP_SOURCE, true, line, MERGE_SCOPE, addId},
        {GroupManagerDropIndicator::GROUP_SOURCE, false, -1, -1, -1},
        {5, true, -1, -1, -1},
    };
    ScriptedDragLoop loop;
    for (const Case& c : cases) {
        DropSource source(canvas, c.id);
        if (c.withHandle)
            source.setDragHandle(rows[2]);
        std::vector<ScopeId> seen;
        // The checks have to run inside the script, since the target reports an active source
        // while DoDragDrop is running. Outside of it the indicator would show nothing, as tested
        // above.
        loop.script = [&](DropSourceBase&) {
            EXPECT_EQ(target.getActiveDropSource(), c.id);
            // Braced initialisers are evaluated from left to right, so the indicator visits gap,
            // merge and add button in the order of the table's columns.
            seen = {what(between), what(overMerge), what(overAdd)};
            return wxDragNone;
        };
        source.DoDragDrop(wxDrag_AllowMove);
        EXPECT_EQ(seen, (std::vector<ScopeId>{c.gap, c.merge, c.addButton}))
            << "source " << c.id << (c.withHandle ? " with handle" : " without handle");
    }
    indicator.stopIndicator();
    EXPECT_FALSE(isShown());
}

// The drag events are called by hand, in a fixed order, on a target that is not attached to the
// canvas. The finder decides whether there is a place, and the target has to pass that on: update
// the indicator when there is one, stop it when there is none or the pointer leaves.
TEST_F(DropIndicatorTest, TheDropTargetShowsItsIndicatorWhileAPlaceIsFoundAndHidesItAfter) {
    auto ownedFinder = std::make_unique<FixedFinder>();
    // The target takes over the finder; this pointer stays valid as long as the target lives and
    // lets the script change the answer in the middle of the drag.
    FixedFinder* finder = ownedFinder.get();
    DropTarget target(canvas, std::move(ownedFinder));
    target.setDropIndicator(std::make_unique<LineDropIndicator>(canvas));
    const wxRect second = sceneScope(rows[1], -10).getRect();
    finder->position = DropPosition(wxPoint(1, 1), listScope(wxRect(0, 0, 400, 200)),
                                    PaintedScope(rows[1], second, -10), RelativePosition::BEFORE,
                                    wxDefaultPosition);
    // Matches the type of the source's data, the int 5 set below.
    target.addInternalValidator(std::make_shared<InternalDropDataValidator<int>>());
    ScriptedDragLoop loop;
    DropSource source(canvas, 2);
    source.setInternalData(5);
    std::vector<bool> seen;
    loop.script = [&](DropSourceBase&) {
        target.OnEnter(10, 10, wxDragMove);
        seen.push_back(isShown());
        finder->position.reset();
        target.OnDragOver(10, 12, wxDragMove);
        seen.push_back(isShown()); // no place: hidden
        finder->position = DropPosition(wxPoint(1, 1), listScope(wxRect(0, 0, 400, 200)),
                                        PaintedScope(rows[1], second, -10), RelativePosition::AFTER,
                                        wxDefaultPosition);
        target.OnDragOver(10, 14, wxDragMove);
        seen.push_back(isShown());
        target.OnLeave();
        seen.push_back(isShown());
        // The finder still holds the last position, so entering again shows the line. The script
        // ends without leaving, which keeps the line visible until the drag is over and gives the
        // last check something to prove.
        target.OnEnter(10, 14, wxDragMove);
        seen.push_back(isShown());
        return wxDragNone;
    };
    source.DoDragDrop(wxDrag_AllowMove);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_FALSE(isShown()) << "the end of the drag hides the indicator";
}

// Over one and the same row the pointer's x selects the level of the drop. The finder turns x into
// a position, the code line indicator draws it, and the line's start has to show the chosen level.
TEST_F(DropIndicatorTest, TheCodeLineStartFollowsTheLevelThePointerChooses) {
    registerUiTextTables();
    Inits::setLanguage();
    std::shared_ptr<Project> project = ProjectRegistry::create();
    Project::setActiveProject(project);
    const std::shared_ptr<Code> root = project->getRootCode();
    // The tree is A with its child A1, then B and C, so A1 is the one nested row and is followed
    // by a row of a lower level. That makes three levels possible below it: sibling, one step out,
    // one step in.
    const auto a = CodeRegistry::create(root, u"A", -1, false);
    const auto a1 = CodeRegistry::create(a, u"A1", -1, false);
    const auto b = CodeRegistry::create(root, u"B", -1, false);
    const auto c = CodeRegistry::create(root, u"C", -1, false);
    // Dropping into A1 creates a third level below the root (A, A1, the dragged code), which the
    // project has to permit.
    ASSERT_GE(project->getMaxCodeDepth(), 3);
    {
        auto* codes = PaintedBoxSizer::create(4, wxVERTICAL);
        PaintedCode* nested = nullptr;
        for (const auto& code : {a, a1, b, c}) {
            auto* row = new PaintedCode(code, false, Theme::ENTITY_DARK);
            row->setWithLevelIndent(true);
            row->updateLevel();
            row->getStyles()->setScaledIndent(16).setExpand(true);
            row->setBusinessId(code->getId());
            codes->addPainted(row);
            if (code == a1)
                nested = row;
        }
        codes->getStyles()->setDropMoveAllowed(true);
        codes->setExposeFullScope(true);
        // From here on the canvas shows the code rows instead of the fixture's list, so the
        // fixture's rows and button are not used in this test.
        canvas->setSizer(codes);
        canvas->layout(false, LayoutMode::Force);
        // The full scope is looked up after a first layout, and a second forced layout follows the
        // change to it.
        codes->findScope(FULL_SCOPE_ID)->setDropMoveAllowed(true);
        canvas->layout(false, LayoutMode::Force);

        CodeManagerDropPositionFinder finder(canvas);
        CodeManagerLineDropIndicator indicator(canvas);
        const wxRect row = sceneScope(nested, -10).getRect();
        const int g = nested->getStyles()->getScaledIndent();
        const int toggle = nested->getScalableCollapsibleWidth();
        ASSERT_GT(g, 1);
        // A1 is on level 1, so one indent is added behind the toggle. With row.x 0, a toggle of 10
        // and an indent of 16 this gives 26.
        const int labelStart = row.x + toggle + g; // level 1
        // std::any gives its value back just for the exact type stored, so C is first converted to
        // the Memoable base and then held weakly, not passed as a pointer to Code.
        const std::any dragged = std::weak_ptr<Memoable>(std::static_pointer_cast<Memoable>(c));
        const int y = row.y + row.height - 3; // lower half
        struct Case {
            int x;
            int lineStart;
        };
        // With the numbers 0, 10 and 16 the label starts at 26. Pointer x 28 keeps the line at 26,
        // x 10 moves it out to 10, and x 76 moves it to 42: although the pointer is three indents
        // to the right, the line goes in by just one level.
        const std::vector<Case> cases = {
            {labelStart + 2, labelStart},             // a sibling of A1
            {labelStart - g, row.x + toggle},         // out to the top level
            {labelStart + 3 * g + 2, labelStart + g}, // into A1 as its first child
        };
        for (const Case& k : cases) {
            // The finder expects client coordinates as a drag event would deliver them, whereas
            // the cases are written in scene coordinates.
            const wxPoint client = canvas->virtualToClientPos(wxPoint(k.x, y));
            const auto found = finder.findDropPositionFor(dragged, client.x, client.y, wxDragMove);
            ASSERT_TRUE(found) << k.x;
            indicator.updateIndicator(*found, wxDragMove);
            ASSERT_TRUE(isShown()) << k.x;
            EXPECT_EQ(shown().x, k.lineStart) << k.x;
            EXPECT_EQ(shown().GetRight(), row.GetRight() - 1)
                << "ends before the row's last column";
        }
        indicator.stopIndicator();
    }
    // The active project is shared state, so it is cleared for the tests that follow, after finder
    // and indicator have gone with their block.
    Project::setActiveProject(nullptr);
}

} // namespace
