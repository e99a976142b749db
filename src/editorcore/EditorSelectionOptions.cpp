// The editor's answers for the options offered beside its selection.
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/Document.h"
#include "data/Passage.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"

bool EditorModel::canCreateMemo() const {
    if ((editorStyle & EDITOR_STYLE_ALLOW_MEMOS) == 0)
        return false;
    // The passage on the handles decides, not the selection list. It needs a document and at least
    // one character.
    const auto passage = passageHandles->getPassage();
    if (!passage)
        return false;
    const auto& document = passage->getDocument();
    if (!document || passage->getLength() < 1 || passage->isInvisible() ||
        !document->allowsMemoCreation())
        return false;
    // Asked last, for exactly the passage's range in its document; a true answer from `testLock`
    // rules the memo out.
    return !DataLockRegistry::getInstance().testLock(
        CommentRangeLock(document->getId(), passage->getRange()));
}
