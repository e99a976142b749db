/*
 * Connects the caret interface to its `UiHook`, with a default that stands for a program without
 * an editor.
 */
#include "uihooks/EditorCaret.h"

#include "uihooks/UiHook.h"

namespace {

// Reports no editor and no caret consistently, so callers need no separate test for a missing
// implementation.
class NoEditor final : public EditorCaret {
public:
    bool hasActiveEditor() const override { return false; }
    std::optional<CaretLocation> getCaret() const override { return std::nullopt; }
    void setCaretPosition(int, const std::shared_ptr<Document>&, bool) override {}
    void setCaretPositionAndScroll(int, const std::shared_ptr<Document>&, int) override {}
};

using EditorCaretHook = UiHook<EditorCaret, NoEditor>;

} // namespace

EditorCaret& EditorCaret::get() {
    return EditorCaretHook::get();
}
EditorCaret* EditorCaret::install(EditorCaret* impl) {
    return EditorCaretHook::install(impl);
}
