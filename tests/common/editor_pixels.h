#pragma once

// The pixel check of window tests for an editor window: once its blocks are laid out and the
// event loop has gone idle, the display shows of it what a forced whole repaint shows.

#include "common/gui_test_app.h"
#include "common/window_pixels.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace katest {

/// Waits until the editor holds its blocks laid out (none dirty, no render waiting for the
/// render timer, no block standing with an estimated height), then checks that, once the loop
/// has gone idle, the display shows of the editor exactly what a forced whole repaint shows.
/// The caret's rectangle is left out (its blink may fall between the two pictures).
inline ::testing::AssertionResult editorShowsWhatItHolds(Editor* editor, const std::string& name) {
    if (!editor)
        return ::testing::AssertionFailure() << name << ": no editor";
    const bool laidOut = waitFor([editor] {
        const EditorModel& model = editor->getModel();
        return !model.isDirty() && !model.isRenderPending() && !model.hasEstimatedBlocks();
    });
    if (!laidOut)
        return ::testing::AssertionFailure() << name << ": the editor's blocks were never laid out";
    std::vector<wxRect> ignored;
    if (editor->isCaretShown() && !editor->getPaintedCaretRect().IsEmpty())
        ignored.push_back(editor->getPaintedCaretRect().Inflate(2, 2));
    return showsWhatARepaintShows(editor, name, ignored);
}

} // namespace katest
