#pragma once

#include "analysis/FilterBase.h"
#include "analysis/FilterData.h"
#include "mediagui/MediaBar.h"
#include "mediagui/MediaPlayer.h"

#include <wx/weakref.h>

struct FilterState;

/// Both directions between a media bar and a media player: the bar's play button and sliders
/// drive the player; the player's state, position and media are shown in the bar. Holds both
/// weakly and its connections end with it, so a destroyed bar or player is never called.
class MediaBarPlayerController {
public:
    MediaBarPlayerController() = default;
    virtual ~MediaBarPlayerController() = default;
    MediaBarPlayerController(const MediaBarPlayerController&) = delete;
    MediaBarPlayerController& operator=(const MediaBarPlayerController&) = delete;

    void setPlayer(MediaPlayer* player);
    void setMediaBar(MediaBar* bar);
    bool isEndReachedWhileSliding() const { return endReachedWhileSliding; }

    /// The bar's state for a player's shown state: 1 stays 1; 2, 3 and 5 are 2; 6 stays 6;
    /// any other is 0.
    static MediaState barStateFor(MediaState playerState);

private:
    SlotResult onMediaBarStateChange(MediaBarActionSlotData data);
    SlotResult onMediaBarTimeChange(MediaBarActionSlotData data);
    SlotResult onMediaBarSlidingFinished(MediaBarActionSlotData data);
    SlotResult onMediaCleared(KaMediaPlayerActionSlotData data);
    SlotResult onMediaEndReached(KaMediaPlayerActionSlotData data);
    SlotResult onMediaLengthChanged(KaMediaPlayerActionSlotData data);
    SlotResult onMediaPositionChanged(KaMediaPlayerActionSlotData data);
    SlotResult onMediaProviderCleared(KaMediaPlayerActionSlotData data);
    SlotResult onMediaProviderSet(KaMediaPlayerActionSlotData data);
    SlotResult onMediaLoaded(KaMediaPlayerActionSlotData data);
    SlotResult onMediaPlayerStateChanged(KaMediaPlayerActionSlotData data);
    /// A fresh record of the player's provider with everything else zero.
    MediaBarData freshRecord() const;

    bool endReachedWhileSliding = false;
    wxWeakRef<MediaPlayer> player;
    wxWeakRef<MediaBar> bar;
    ScopedConnections playerConnections;
    ScopedConnections barConnections;
};

/// When the text view's filter changes, the media of its text is loaded into the player
/// without playing; no text, or one without playback permission, clears the player.
class SingleFilterPlayerController {
public:
    SingleFilterPlayerController() = default;
    virtual ~SingleFilterPlayerController() = default;
    SingleFilterPlayerController(const SingleFilterPlayerController&) = delete;
    SingleFilterPlayerController& operator=(const SingleFilterPlayerController&) = delete;

    void setPlayer(MediaPlayer* player) { this->player = player; }
    void setFilter(FilterBase<FilterData, FilterState>* filter);

private:
    SlotResult onFilterChange(FilterActionSlotData data);

    wxWeakRef<MediaPlayer> player;
    FilterBase<FilterData, FilterState>* filter = nullptr;
    ScopedConnections connections;
};

/// The text view's media bar is active only while the filter holds a text; without one it is
/// also cleared.
class MediaBarSingleFilterController {
public:
    MediaBarSingleFilterController() = default;
    virtual ~MediaBarSingleFilterController() = default;
    MediaBarSingleFilterController(const MediaBarSingleFilterController&) = delete;
    MediaBarSingleFilterController& operator=(const MediaBarSingleFilterController&) = delete;

    void setMediaBar(MediaBar* bar) { this->bar = bar; }
    void setFilter(FilterBase<FilterData, FilterState>* filter);

private:
    SlotResult onFilterChange(FilterActionSlotData data);

    wxWeakRef<MediaBar> bar;
    FilterBase<FilterData, FilterState>* filter = nullptr;
    ScopedConnections connections;
};
