// The editor model's side of playback: the player's state with the playing marks and the
// panel's play button, and the two play buttons that set the play range or stop the player.
#include "editorcore/EditorModel.h"

#include "data/Document.h"
#include "data/Passage.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorView.h"
#include "editorcore/PassageHandles.h"

namespace {

constexpr int MEDIA_STATE_PLAYING = 1;

} // namespace

void EditorModel::setMediaState(int mediaState) {
    state.mediaState = mediaState;
    const bool playing = mediaState == MEDIA_STATE_PLAYING;
    const Document* playDocument = state.playRange.getDocument().get();
    const Range& playRange = state.playRange.getRange();
    const std::shared_ptr<Passage> handled = passageHandles->getPassage();
    const bool handledPlays = playing && handled && playDocument &&
                              handled->getDocument().get() == playDocument &&
                              handled->getRange() == playRange;
    playButtonSelected = handledPlays;
    view.setPlayButtonSelected(handledPlays);
    // A passage started from the handles shows on the panel's button, not in the text.
    const bool mark = playing && !handledPlays;
    for (Block* b = startBlock; b; b = b->getNextBlock())
        b->setPlaying(mark && playDocument && b->getDocument().get() == playDocument &&
                      b->getRange().intersects(playRange));
    repaintAll();
}

void EditorModel::onPlayButton() {
    const std::shared_ptr<Passage> handled = passageHandles->getPassage();
    if (!handled || (editorStyle & EDITOR_STYLE_ALLOW_PLAYBACK) == 0)
        return;
    const std::shared_ptr<Document>& document = handled->getDocument();
    if (!document || !document->allowsPlayback())
        return;
    if (playButtonSelected) {
        view.notifyEditorAction(EditorAction::STOP_PLAYBACK);
        playButtonSelected = false;
        view.setPlayButtonSelected(false);
        return;
    }
    // The button shows the stop image only once the player reports that it plays.
    if (const auto text = std::dynamic_pointer_cast<Text>(document))
        setPlayRange(DocRange(text, handled->getRange()));
}

void EditorModel::onBlockPlayButton(Block* block) {
    if (!block)
        return;
    if (block->isGroupPlaying()) {
        view.notifyEditorAction(EditorAction::STOP_PLAYBACK);
        return;
    }
    const Block* leader = block->getGroupLeader() ? block->getGroupLeader() : block;
    const std::shared_ptr<Document>& document = leader->getDocument();
    const auto text = std::dynamic_pointer_cast<Text>(document);
    // The button exists only for a leader that allows playback; a stale rectangle plays nothing.
    if (!text || leader->hasNoDocument() || !text->allowsPlayback())
        return;
    const Block* last = block;
    while (last && last->getDocument() != document)
        last = last->getPrevBlock();
    if (!last)
        return;
    setPlayRange(DocRange(text, Range(leader->getStart(), last->getEnd() - leader->getStart())));
}
