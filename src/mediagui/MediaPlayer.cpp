/*
 * Turns requests for media into loads, seeks and playback on one mpv player, and turns that
 * player's events into notifications for the views. New media enters through `setData`, which
 * records it as pending and starts an open; the load counts only when the player's report comes
 * back through `onState` and `afterMediaLoaded`. Pending media, loaded media, shown state and
 * position are kept in `state` between these steps. Document events take the same way in, as they
 * end in `setData` or `clear`. The steps in `create` must keep their order, and the destructor has
 * to clear and disconnect before it lets go of the player.
 */
#include "mediagui/MediaPlayer.h"

#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "media/MPVPlayer.h"
#include "mediagui/PlayerSyncController.h"
#include "mediagui/VideoDlg.h"
#include "mediagui/VideoPanel.h"
#include "pgf/Geometry.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>

namespace {

/// The keys the player follows.
constexpr const char* OBSERVED_PREFERENCES[] = {PREFID_VIDEO_PLAYBACK, PREFID_PLAYER_VOLUME,
                                                PREFID_PLAYER_RATE, PREFID_VIDEO_ON_TOP};

/// Whether the window or its top-level window is being deleted or scheduled for deletion.
bool isGoing(wxWindow* window) {
    // A null window counts as staying, so a missing main frame alone does not turn the error box
    // into a log line.
    if (!window)
        return false;
    if (window->IsBeingDeleted())
        return true;
    wxWindow* top = wxGetTopLevelParent(window);
    // `Destroy` on a top-level window queues the deletion for idle time, so the application's list
    // is asked as well as the window's own flag.
    return top && (top->IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(top)));
}

// Compares the living objects: a provider destroyed in the meantime locks to null and equals an
// unset one. For `setData`, going from a destroyed provider to none is therefore no provider
// change; its last branch still clears the player and sends MEDIA_CLEARED.
bool sameProvider(const std::weak_ptr<MediaProvider>& a, const std::weak_ptr<MediaProvider>& b) {
    return a.lock() == b.lock();
}

} // namespace

bool KaMediaPlayerData::operator==(const KaMediaPlayerData& other) const {
    return sameProvider(provider, other.provider) && playbackRange == other.playbackRange &&
           startPosition == other.startPosition && playAfterLoad == other.playAfterLoad;
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

MediaPlayer::MediaPlayer(wxWindow* parent, const std::string& name)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(0, 0), wxBORDER_NONE, "panel"),
      name(name) {
    // Nothing is drawn here. Video appears in the separate `VideoDlg`; this window gives the
    // object a parent that deletes it and event handling.
    Hide();
}

// Each step builds on the one before: `createComponents` makes the dialog and player that
// `connectComponents` binds to, and `initComponents` sends volume and speed to that player. The
// parent window owns the result, so callers don't delete it themselves.
MediaPlayer* MediaPlayer::create(wxWindow* parent, const std::string& name) {
    auto* mediaPlayer = new MediaPlayer(parent, name);
    mediaPlayer->initControllers();
    mediaPlayer->createComponents();
    mediaPlayer->connectComponents();
    mediaPlayer->initComponents();
    mediaPlayer->initialized = true;
    return mediaPlayer;
}

MediaPlayer::~MediaPlayer() {
    // Has to come first: `setData` pauses and clears the player and sends MEDIA_CLEARED, so the
    // player must still exist and subscribers can still read the getters.
    clear();
    disconnectComponents();
    if (VideoDlg* dlg = videoDlg.get()) {
        dlg->setPlayer(nullptr);
        // A window without parent would outlive the program's windows; one with a parent goes
        // with it.
        if (!dlg->GetParent())
            dlg->Destroy();
    }
    if (player)
        player->setVideoPanel(nullptr);
    player.reset();
}

void MediaPlayer::createComponents() {
    // Kept in a member because `newVideoDlg` builds later dialogs under the same parent.
    videoParent = KaDialogBase::resolveDialogParent(this);
    VideoDlg* dlg = makeVideoDlg();
    player = MPVPlayer::createMPVPlayer(dlg->getVideoPanel(), name);
    dlg->setPlayer(player.get());
}

VideoDlg* MediaPlayer::makeVideoDlg() {
    auto* dlg = new VideoDlg(videoParent);
    // Only a weak reference, as the parent can destroy the dialog first; that is why the other
    // methods test `videoDlg.get()` before using it.
    videoDlg = dlg;
    return dlg;
}

// Preference events report changes only, so the starting values are read here once. Without
// preferences the player keeps its own volume and speed.
void MediaPlayer::initComponents() {
    if (!mainPrefs)
        return;
    setVolume(mainPrefs->GetPrefInt(PREFID_PLAYER_VOLUME));
    setPlaybackSpeed(mainPrefs->GetPrefInt(PREFID_PLAYER_RATE));
}

// Each registration leaves an entry in `registrations` or `connections` that undoes it, so a new
// one added here needs such an entry too. Player and dialog must already exist.
void MediaPlayer::connectComponents() {
    PlayerSyncController::getInstance().addMediaPlayer(this);
    registrations += ObserverRegistration(
        [this] { PlayerSyncController::getInstance().removeMediaPlayer(this); });

    registrations += DocumentRegistry::enregisterObserver(this, true);

    // The manager's pointer is captured, so the keys are removed from the manager they were added
    // to, whatever `mainPrefs` holds by then.
    if (PreferenceManager* prefs = mainPrefs) {
        for (const char* key : OBSERVED_PREFERENCES)
            prefs->registerObserver(this, key);
        registrations += ObserverRegistration([this, prefs] {
            for (const char* key : OBSERVED_PREFERENCES)
                prefs->deregisterObserver(this, key);
        });
    }

    if (VideoDlg* dlg = videoDlg.get())
        dlg->Bind(wxEVT_SIZE, &MediaPlayer::onVideoDlgSize, this);
    // Looks the dialog up again when it runs, because `newVideoDlg` may have replaced the one
    // bound above and bound the handler to its successor.
    registrations += ObserverRegistration([this] {
        if (VideoDlg* dlg = videoDlg.get())
            dlg->Unbind(wxEVT_SIZE, &MediaPlayer::onVideoDlgSize, this);
    });

    wxEvtHandler* handler = player->getEvtHandler();
    handler->Bind(PLAYBACK_STATE_CHANGED, &MediaPlayer::onState, this);
    handler->Bind(PLAYBACK_ERROR, &MediaPlayer::onError, this);
    handler->Bind(PLAYBACK_LENGTH_CHANGED, &MediaPlayer::onLength, this);
    handler->Bind(PLAYBACK_END_REACHED, &MediaPlayer::onEnd, this);
    handler->Bind(PLAYBACK_POSITION_CHANGED, &MediaPlayer::onPosition, this);
    // Keeps the handler as a raw pointer, so it has to run while the player's handler exists. The
    // destructor ensures this by disconnecting before it resets `player`.
    registrations += ObserverRegistration([this, handler] {
        handler->Unbind(PLAYBACK_STATE_CHANGED, &MediaPlayer::onState, this);
        handler->Unbind(PLAYBACK_ERROR, &MediaPlayer::onError, this);
        handler->Unbind(PLAYBACK_LENGTH_CHANGED, &MediaPlayer::onLength, this);
        handler->Unbind(PLAYBACK_END_REACHED, &MediaPlayer::onEnd, this);
        handler->Unbind(PLAYBACK_POSITION_CHANGED, &MediaPlayer::onPosition, this);
    });

    connections +=
        player->connectPlayerEvent(PlayerEvent::VIDEO_ENABLED, &MediaPlayer::onVideoEnabled, this);
    connections += player->connectPlayerEvent(PlayerEvent::VIDEO_DISABLED,
                                              &MediaPlayer::onVideoDisabled, this);
    connections += player->connectPlayerEvent(PlayerEvent::VIDEO_RESOLUTION_CHANGED,
                                              &MediaPlayer::onVideoResolutionChanged, this);
}

void MediaPlayer::disconnectComponents() {
    connections.clear();
    registrations.clear();
}

SlotResult MediaPlayer::notifyKaMediaPlayerAction(KaMediaPlayerAction action) {
    return KaMediaPlayerActionObserveable::notifyKaMediaPlayerAction(action);
}

// ---------------------------------------------------------------------------------------------
// Data

std::optional<Media> MediaPlayer::providerMedia() const {
    // The lock holds the provider for the whole call, so it can't be destroyed between `hasMedia`
    // and `getMedia`.
    const std::shared_ptr<MediaProvider> provider = data.provider.lock();
    if (!provider || !provider->hasMedia())
        return std::nullopt;
    return provider->getMedia();
}

// Ends in one of four ways: a living provider replaced by none clears the player; a file that is
// already loaded is only repositioned; other media is opened, with MEDIA_LOADED following later
// from `afterMediaLoaded`; a record without media otherwise clears the player too.
void MediaPlayer::setData(KaMediaPlayerData newData) {
    // Read before `newData` is moved into `data`, and before subscribers of the notifications
    // below can run.
    const std::optional<Media> media = [&newData]() -> std::optional<Media> {
        const std::shared_ptr<MediaProvider> provider = newData.provider.lock();
        if (!provider || !provider->hasMedia())
            return std::nullopt;
        return provider->getMedia();
    }();
    // The old media must not run on under the new record's range. A file that stays loaded
    // therefore also stays paused unless `playAfterLoad` is set and the player is active.
    player->pause();
    const std::weak_ptr<MediaProvider> previous = data.provider;
    data = std::move(newData);

    const bool providerChanged = !sameProvider(previous, data.provider);
    if (providerChanged) {
        if (!data.provider.lock()) {
            // Subscribers can still read the old loaded media at this point; MEDIA_CLEARED follows
            // once it is gone.
            notifyKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_PROVIDER_CLEARED);
            if (VideoDlg* dlg = videoDlg.get())
                dlg->setTitle(wxString());
            state.loadedMedia = Media();
            state.pendingMedia = Media();
            player->clear();
            notifyKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_CLEARED);
            return;
        }
        notifyKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_PROVIDER_SET);
    }

    // Only the path is compared. Two providers that share one recording thus switch without a
    // reopen: the position moves, and MEDIA_LOADED is sent at once instead of after a report from
    // the player.
    if (isMediaLoaded() && media && media->getMediaPath() == state.loadedMedia.getMediaPath()) {
        // Another provider of the same file may not know its length yet, and no new length report
        // is due without an open.
        if (providerChanged)
            updateMediaLength();
        updateStartPosition();
        notifyKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_LOADED);
        playAfterLoad();
        return;
    }

    if (VideoDlg* dlg = videoDlg.get())
        dlg->setTitle(wxString());
    // Must be empty before the open, because `afterMediaLoaded` takes a non-empty value as a load
    // already confirmed and ignores the report.
    state.loadedMedia = Media();
    if (media) {
        state.pendingMedia = *media;
        player->clear();
        // Video needs both the preference and the media's own flag, which `showError` switches off
        // after a render error. It is set before `open`, so the file starts with the right
        // setting.
        const bool video = mainPrefs && mainPrefs->GetPrefBool(PREFID_VIDEO_PLAYBACK);
        player->setVideoEnabled(video && media->isVideoEnabled());
        player->open(Converter::kastr2StdPath(media->getMediaPath()), true);
        return;
    }
    state.pendingMedia = Media();
    player->clear();
    notifyKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_CLEARED);
}

void MediaPlayer::clear() {
    setData(KaMediaPlayerData());
}

std::optional<Media> MediaPlayer::getLoadedMedia() const {
    if (state.loadedMedia.isEmpty())
        return std::nullopt;
    return state.loadedMedia;
}

long MediaPlayer::getMediaLengthMillis() const {
    return state.loadedMedia.isEmpty() ? 0 : state.loadedMedia.getMediaLengthMillis();
}

// ---------------------------------------------------------------------------------------------
// Playback

void MediaPlayer::play() {
    // A request made during a load is dropped, not remembered. To start once the file is ready,
    // set `playAfterLoad` in the data record.
    if (isMediaLoaded())
        player->play();
}

void MediaPlayer::pause() {
    player->pause();
}

void MediaPlayer::stop() {
    if (!isMediaLoaded())
        return;
    player->stop();
    // `onPosition` also comes here when a range has played out: with a range of 5000 to 8000 the
    // position returns to 5000, ready to be played again.
    if (data.playbackRange.isOk())
        player->setPosition(data.playbackRange.getAbsoluteStartMillis());
}

void MediaPlayer::playPause() {
    if (!isMediaLoaded())
        return;
    if (isPlaying()) {
        pause();
        return;
    }
    // The jump is clamped like any other seek: paused at 1500 with an interval of 2000, the target
    // of -500 becomes 0.
    rewindPrefInterval();
    play();
}

void MediaPlayer::setVolume(int percent) {
    player->setVolume(percent);
}

void MediaPlayer::setPlaybackSpeed(int percent) {
    player->setSpeed(percent);
}

// ---------------------------------------------------------------------------------------------
// Seeking

void MediaPlayer::setMediaPosition(long millis) {
    const PlaybackRange& range = data.playbackRange;
    // `std::clamp` needs a start not above the end, which rests on `isOk` here. The range is
    // applied before the length, so the length has the last word: with a range of 5000 to 8000 and
    // a length of 7000, a request for 9000 becomes 8000 and then 6990.
    if (range.isOk())
        millis = std::clamp(millis, range.getAbsoluteStartMillis(), range.getAbsoluteEndMillis());
    millis = std::max(millis, 0L);
    // Only a known length limits the target: while it is still 0 (the duration may arrive after
    // the load) the target goes to the player as it is.
    const long length = player->getLength();
    // A target equal to the length is left alone. The inner `max` serves very short media: a
    // length of 6 would otherwise give -4.
    if (length > 0 && millis > length)
        millis = std::max(length - 10, 0L);
    player->setPosition(millis);
}

void MediaPlayer::rewind(long millis) {
    // Counts from the player's current position, as `mediaPosMillis` is only as fresh as the last
    // position report.
    setMediaPosition(player->getPosition() - millis);
}

void MediaPlayer::forward(long millis) {
    setMediaPosition(player->getPosition() + millis);
}

// A stored 0 is kept, so `playPause` then resumes without a jump back; missing preferences have
// the same effect. A stored -5 gives 2000.
long MediaPlayer::getPrefSeekInterval() const {
    if (!mainPrefs)
        return 0;
    // A value edited below 0 would turn every jump back into a jump forward.
    const long seek = mainPrefs->GetPrefLong(PREFID_PLAYER_SEEK);
    return seek < 0 ? DEFAULT_SEEK_INTERVAL_MS : seek;
}

void MediaPlayer::rewindPrefInterval() {
    rewind(getPrefSeekInterval());
}

void MediaPlayer::forwardPrefInterval() {
    forward(getPrefSeekInterval());
}

// The two directions accelerate separately: a long run of rewinds leaves the count in
// `forwardSeek` as it was.
void MediaPlayer::rewindAccelerating() {
    rewind(calculateSeekInterval(state.rewindSeek));
}

void MediaPlayer::forwardAccelerating() {
    forward(calculateSeekInterval(state.forwardSeek));
}

long MediaPlayer::calculateSeekInterval(KaMediaPlayerState::SeekState& seek) {
    const Clock::time_point time = now();
    const double elapsed =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(time - seek.lastTime).count()) /
        1000000.0;
    // A refused call leaves `lastTime` alone, so time is measured from the last accepted one. With
    // calls every 10 ms, those at 0, 30 and 60 count; updating the time here would refuse all
    // after the first.
    if (elapsed < 27)
        return 0;
    if (elapsed > 300)
        seek.count = 0;
    seek.lastTime = time;
    ++seek.count;
    // Up to a count of 20 the factor stays at 1, giving 1000. A count of 30 gives 1.5 and 1500, a
    // count of 40 gives 2000. There is no upper limit here; `setMediaPosition` bounds the target.
    return static_cast<long>(std::max(1.0, seek.count / 20.0) * 1000.0);
}

// ---------------------------------------------------------------------------------------------
// State

void MediaPlayer::setActive(bool active) {
    // The old value lets a repeated call reach the player without a second notification.
    // Subscribers are told last, when flag and player already agree.
    const bool was = state.active;
    state.active = active;
    if (active) {
        player->setActive(true);
        if (!was)
            notifyKaMediaPlayerAction(KaMediaPlayerAction::ACTIVE);
        return;
    }
    pause();
    player->setActive(false);
    if (was)
        notifyKaMediaPlayerAction(KaMediaPlayerAction::INACTIVE);
}

// Stored before notifying, because subscribers read the state through the getter. A loaded report
// followed by a stopped one shows the same state twice and so notifies at most once.
void MediaPlayer::setGuiPlaybackState(MediaState shown, bool notify) {
    const MediaState previous = state.guiPlaybackState;
    state.guiPlaybackState = shown;
    if (notify && shown != previous)
        notifyKaMediaPlayerAction(KaMediaPlayerAction::STATE_CHANGED);
}

void MediaPlayer::afterMediaLoaded() {
    // Read again from the provider, which may have lost or changed its media, or been destroyed,
    // since the open; in these cases nothing is marked as loaded.
    const std::optional<Media> media = providerMedia();
    if (!media || media->getMediaPath().empty())
        return;
    // A report of an earlier load may still be queued when a new one was asked for: only the
    // load of the pending media, confirmed once, counts.
    if (*media != state.pendingMedia || !player->isMediaLoaded() || !state.loadedMedia.isEmpty())
        return;
    state.loadedMedia = *media;
    if (VideoDlg* dlg = videoDlg.get())
        dlg->setTitle(wxFileName(Converter::kastr2wxstr(media->getMediaPath())).GetName());
    // Seeks before the notification and before playing, so that both subscribers and playback
    // begin at the requested place.
    updateStartPosition();
    notifyKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_LOADED);
    playAfterLoad();
}

// With a range of 5000 to 8000, a start of 0 gives 5000, 6000 stays, and 2000 is clamped to 5000.
// With neither start nor range there is no seek, so a file that was already loaded keeps its
// position.
void MediaPlayer::updateStartPosition() {
    long start = data.startPosition;
    if (start < 1) {
        if (!data.playbackRange.isOk())
            return;
        start = data.playbackRange.getAbsoluteStartMillis();
    }
    setMediaPosition(start);
}

// An inactive player skips the start for good: a later `setActive(true)` does not make up for it.
void MediaPlayer::playAfterLoad() {
    if (data.playAfterLoad && state.active)
        player->play();
}

void MediaPlayer::updateMediaLength() {
    const std::shared_ptr<MediaProvider> provider = data.provider.lock();
    if (!provider || !provider->hasMedia())
        return;
    Media copy = provider->getMedia();
    // The provider's own former value decides on the notification. A provider that held 0 leads to
    // one even if the player has long known the length.
    const long before = copy.getMediaLengthMillis();
    const long length = player->getLength();
    copy.setMediaLengthMillis(length);
    provider->setMedia(copy);
    // The length can arrive before the load is confirmed. The pending copy gets the same value as
    // the provider's, so that the two still match in `afterMediaLoaded`.
    if (state.pendingMedia.getMediaPath() == copy.getMediaPath())
        state.pendingMedia.setMediaLengthMillis(length);
    if (state.loadedMedia.getMediaPath() == copy.getMediaPath())
        state.loadedMedia.setMediaLengthMillis(length);
    if (length != before)
        notifyKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_LENGTH_CHANGED);
}

// ---------------------------------------------------------------------------------------------
// The player's reports

void MediaPlayer::onState(wxThreadEvent& event) {
    const auto reported = static_cast<MediaState>(event.GetInt());
    state.playerState = reported;
    // 3 and 5 show as "not playing". A load is announced after the shown state, so that
    // MEDIA_LOADED's subscribers already read the state of the loaded media.
    const bool loaded = reported == MEDIA_STATE_LOADED;
    const MediaState shown =
        loaded || reported == MEDIA_STATE_STOPPED ? MEDIA_STATE_NOT_PLAYING : reported;
    setGuiPlaybackState(shown, true);
    if (loaded)
        afterMediaLoaded();
}

void MediaPlayer::onError(wxThreadEvent& event) {
    showError(event.GetInt());
}

void MediaPlayer::showError(int code) {
    // The general text stays in use for codes other than 1 to 4.
    const char* key = "MEDIA_ERROR";
    switch (code) {
    case 1:
        key = "MEDIA_FORMAT_ERROR";
        break;
    case 2:
        key = "MEDIA_NOT_FOUND";
        break;
    case 3:
        key = "MEDIA_PERMISSION_DENIED";
        break;
    case 4: {
        key = "MEDIA_RENDER_ERROR";
        // The next load of this provider plays without video.
        if (const std::shared_ptr<MediaProvider> provider = data.provider.lock();
            provider && provider->hasMedia()) {
            Media copy = provider->getMedia();
            copy.setVideoEnabled(false);
            provider->setMedia(copy);
        }
        break;
    }
    default:
        break;
    }
    // A box over a window on its way out would go with that window while the box's loop runs:
    // then the report is only logged.
    if (isGoing(this) || isGoing(MessageDlg::getMainFrame())) {
        wxLogMessage("Media player \"%s\": %s", name, uiText(key));
        return;
    }
    // The box runs a modal loop: nothing of this object is touched after it.
    MessageDlg::notify(uiText(key));
}

void MediaPlayer::onLength(wxThreadEvent&) {
    updateMediaLength();
}

void MediaPlayer::onEnd(wxThreadEvent&) {
    notifyKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_END_REACHED);
}

void MediaPlayer::onPosition(wxThreadEvent&) {
    state.mediaPosMillis = player->getPosition();
    // With a range of 5000 to 8000, position 8000 is still announced. At 8020 playback stops and
    // goes back to 5000 without a notification, so subscribers don't see the overshoot.
    if (data.playbackRange.isOk() &&
        state.mediaPosMillis > data.playbackRange.getAbsoluteEndMillis()) {
        stop();
        return;
    }
    notifyKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_POSITION_CHANGED);
}

// ---------------------------------------------------------------------------------------------
// Video window

SlotResult MediaPlayer::onVideoEnabled(PlayerEventSlotData) {
    // The window opens on the player's event, not where `setVideoEnabled` is called, so it follows
    // what the player reports.
    if (VideoDlg* dlg = videoDlg.get())
        dlg->open();
    return SlotResult::BREAK_HANDLING;
}

SlotResult MediaPlayer::onVideoDisabled(PlayerEventSlotData) {
    if (VideoDlg* dlg = videoDlg.get())
        dlg->close();
    return SlotResult::BREAK_HANDLING;
}

SlotResult MediaPlayer::onVideoResolutionChanged(PlayerEventSlotData) {
    const wxSize resolution(player->getVideoWidth(), player->getVideoHeight());
    // An unknown resolution (0) has no ratio: the window keeps its own.
    if (VideoDlg* dlg = videoDlg.get(); dlg && resolution.x > 0 && resolution.y > 0)
        dlg->setVideoRatio(geometry::calcAspectRatio(resolution));
    return SlotResult::BREAK_HANDLING;
}

void MediaPlayer::onVideoDlgSize(wxSizeEvent& event) {
    if (VideoDlg* dlg = videoDlg.get())
        dlg->Layout();
    // Without this the event would end here and the dialog's own size handling would not run.
    event.Skip();
}

// Swaps the window under a living player. The player lets go of the old panel before its dialog is
// destroyed and gets the new one only after the look is restored; otherwise it could draw into a
// window that no longer exists.
void MediaPlayer::newVideoDlg() {
    player->setVideoPanel(nullptr);
    wxString title;
    wxPoint position = wxDefaultPosition;
    wxSize clientSize;
    // These values apply when the old dialog is already gone: a 4:3 window at the default position
    // that stays hidden.
    double ratio = 4.0 / 3.0;
    bool shown = false;
    if (VideoDlg* old = videoDlg.get()) {
        position = old->GetPosition();
        clientSize = old->GetClientSize();
        title = old->GetTitle();
        ratio = old->getVideoRatio();
        shown = old->IsShown();
        // Undone by hand because `Destroy` may delete the dialog only later, and until then its
        // size events would still arrive here.
        old->Unbind(wxEVT_SIZE, &MediaPlayer::onVideoDlgSize, this);
        old->setPlayer(nullptr);
        old->Destroy();
    }
    VideoDlg* dlg = makeVideoDlg();
    dlg->Bind(wxEVT_SIZE, &MediaPlayer::onVideoDlgSize, this);
    dlg->SetTitle(title);
    dlg->restoreLook(ratio, clientSize, position);
    player->setVideoPanel(dlg->getVideoPanel());
    dlg->setPlayer(player.get());
    if (shown)
        dlg->open();
}

// ---------------------------------------------------------------------------------------------
// Preferences and documents

void MediaPlayer::onPreferenceEvent(wxString key, PreferenceEventType type) {
    if (type != PREFERENCE_CHANGED || !mainPrefs)
        return;
    // The event brings only the key, so the new value is read from the preferences.
    if (key == PREFID_PLAYER_VOLUME)
        setVolume(mainPrefs->GetPrefInt(key));
    else if (key == PREFID_PLAYER_RATE)
        setPlaybackSpeed(mainPrefs->GetPrefInt(key));
    else if (key == PREFID_VIDEO_PLAYBACK)
        player->setVideoEnabled(mainPrefs->GetPrefBool(key));
    else if (key == PREFID_VIDEO_ON_TOP)
        newVideoDlg();
}

void MediaPlayer::beforeDeleteDocument(Document* document) {
    if (!document || document->getDocType() != 1)
        return;
    const std::shared_ptr<MediaProvider> current = data.provider.lock();
    if (!current || !current->hasMedia())
        return;
    // Gets the shared object behind the raw pointer, to compare it with the provider in use. A
    // document that is no `MediaProvider` casts to null and is left alone.
    const auto provider =
        std::dynamic_pointer_cast<MediaProvider>(DocumentRegistry::getDocument(document));
    // Clears while `current` still holds the provider, so it exists throughout the notifications
    // that `clear` sends.
    if (provider && provider == current)
        clear();
}

void MediaPlayer::afterUpdateDocument(const DocumentChangeEvent& event) {
    Document* document = event.getDocument();
    if (event.getProperty() != DocumentProperty::MEDIA || !document || document->getDocType() != 1)
        return;
    const std::shared_ptr<MediaProvider> current = data.provider.lock();
    const auto provider =
        std::dynamic_pointer_cast<MediaProvider>(DocumentRegistry::getDocument(document));
    // Testing `current` as well keeps two null pointers from counting as a match.
    if (!current || provider != current)
        return;
    // Start, range and automatic play are dropped, as positions in the former media need not fit
    // the new one. If the path is unchanged, `setData` does not reopen the file; it pauses and
    // sends MEDIA_LOADED again.
    setData(KaMediaPlayerData(current, 0, false, PlaybackRange()));
}
