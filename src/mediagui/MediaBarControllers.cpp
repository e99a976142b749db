/*
 * Connects media bar, player and filter by signals, so that none of them has to call another
 * directly. Wishes from the bar become player commands, notices from the player become new records
 * for the bar, and a filter change hands the first text to the player and switches the bar active
 * or inactive. When only the state or position changes, the bar's present record is copied and
 * altered; when the media changes, a fresh record replaces it. Handlers look up their partner when
 * called and do nothing if it is gone.
 */
#include "mediagui/MediaBarControllers.h"

#include "data/Document.h"
#include "data/Text.h"

#include <cstdlib>

namespace {

using Filter = FilterBase<FilterData, FilterState>;

/// The live first text of the filter that raised the notice; empty when it holds none or it is
/// gone. `holdsText` tells the two apart.
std::shared_ptr<Text> firstText(const FilterActionSlotData& data, bool& holdsText) {
    // Set before the first return, so a sender that is not a filter also reports no text.
    holdsText = false;
    auto* filter = dynamic_cast<Filter*>(data.sender);
    if (!filter)
        return nullptr;
    const std::vector<std::weak_ptr<Text>> texts = filter->getData().getTexts();
    // Counts entries, not living texts: a list whose first text has expired gives true together
    // with a null result. Of several texts only the first is looked at.
    holdsText = !texts.empty();
    return holdsText ? texts.front().lock() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Media bar and player

MediaState MediaBarPlayerController::barStateFor(MediaState playerState) {
    // Stopped and loaded both become not playing, which keeps the play button enabled. States not
    // listed become NONE, which disables it along with the slider.
    switch (playerState) {
    case MEDIA_STATE_PLAYING:
        return MEDIA_STATE_PLAYING;
    case MEDIA_STATE_NOT_PLAYING:
    case MEDIA_STATE_STOPPED:
    case MEDIA_STATE_LOADED:
        return MEDIA_STATE_NOT_PLAYING;
    case MEDIA_STATE_ERROR:
        return MEDIA_STATE_ERROR;
    default:
        return MEDIA_STATE_NONE;
    }
}

void MediaBarPlayerController::setPlayer(MediaPlayer* newPlayer) {
    // The former player is disconnected first, so two players never feed the same bar. Null ends
    // here with nothing connected. The bar is not updated by this method; it changes with the next
    // notice from the new player.
    playerConnections.clear();
    player = newPlayer;
    if (!newPlayer)
        return;
    using A = KaMediaPlayerAction;
    using C = MediaBarPlayerController;
    playerConnections +=
        newPlayer->connectKaMediaPlayerAction(A::MEDIA_CLEARED, &C::onMediaCleared, this);
    playerConnections +=
        newPlayer->connectKaMediaPlayerAction(A::MEDIA_END_REACHED, &C::onMediaEndReached, this);
    playerConnections += newPlayer->connectKaMediaPlayerAction(A::MEDIA_LENGTH_CHANGED,
                                                               &C::onMediaLengthChanged, this);
    playerConnections += newPlayer->connectKaMediaPlayerAction(A::MEDIA_POSITION_CHANGED,
                                                               &C::onMediaPositionChanged, this);
    playerConnections += newPlayer->connectKaMediaPlayerAction(A::MEDIA_PROVIDER_CLEARED,
                                                               &C::onMediaProviderCleared, this);
    playerConnections +=
        newPlayer->connectKaMediaPlayerAction(A::MEDIA_PROVIDER_SET, &C::onMediaProviderSet, this);
    playerConnections +=
        newPlayer->connectKaMediaPlayerAction(A::MEDIA_LOADED, &C::onMediaLoaded, this);
    playerConnections += newPlayer->connectKaMediaPlayerAction(A::STATE_CHANGED,
                                                               &C::onMediaPlayerStateChanged, this);
}

void MediaBarPlayerController::setMediaBar(MediaBar* newBar) {
    // As with the player, the old connections go first and null only disconnects.
    barConnections.clear();
    bar = newBar;
    if (!newBar)
        return;
    using A = MediaBarAction;
    using C = MediaBarPlayerController;
    barConnections +=
        newBar->connectMediaBarAction(A::CHANGE_PLAY_STATE, &C::onMediaBarStateChange, this);
    barConnections +=
        newBar->connectMediaBarAction(A::SET_NEW_TIME, &C::onMediaBarTimeChange, this);
    barConnections +=
        newBar->connectMediaBarAction(A::SLIDING_FINISHED, &C::onMediaBarSlidingFinished, this);
}

SlotResult MediaBarPlayerController::onMediaBarStateChange(MediaBarActionSlotData data) {
    // The record is read from the bar that raised the notice, which has already stored the user's
    // wish in it.
    auto* raising = dynamic_cast<MediaBar*>(data.sender);
    MediaPlayer* target = player.get();
    if (!raising || !target)
        return SlotResult::NEXT_SLOT;
    switch (raising->getData().playbackState) {
    case MEDIA_STATE_PLAYING:
        // The rewind must come before play, so that playback starts from the position it leaves.
        target->rewindPrefInterval();
        target->play();
        break;
    case MEDIA_STATE_NOT_PLAYING:
        target->pause();
        break;
    default:
        break;
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult MediaBarPlayerController::onMediaBarTimeChange(MediaBarActionSlotData data) {
    auto* raising = dynamic_cast<MediaBar*>(data.sender);
    // The bar's position is media time, so it goes to the player without conversion.
    if (MediaPlayer* target = player.get(); raising && target)
        target->setMediaPosition(raising->getData().position);
    return SlotResult::NEXT_SLOT;
}

SlotResult MediaBarPlayerController::onMediaBarSlidingFinished(MediaBarActionSlotData) {
    // After the slider is released, a later jump away from the end must not start playback by
    // itself.
    endReachedWhileSliding = false;
    return SlotResult::NEXT_SLOT;
}

SlotResult MediaBarPlayerController::onMediaPlayerStateChanged(KaMediaPlayerActionSlotData) {
    MediaPlayer* source = player.get();
    MediaBar* shown = bar.get();
    if (!source || !shown)
        return SlotResult::NEXT_SLOT;
    // Starting from the bar's own record keeps provider, position and mediaLoaded; only the state
    // is replaced.
    MediaBarData record = shown->getData();
    record.playbackState = barStateFor(source->getGuiPlaybackState());
    shown->setData(record);
    return SlotResult::NEXT_SLOT;
}

SlotResult MediaBarPlayerController::onMediaPositionChanged(KaMediaPlayerActionSlotData) {
    MediaPlayer* source = player.get();
    MediaBar* shown = bar.get();
    if (!source || !shown)
        return SlotResult::NEXT_SLOT;
    MediaBarData record = shown->getData();
    // The test below leaves 500 ms of tolerance around the end. With a length of 60000 ms, a drag
    // back to 59700 is 300 away and changes nothing, while 59000 is 1000 away and resumes
    // playback.
    const long position = source->getMediaPosMillis();
    // Dragged to the end (where playback stopped) and, still held, back: playback resumes.
    if (!source->isPlaying() && endReachedWhileSliding &&
        std::labs(position - source->getMediaLengthMillis()) > 500) {
        // Cleared before play, so a position notice raised during that call cannot enter this
        // branch again.
        endReachedWhileSliding = false;
        source->play();
        // The record was copied before play and still holds the earlier state; without this line
        // the setData below would show that state again.
        record.playbackState = MEDIA_STATE_PLAYING;
    }
    record.position = position;
    shown->setData(record);
    return SlotResult::NEXT_SLOT;
}

SlotResult MediaBarPlayerController::onMediaEndReached(KaMediaPlayerActionSlotData) {
    // Only an end reached while the slider is held sets the flag. At the end of ordinary playback
    // it stays unset, so nothing resumes.
    if (MediaBar* shown = bar.get(); shown && shown->isSliding())
        endReachedWhileSliding = true;
    return SlotResult::NEXT_SLOT;
}

// Takes just the provider from the player. Position 0, state NONE and mediaLoaded false are the
// defaults, so nothing of the previous media carries over; without a player the provider is empty
// too.
MediaBarData MediaBarPlayerController::freshRecord() const {
    MediaBarData record;
    if (MediaPlayer* source = player.get())
        record.provider = source->getData().provider;
    return record;
}

SlotResult MediaBarPlayerController::onMediaLoaded(KaMediaPlayerActionSlotData) {
    if (MediaBar* shown = bar.get()) {
        MediaBarData record = freshRecord();
        // Enables the play button and the slider at position 0, and mediaLoaded lets the bar ask
        // for the waveform.
        record.playbackState = MEDIA_STATE_NOT_PLAYING;
        record.mediaLoaded = true;
        shown->setData(record);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult MediaBarPlayerController::onMediaCleared(KaMediaPlayerActionSlotData) {
    // The state NONE disables playback, but the provider stays in the record as long as the player
    // holds it, so the file button still works for that text.
    if (MediaBar* shown = bar.get())
        shown->setData(freshRecord());
    return SlotResult::NEXT_SLOT;
}

SlotResult MediaBarPlayerController::onMediaProviderSet(KaMediaPlayerActionSlotData) {
    // Shows the new provider before its media is loaded; the controls become usable with the
    // record from onMediaLoaded.
    if (MediaBar* shown = bar.get())
        shown->setData(freshRecord());
    return SlotResult::NEXT_SLOT;
}

SlotResult MediaBarPlayerController::onMediaLengthChanged(KaMediaPlayerActionSlotData) {
    MediaPlayer* source = player.get();
    MediaBar* shown = bar.get();
    // Without loaded media the notice is ignored and the bar keeps what it shows.
    if (source && shown && source->getLoadedMedia())
        shown->setData(shown->getData()); // the bar reads the new length from the provider
    return SlotResult::NEXT_SLOT;
}

SlotResult MediaBarPlayerController::onMediaProviderCleared(KaMediaPlayerActionSlotData) {
    // Goes further than onMediaCleared: the default record drops the provider as well.
    if (MediaBar* shown = bar.get())
        shown->clear();
    return SlotResult::NEXT_SLOT;
}

// ---------------------------------------------------------------------------------------------
// Filter and player

void SingleFilterPlayerController::setFilter(FilterBase<FilterData, FilterState>* newFilter) {
    // Otherwise changes of the former filter would still load texts into the player.
    connections.clear();
    filter = newFilter;
    if (newFilter)
        connections += newFilter->connectFilterAction(
            FilterAction::FILTER_CHANGED, &SingleFilterPlayerController::onFilterChange, this);
}

SlotResult SingleFilterPlayerController::onFilterChange(FilterActionSlotData data) {
    MediaPlayer* target = player.get();
    // The sender is tested here because firstText reports a foreign sender as holding no text, and
    // that would clear the player below.
    if (!target || !dynamic_cast<Filter*>(data.sender))
        return SlotResult::NEXT_SLOT;
    bool holdsText = false;
    const std::shared_ptr<Text> text = firstText(data, holdsText);
    // An empty filter clears the player, whereas a filter whose first text has just expired leaves
    // it as it is.
    if (!holdsText) {
        target->clear();
        return SlotResult::NEXT_SLOT;
    }
    if (!text)
        return SlotResult::NEXT_SLOT;
    // Clearing keeps the previous text's media from staying in the player while this text is
    // selected.
    if (!text->allowsPlayback()) {
        target->clear();
        return SlotResult::NEXT_SLOT;
    }
    // A recording that is not there is handed over all the same: the player reports it in its
    // box, and the media bar keeps the text, so that its file button assigns the moved file to
    // this text.
    target->setData(KaMediaPlayerData(text, 0, false, PlaybackRange()));
    return SlotResult::NEXT_SLOT;
}

// ---------------------------------------------------------------------------------------------
// Filter and media bar

void MediaBarSingleFilterController::setFilter(FilterBase<FilterData, FilterState>* newFilter) {
    // Ends the link to the former filter, so that only one filter decides whether the bar is
    // active.
    connections.clear();
    filter = newFilter;
    if (newFilter)
        connections += newFilter->connectFilterAction(
            FilterAction::FILTER_CHANGED, &MediaBarSingleFilterController::onFilterChange, this);
}

SlotResult MediaBarSingleFilterController::onFilterChange(FilterActionSlotData data) {
    auto* source = dynamic_cast<Filter*>(data.sender);
    MediaBar* target = bar.get();
    if (!source || !target)
        return SlotResult::NEXT_SLOT;
    // Asks whether the list has entries, not whether they are alive. An expired text therefore
    // keeps the bar active, in line with the player controller, which then leaves the player
    // alone.
    const bool holdsText = !source->getData().getTexts().empty();
    target->setActive(holdsText);
    // Follows setActive, so subscribers to DEACTIVATE still find the old record in the bar.
    if (!holdsText)
        target->clear();
    return SlotResult::NEXT_SLOT;
}
