/*
 * Links editor actions and media player actions through weak references, so the slots that use the
 * editor or the player test the reference first and do nothing without it. Requests travel from
 * the editor's model (caret, play range, last timestamp) into the player, mostly as a new
 * KaMediaPlayerData; position, state and provider travel back into the model through the player's
 * slots. Inserting a timestamp can span two slots: the request stores a pending start and begins a
 * load, and the MEDIA_LOADED slot completes it. Every slot returns NEXT_SLOT whatever happened, so
 * none of them ends the handling of an action.
 */
#include "controllers/PlaybackEditorController.h"

#include "controllers/ControllerPrefs.h"
#include "data/Document.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "filedialogs/Files.h"
#include "utils/PrefIds.h"

#include <algorithm>

namespace {

/// The word time at the caret in an automatic transcript while correction mode is on.
std::optional<int32_t> correctionWordTime(const DocPos& caret) {
    auto text = std::dynamic_pointer_cast<Text>(caret.getDocument());
    // The empty result also covers a caret outside a text; callers then fall back to the player's
    // position, or to 0 when a load is needed.
    if (!text || !text->isAutomaticTranscript() || !prefIsOn(PREFID_CORRECTION_MODE))
        return std::nullopt;
    return Text::getTimeInMillis(caret.getPos(), text);
}

// A null document counts as not allowed, so callers need no null check of their own before they
// use the document.
bool allowsPlayback(const std::shared_ptr<Document>& document) {
    return document && document->allowsPlayback();
}

} // namespace

void PlaybackEditorController::setMediaPlayer(MediaPlayer* newPlayer) {
    // Dropped before the new player is stored, so the previous one can no longer drive this
    // controller's editor. Passing null therefore just detaches.
    playerConnections.clear();
    player = newPlayer;
    if (!newPlayer)
        return;
    using A = KaMediaPlayerAction;
    using C = PlaybackEditorController;
    playerConnections +=
        newPlayer->connectKaMediaPlayerAction(A::MEDIA_LOADED, &C::onMediaLoaded, this);
    playerConnections +=
        newPlayer->connectKaMediaPlayerAction(A::MEDIA_CLEARED, &C::onMediaCleared, this);
    playerConnections += newPlayer->connectKaMediaPlayerAction(A::MEDIA_POSITION_CHANGED,
                                                               &C::onMediaTimeChanged, this);
    playerConnections +=
        newPlayer->connectKaMediaPlayerAction(A::STATE_CHANGED, &C::onMediaStateChanged, this);
}

void PlaybackEditorController::setEditor(Editor* newEditor) {
    // Same order as for the player: without the clear, requests from the previous editor would be
    // answered with the new editor's model.
    editorConnections.clear();
    editor = newEditor;
    if (!newEditor)
        return;
    using A = EditorAction;
    using C = PlaybackEditorController;
    editorConnections += newEditor->connectEditorAction(A::ACTIVE, &C::onEditorActivated, this);
    editorConnections +=
        newEditor->connectEditorAction(A::INSERT_TIMESTAMP, &C::onInsertCurrentTimeStamp, this);
    editorConnections +=
        newEditor->connectEditorAction(A::TIMESTAMP_CLICKED, &C::onTimestampClicked, this);
    editorConnections += newEditor->connectEditorAction(A::PLAY_RANGE, &C::onPlayRange, this);
    editorConnections += newEditor->connectEditorAction(A::PLAY_ON_POS, &C::onPlayPos, this);
    editorConnections += newEditor->connectEditorAction(A::STOP_PLAYBACK, &C::onStop, this);
    editorConnections +=
        newEditor->connectEditorAction(A::SELECTIONS_CLEARED, &C::onSelectionsCleared, this);
}

// Pushes the state on demand as well as on STATE_CHANGED: the play slots call it last, so the
// passage buttons match the player even when the media check failed and no playback began.
void PlaybackEditorController::showPlayerState() {
    if (editor && player)
        editor->getModel().setMediaState(player->getGuiPlaybackState());
}

SlotResult PlaybackEditorController::onEditorActivated(EditorActionSlotData) {
    if (player)
        player->setActive(true);
    return SlotResult::NEXT_SLOT;
}

SlotResult PlaybackEditorController::onMediaStateChanged(KaMediaPlayerActionSlotData) {
    showPlayerState();
    return SlotResult::NEXT_SLOT;
}

SlotResult PlaybackEditorController::onMediaTimeChanged(KaMediaPlayerActionSlotData) {
    if (editor && player)
        editor->getModel().setMediaTime(player->getMediaPosMillis());
    return SlotResult::NEXT_SLOT;
}

// Needs no player: the provider and the time are reset so that the model does not keep pointing at
// media that has been unloaded.
SlotResult PlaybackEditorController::onMediaCleared(KaMediaPlayerActionSlotData) {
    if (editor) {
        editor->getModel().setLastPlayerMediaProvider(nullptr);
        editor->getModel().setMediaTime(0);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult PlaybackEditorController::onMediaLoaded(KaMediaPlayerActionSlotData) {
    if (!editor || !player)
        return SlotResult::NEXT_SLOT;
    EditorModel& model = editor->getModel();
    // The provider is held weakly in the player's data and may have gone since the load; the model
    // then keeps its previous one.
    if (player->getLoadedMedia())
        if (const auto provider = player->getData().provider.lock())
            model.setLastPlayerMediaProvider(provider);
    if (pendingInsertion) {
        // The position the load seeks to: the player reports positions only after the load,
        // so its last one may still be that of the media before.
        pendingInsertion = false;
        model.insertTimestamp(pendingStart);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult PlaybackEditorController::onStop(EditorActionSlotData) {
    if (player)
        player->stop();
    return SlotResult::NEXT_SLOT;
}

SlotResult PlaybackEditorController::onInsertCurrentTimeStamp(EditorActionSlotData) {
    if (!editor || !player)
        return SlotResult::NEXT_SLOT;
    player->setActive(true);
    // A new request replaces one still waiting for its load, so an earlier one cannot add a second
    // timestamp, even if this one stops at the check below.
    pendingInsertion = false;
    EditorModel& model = editor->getModel();
    const auto provider = model.getLastEditorMediaProvider().lock();
    if (!provider || !provider->getMedia().isOk())
        return SlotResult::NEXT_SLOT;
    const std::optional<Media> loaded = player->getLoadedMedia();
    const std::optional<int32_t> wordTime = correctionWordTime(model.getCaretPosition());
    if (!loaded || *loaded != provider->getMedia()) {
        // The timestamp follows on MEDIA_LOADED, at the position the load seeks to.
        pendingInsertion = true;
        // Flag and start are set before setData, so they are ready even if MEDIA_LOADED arrives
        // during that call. With a word time of 12500 the load seeks to 12500 and the timestamp
        // gets 12500; without a word time both are 0.
        pendingStart = wordTime.value_or(0);
        player->setData(KaMediaPlayerData(provider, pendingStart, false, PlaybackRange()));
        return SlotResult::NEXT_SLOT;
    }
    // The right media is already loaded, so nothing has to wait and the player's current position
    // is valid for this text.
    model.insertTimestamp(wordTime ? long(*wordTime) : player->getMediaPosMillis());
    return SlotResult::NEXT_SLOT;
}

SlotResult PlaybackEditorController::onTimestampClicked(EditorActionSlotData) {
    if (!editor || !player)
        return SlotResult::NEXT_SLOT;
    const EditorModel& model = editor->getModel();
    const auto provider = model.getLastEditorMediaProvider().lock();
    if (!provider)
        return SlotResult::NEXT_SLOT;
    // A provider that is not a Document has no permission to ask for and passes on to the media
    // check.
    if (auto* document = dynamic_cast<Document*>(provider.get());
        document && !document->allowsPlayback())
        return SlotResult::NEXT_SLOT;
    if (!Files::checkAndAskForMedia(KaDialogBase::resolveDialogParent(editor.get()), provider))
        return SlotResult::NEXT_SLOT;
    if (!player)
        return SlotResult::NEXT_SLOT;
    player->setActive(true);
    player->setData(
        KaMediaPlayerData(provider, model.getLastTimestamp().getMillis(), true, PlaybackRange()));
    return SlotResult::NEXT_SLOT;
}

SlotResult PlaybackEditorController::onPlayPos(EditorActionSlotData) {
    if (!editor || !player)
        return SlotResult::NEXT_SLOT;
    const DocPos caret = editor->getModel().getCaretPosition();
    const std::shared_ptr<Document> document = caret.getDocument();
    if (!allowsPlayback(document))
        return SlotResult::NEXT_SLOT;
    player->setActive(true);
    const auto provider = std::dynamic_pointer_cast<MediaProvider>(document);
    if (!provider)
        return SlotResult::NEXT_SLOT;
    // The check may ask the user, and editor or player can be destroyed meanwhile, so both weak
    // references are tested again before use.
    if (Files::checkAndAskForMedia(KaDialogBase::resolveDialogParent(editor.get()), provider) &&
        editor && player) {
        if (const auto time =
                Text::getTimeInMillis(caret.getPos(), std::dynamic_pointer_cast<Text>(document))) {
            player->setMediaPosition(*time);
            // Set directly so that the play marker moves to the word without waiting for the
            // player's next position report.
            editor->getModel().setMediaTime(*time);
        }
    }
    showPlayerState();
    return SlotResult::NEXT_SLOT;
}

SlotResult PlaybackEditorController::onPlayRange(EditorActionSlotData) {
    if (!editor || !player)
        return SlotResult::NEXT_SLOT;
    const std::shared_ptr<Document> document = editor->getModel().getPlayRange().getDocument();
    if (!allowsPlayback(document))
        return SlotResult::NEXT_SLOT;
    player->setActive(true);
    // Paused before the media check, so the old playback does not run on while the user is asked;
    // it stays paused if the check fails.
    player->pause();
    const auto provider = std::dynamic_pointer_cast<MediaProvider>(document);
    if (!provider)
        return SlotResult::NEXT_SLOT;
    if (Files::checkAndAskForMedia(KaDialogBase::resolveDialogParent(editor.get()), provider) &&
        editor && player) {
        long start = 0;
        long end = 0;
        getPlayRangeFromEditor(*editor, start, end);
        // No upper clamp: the player keeps positions within the media's length.
        start = std::max(0L, start - PASSAGE_MARGIN_MS);
        // Words at 10000 and 14000 give 8000 to 16000. A start of 1500 is cut to 0, and a range
        // without words plays 0 to 2000.
        end += PASSAGE_MARGIN_MS;
        player->setData(KaMediaPlayerData(provider, start, true, PlaybackRange(start, end)));
    }
    showPlayerState();
    return SlotResult::NEXT_SLOT;
}

void PlaybackEditorController::getPlayRangeFromEditor(const Editor& editor, long& start,
                                                      long& end) {
    const DocRange range = editor.getModel().getPlayRange();
    auto text = std::dynamic_pointer_cast<Text>(range.getDocument());
    if (!text)
        return;
    const std::vector<Text::WordTime> words =
        Text::getWordTimes(text, range.getStart(), range.getEnd());
    if (words.empty()) {
        start = 0;
        end = 0;
        return;
    }
    // Defaults for a range that starts before the first word or ends at or after the last one; the
    // loop overrides them where a word fits better.
    start = words.front().millis;
    end = words.back().millis;
    // Relies on the words being in text order. With words at 0-5, 6-10 and 11-15 timed 1000, 1600
    // and 2300, a range of 7-12 moves the start to 1000, then 1600; the third word ends past 12,
    // so the end is 2300 and the loop stops.
    for (const Text::WordTime& word : words) {
        if (range.getStart() >= word.range.getStart())
            start = word.millis;
        if (word.range.getEnd() > range.getEnd()) {
            end = word.millis;
            break;
        }
    }
}

SlotResult PlaybackEditorController::onSelectionsCleared(EditorActionSlotData) {
    if (!player)
        return SlotResult::NEXT_SLOT;
    // A copy, so the provider can be handed back while the player's own data is replaced. Only a
    // set passage range is dropped; otherwise the player is left untouched.
    const KaMediaPlayerData data = player->getData();
    // A start below 1 with no range does not seek: the position stays.
    if (data.playbackRange.isOk())
        player->setData(KaMediaPlayerData(data.provider, 0, false, PlaybackRange()));
    return SlotResult::NEXT_SLOT;
}
