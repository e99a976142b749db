#pragma once

#include "editorcore/Geometry.h"
#include "utils/EnumNames.h"

#include <algorithm>
#include <optional>

class EditorTextMeasurer;
class TokenRenderer;

/// What the editor model needs of the window that shows it: repainting, the window's size and
/// pointer, the measurer of its font, its scroll bar and one-shot render timer, raising the
/// editor's actions and closing its popup. The `Editor` window implements it over the toolkit;
/// tests fake it and call what the timers would trigger (`EditorModel::onRenderTimer`).
/// GUI thread only.
class EditorView {
public:
    virtual ~EditorView() = default;

    /// Asks for a repaint of the whole window.
    virtual void repaint() = 0;
    /// Asks for a repaint of a rectangle in window coordinates; the whole window by default.
    virtual void repaintRect(const CoreRect&) { repaint(); }
    /// Asks for a repaint after the view scrolled while its content stayed as painted: a window
    /// that keeps its last picture may move it and draw only what the scroll uncovered. The
    /// whole window by default.
    virtual void repaintScrolled() { repaint(); }
    /// Asks for the window's content from the row `top` (window coordinates) down to move by
    /// `shift` rows (down when positive) while it stays as painted: the lines below an edit that
    /// changed its block's height. A window that keeps its last picture may move it; the rows
    /// the move uncovers at the bottom are asked for too. By default a repaint from `top` down.
    virtual void moveRows(int top, int shift) {
        const CoreSize size = getWindowSize();
        const int from = std::min(top, top + shift);
        if (from < size.height)
            repaintRect({0, std::max(0, from), size.width, size.height - std::max(0, from)});
    }
    /// The content above the view grew by `shift` rows (shrank when negative) and the scroll
    /// position moved with it: the view shows the same text as painted. A window that keeps its
    /// last picture keeps it; the whole window is repainted by default.
    virtual void contentMovedAbove(int) { repaint(); }
    /// Asks for `EditorModel::layOutEstimatedSlice` to run while the program is idle, again
    /// and again until it reports that no estimated block is left. Nothing by default (the
    /// blocks are then laid out as they are used).
    virtual void requestIdleLayout() {}
    /// The client size of the window in pixels.
    virtual CoreSize getWindowSize() const = 0;
    /// The mouse pointer in window coordinates while it is over the window; nothing otherwise.
    virtual std::optional<CorePoint> getPointerPosition() const = 0;
    /// Measures the editor's font on the window's device context; outlives the model's blocks.
    virtual EditorTextMeasurer& getMeasurer() = 0;
    /// Makes the token images of paints on the window; outlives the model's blocks. None by
    /// default: tokens are then drawn as text.
    virtual TokenRenderer* getTokenRenderer() { return nullptr; }
    /// Raises the action to the editor's subscribers.
    virtual void notifyEditorAction(EditorAction action) = 0;
    /// Closes the code assignment popup when it is shown.
    virtual void closePopup() = 0;
    /// Shows the scroll position and the content height on the scroll bar (which shows or hides
    /// itself), with the line height for its arrows.
    virtual void updateScrollBar(int position, int contentHeight, int lineHeight) = 0;
    /// Starts the one-shot render timer (200 ms); when it fires, the window calls
    /// `EditorModel::onRenderTimer`.
    virtual void startRenderTimer() = 0;
    /// Starts the one-shot write-buffer timer: the first character that goes into an empty
    /// typing buffer calls it, and when the timer fires the window commits the buffer
    /// (`EditorModel::writeBuffer`). Nothing by default.
    virtual void startWriteBufferTimer() {}
    /// Enables or disables the window (an empty editor is disabled).
    virtual void setEnabled(bool enabled) = 0;
    /// Whether Ctrl or Shift is held down now (coding keeps the selections then). False by
    /// default.
    virtual bool isSelectionModifierDown() const { return false; }
    /// A long operation's progress grew: repaints at once and lets the toolkit run its pending
    /// events except user input, which waits until the operation has ended. Nothing by default.
    virtual void yieldForProgress() {}
    /// The handled passage changed: the window refreshes the options it shows beside it.
    /// Nothing by default.
    virtual void showSelectionButtons() {}
    /// Shows the selection option panel's play button as pressed (its stop image) or not.
    /// Nothing by default.
    virtual void setPlayButtonSelected(bool) {}
};
