/*
 * Converts the painted caret's rectangle from editor to screen coordinates to place a dialog, with
 * a fallback when no caret is drawn.
 */
#include "controllers/CaretDialogPoint.h"

#include "editor/Editor.h"
#include "editorcore/EditorModel.h"

wxPoint dialogPointBelowCaret(const Editor& editor) {
    const wxRect caret = editor.getPaintedCaretRect();
    if (!editor.getModel().isCaretActive() || caret.IsEmpty())
        return wxPoint(-1, -1);
    // Caret at (40, 100), 16 high, editor at (300, 200): the point is (340, 330).
    const wxPoint screen = editor.GetScreenPosition();
    return wxPoint(caret.x + screen.x,
                   caret.y + caret.height + screen.y + DIALOG_BELOW_CARET_OFFSET);
}
