#pragma once

#include "utils/SignalHub.h"

/// The memo button of a tool bar as the show-memos switch sees it. The main window's tool bars
/// implement it and raise `memoToggled` after a press toggled the button; the switch lives in
/// the editor target, below them. A tool bar leaves the switch when it goes (at the latest when
/// this base goes). GUI thread only.
class EditorMemoToolBar {
public:
    EditorMemoToolBar() = default;
    EditorMemoToolBar(const EditorMemoToolBar&) = delete;
    EditorMemoToolBar& operator=(const EditorMemoToolBar&) = delete;
    virtual ~EditorMemoToolBar();

    /// Shows the button selected or not, raising nothing.
    virtual void setMemoButSelected(bool value) = 0;
    virtual bool isMemoButSelected() const = 0;
    HubSignal<>& memoToggled() { return toggledSignal; }

private:
    HubSignal<> toggledSignal;
};
