#include "pinboard/CommentPinSupport.h"

#include "data/Memo.h"
#include "data/Memoable.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "gui/GuiColours.h"
#include "utils/kastr.h"

#include <vector>

namespace CommentPinSupport {

void setUpEditor(Editor& editor) {
    editor.setScrollBarPickerClr(COMMENT_EDITOR_SCROLLBAR_CLR);
    editor.setEditorStyle(COMMENT_EDITOR_STYLE);
}

void addMemos(Editor& editor, const Memoable* item) {
    if (!item)
        return;
    const std::vector<std::shared_ptr<Memo>> memos = item->getMemos(Memoable::memosAndImpulses());
    // Each memo goes behind the editor's last block: left to its own placement the editor would
    // order memo blocks by their documents, not in the item's order.
    EditorModel& model = editor.getModel();
    for (const std::shared_ptr<Memo>& memo : memos)
        if (memo)
            model.addText(memo, 0, 0, false, Block::getLastBlock(model.getStartBlock()));
    editor.renderAll(false, kastr());
}

} // namespace CommentPinSupport
