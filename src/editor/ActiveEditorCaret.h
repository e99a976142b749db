#pragma once

#include "uihooks/EditorCaret.h"

/// The caret hook over the active editor (`EditorSyncController`): each call asks for the editor
/// active at that moment; without one it answers "no editor" and changes nothing. The
/// application installs it at start-up and removes it when it shuts down. GUI thread only.
class ActiveEditorCaret final : public EditorCaret {
public:
    bool hasActiveEditor() const override;
    std::optional<CaretLocation> getCaret() const override;
    void setCaretPosition(int position, const std::shared_ptr<Document>& document,
                          bool flag) override;
    void setCaretPositionAndScroll(int position, const std::shared_ptr<Document>& document,
                                   int scrollFlags) override;
};
