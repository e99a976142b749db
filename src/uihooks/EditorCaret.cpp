#include "uihooks/EditorCaret.h"

#include "uihooks/UiHook.h"

namespace {

class NoEditor final : public EditorCaret {
public:
    bool hasActiveEditor() const override { return false; }
    std::optional<CaretLocation> getCaret() const override { return std::nullopt; }
    void setCaretPosition(int, const std::shared_ptr<Document>&, bool) override {}
    void setCaretPositionAndScroll(int, const std::shared_ptr<Document>&, int) override {}
};

using Hook = UiHook<EditorCaret, NoEditor>;

} // namespace

EditorCaret& EditorCaret::get() {
    return Hook::get();
}
EditorCaret* EditorCaret::install(EditorCaret* impl) {
    return Hook::install(impl);
}
