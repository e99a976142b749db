#pragma once

// The pixel check of window tests for an editor window: once its blocks are laid out and the
// event loop has gone idle, the display shows of it what a forced whole repaint shows.

#include "common/gui_test_app.h"
#include "common/window_pixels.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"

#include <gtest/gtest.h>

#include <string>

namespace katest {

/// Waits until the editor holds its blocks laid out (none dirty, no render waiting for the
/// render timer, no block standing with an estimated height) and its caret rests (it blinks a
/// moment after the last key, click or focus, then stays as it is), then checks that, once the
/// loop has gone idle, the display shows of the editor exactly what a forced whole repaint
/// shows, the caret included.
inline ::testing::AssertionResult editorShowsWhatItHolds(Editor* editor, const std::string& name) {
    if (!editor)
        return ::testing::AssertionFailure() << name << ": no editor";
    const bool laidOut = waitFor([editor] {
        const EditorModel& model = editor->getModel();
        return !model.isDirty() && !model.isRenderPending() && !model.hasEstimatedBlocks();
    });
    if (!laidOut)
        return ::testing::AssertionFailure() << name << ": the editor's blocks were never laid out";
    if (!waitFor([editor] { return !editor->isCaretBlinking(); }))
        return ::testing::AssertionFailure() << name << ": the caret never stopped blinking";
    return showsWhatARepaintShows(editor, name);
}

/// Waits until the display shows of the editor exactly `expected`, a picture read from the
/// display earlier in the same state of its text (before an edit that undo took back, say): an
/// editor that keeps stale blocks draws them on every repaint, which the check against a forced
/// repaint cannot see. On failure both pictures are saved as artifacts under the name.
inline ::testing::AssertionResult editorShowsAsBefore(Editor* editor, const wxImage& expected,
                                                      const std::string& name) {
    if (!editor)
        return ::testing::AssertionFailure() << name << ": no editor";
    int differing = -1;
    wxRect where;
    if (waitForScreen(editor, [&](const wxImage& shown) {
            differing = differingPixelCount(shown, expected, {}, &where);
            return differing == 0;
        }))
        return ::testing::AssertionSuccess();
    screenImage(editor).SaveFile((artifactDir() / (name + "-shown.png")).string(),
                                 wxBITMAP_TYPE_PNG);
    expected.SaveFile((artifactDir() / (name + "-expected.png")).string(), wxBITMAP_TYPE_PNG);
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels of the shown editor differ from before (within "
           << where.x << "," << where.y << " " << where.width << "x" << where.height << ")";
}

} // namespace katest
