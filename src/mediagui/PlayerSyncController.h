#pragma once

#include "mediagui/MediaPlayer.h"

#include <list>
#include <map>
#include <optional>

/// Keeps at most one media player of the process active: when a registered player reports
/// `ACTIVE`, the one active before is deactivated (it pauses). Process-wide input (hotkeys,
/// the foot switch, menu commands) asks it for the player the user works with.
///
/// Players register themselves when they connect and deregister when they disconnect; the
/// controller holds them without owning them and never calls a deregistered one. GUI thread
/// only; created on first use, never destroyed.
class PlayerSyncController {
public:
    static PlayerSyncController& getInstance();
    virtual ~PlayerSyncController() = default;
    PlayerSyncController(const PlayerSyncController&) = delete;
    PlayerSyncController& operator=(const PlayerSyncController&) = delete;

    /// Appends the player (twice registered: listed twice) and listens to its ACTIVE and
    /// INACTIVE.
    void addMediaPlayer(MediaPlayer* player);
    /// Removes every entry of the player and stops listening to it; when it was the active
    /// one, none is active.
    void removeMediaPlayer(MediaPlayer* player);
    std::optional<MediaPlayer*> getActiveMediaPlayer() const;
    /// The registered players in registration order (for diagnostics and tests).
    const std::list<MediaPlayer*>& getMediaPlayers() const { return players; }

    virtual SlotResult onPlayerActive(KaMediaPlayerActionSlotData data);
    virtual SlotResult onPlayerInactive(KaMediaPlayerActionSlotData data);

private:
    PlayerSyncController() = default;

    std::list<MediaPlayer*> players;
    MediaPlayer* activePlayer = nullptr;
    /// The connections of each added player, erased on its removal (before it goes), so a
    /// player made later at the same address is connected anew.
    std::map<const MediaPlayer*, ScopedConnections> playerConnections;
};
