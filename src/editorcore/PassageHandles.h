#pragma once

#include "data/PassageHandler.h"
#include "editorcore/Geometry.h"
#include "utils/CoreColour.h"
#include "utils/Range.h"

#include <memory>
#include <vector>

class Block;
class Command;
class Passage;
class Project;

/// The editor's two drag handles: a knob above the start and below the end of one passage (the
/// active selection, or a coding, comment or meta-information range picked in the text).
/// Dragging a handle resizes the passage: a selection at once, any other passage through a
/// working range that is committed as one undo step when the drag ends.
///
/// This is the display-free part: the weakly held passage, the held handle, the working range,
/// the hit rectangles laid out from caret rectangles, the drag arithmetic and the commit. The
/// window hit-tests, draws the knobs and repaints. Rectangles are in window coordinates. The
/// editor holds the handles by `std::shared_ptr`, so that the set-passage commands of its undo
/// history reach them weakly. GUI thread only.
class PassageHandles : public PassageHandler {
public:
    enum Held { HELD_NONE = 0, HELD_START = 1, HELD_END = 2 };

    /// The unscaled sizes in pixels.
    static constexpr int END_HANDLE_SHIFT_BASE = 2;
    static constexpr int HANDLE_SIZE_BASE = 20;
    static constexpr int KNOB_RADIUS_BASE = 5;
    static constexpr int LINE_WIDTH_BASE = 2;

    PassageHandles();

    /// No rectangles, no passage, no handle held, no working range.
    void reset();
    /// `reset`, then attaches the passage (an expired or empty reference detaches).
    void setPassage(const std::weak_ptr<Passage>& passage) override;
    /// The attached passage; empty when none or gone.
    std::shared_ptr<Passage> getPassage() const { return attachedPassage.lock(); }
    bool isPassageSet() const { return getPassage() != nullptr; }
    /// A live passage is attached and is no AI comment (AI comments cannot be resized).
    bool isPassageChangeable() const;

    /// The working range while set, else the live passage's range, else `Range::NULL_RANGE`.
    Range getRange() const;
    /// Shows the range while dragging; a selection takes it at once.
    void setRange(const Range& range);
    bool hasWorkingRange() const { return workingRange != Range::NULL_RANGE; }

    int getSelection() const { return heldHandle; }
    void selectNone() { heldHandle = HELD_NONE; }
    void selectStart() { heldHandle = HELD_START; }
    void selectEnd() { heldHandle = HELD_END; }

    // --- layout and hit rectangles ---------------------------------------------------------------
    /// Either hit rectangle is laid out.
    bool hasRects() const { return startRect != NULL_RECT || endRect != NULL_RECT; }
    /// Both hit rectangles back to `NULL_RECT` (at the start of every paint).
    void clearRects() { startRect = endRect = NULL_RECT; }
    bool isInStartRect(CorePoint p) const { return isPassageSet() && startRect.contains(p); }
    bool isInEndRect(CorePoint p) const { return isPassageSet() && endRect.contains(p); }
    void setStartRect(const CoreRect& r) { startRect = r; }
    void setEndRect(const CoreRect& r) { endRect = r; }
    const CoreRect& getStartRect() const { return startRect; }
    const CoreRect& getEndRect() const { return endRect; }
    const CoreRect& getStartCaretRect() const { return startCaretRect; }
    const CoreRect& getEndCaretRect() const { return endCaretRect; }
    /// Where the handles laid out last are painted, knob and stem with their hit areas (window
    /// coordinates): one rectangle per laid-out handle.
    std::vector<CoreRect> getPaintedAreas() const;
    /// The start handle's hit area reaches the handle size above the caret's line and half the
    /// line space below it.
    void layoutStart(const CoreRect& caret, CorePoint origin, int lineSpace);
    /// The end handle's reaches half the line space above its line and the handle size below
    /// it, moved left by the end shift.
    void layoutEnd(const CoreRect& caret, CorePoint origin, int lineSpace);
    /// The paint-time layout for one block at its window origin: the start goes to the last
    /// block that holds it, the end to the first (`endLaidOut` carries that over the blocks of
    /// one paint). Nothing without a changeable passage, for an empty range or a block of
    /// another document.
    void layoutOnBlock(Block& block, CorePoint origin, int lineSpace, bool& endLaidOut);

    // --- sizes
    // -------------------------------------------------------------------------------------
    /// Scales the four sizes (factor <= 0: 1).
    void setScale(double factor);
    /// Replaces the unscaled handle size (editors embedded in dialogs use another one).
    void setPassageHandlerRectBase(int base);
    int getHandleSize() const { return handleSize; }
    int getEndHandleShift() const { return endHandleShift; }
    int getKnobRadius() const { return knobRadius; }
    int getLineWidth() const { return lineWidth; }
    /// A size of the handles' drawing scaled like the handles.
    int scaled(int base) const;

    /// The handles' colour for the passage by its own kind: a coding's code colour, the
    /// selected comment and AI comment colours, else the selection colour.
    static CoreColour determineColour(const Passage& passage);

    // --- dragging
    // ----------------------------------------------------------------------------------
    /// The handle a drag starting at the point takes (start first); false when none.
    bool grabAt(CorePoint p);
    /// The pointer's y moved inside the held handle's hit area so that the knob maps to the
    /// passage's line.
    int snapY(int y, int lineSpace) const;
    /// One drag step onto the document position: the held handle moves there, turning into the
    /// other handle when it crosses the other end. Returns the caret position (the new start
    /// for the start handle, the new end for the end handle); -1 when no handle is held or no
    /// live passage is attached.
    int dragTo(int position);
    /// Whether the passage's handles may be dragged into the block: the block is of the
    /// passage's document and reached from the passage over directly adjacent blocks.
    static bool isSubSelectionExtensibleTo(const Passage& passage, const Block* block);
    /// Ends a drag of a passage that is no selection: the working range trimmed and, when
    /// anything visible is left, committed in one undo step within the drag context, with
    /// the handles re-attached to the resized passage (also on undo and redo). A range shrunk
    /// to invisible positions re-attaches the handles to the unchanged passage. Returns the
    /// head of the undo step; null when nothing was committed.
    /// The Delete key on the handled passage: a coding or a comment (an AI comment too) is
    /// deleted as one undo step, its memos with it. False, with nothing changed, for any other
    /// passage and without a live one.
    bool deletePassage();

    static Command* commitDrag(const std::shared_ptr<PassageHandles>& handles,
                               const std::shared_ptr<Project>& project);

private:
    std::weak_ptr<Passage> attachedPassage;
    int heldHandle = HELD_NONE;
    Range workingRange = Range::NULL_RANGE;
    CoreRect startCaretRect = NULL_RECT;
    CoreRect startRect = NULL_RECT;
    CoreRect endCaretRect = NULL_RECT;
    CoreRect endRect = NULL_RECT;
    double scale = 1.0;
    int handleSizeBase = HANDLE_SIZE_BASE;
    int endHandleShift = END_HANDLE_SHIFT_BASE;
    int handleSize = HANDLE_SIZE_BASE;
    int knobRadius = KNOB_RADIUS_BASE;
    int lineWidth = LINE_WIDTH_BASE;
};
