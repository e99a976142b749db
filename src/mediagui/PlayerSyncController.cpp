/*
 * Tracks which registered player is active by listening to each player's ACTIVE and INACTIVE
 * actions. An ACTIVE switches off the player recorded before and then records the sender, while an
 * INACTIVE empties the record. Adding a player sets up its two connections and removing it drops
 * them with its list entries.
 */
#include "mediagui/PlayerSyncController.h"

PlayerSyncController& PlayerSyncController::getInstance() {
    static PlayerSyncController* instance = new PlayerSyncController();
    return *instance;
}

void PlayerSyncController::addMediaPlayer(MediaPlayer* player) {
    if (!player)
        return;
    players.push_back(player);
    ScopedConnections& connections = playerConnections[player];
    // A second registration replaces the earlier connections, so one ACTIVE still runs the handler
    // once.
    connections.clear();
    connections += player->connectKaMediaPlayerAction(KaMediaPlayerAction::ACTIVE,
                                                      &PlayerSyncController::onPlayerActive, this);
    connections += player->connectKaMediaPlayerAction(
        KaMediaPlayerAction::INACTIVE, &PlayerSyncController::onPlayerInactive, this);
}

void PlayerSyncController::removeMediaPlayer(MediaPlayer* player) {
    if (!player)
        return;
    players.remove(player);
    playerConnections.erase(player);
    if (activePlayer == player)
        activePlayer = nullptr;
}

std::optional<MediaPlayer*> PlayerSyncController::getActiveMediaPlayer() const {
    if (!activePlayer)
        return std::nullopt;
    return activePlayer;
}

SlotResult PlayerSyncController::onPlayerActive(KaMediaPlayerActionSlotData data) {
    auto* raising = dynamic_cast<MediaPlayer*>(data.sender);
    if (!raising)
        return SlotResult::NEXT_SLOT;
    // Must come before the assignment: the nested INACTIVE would otherwise wipe the newly recorded
    // player. A repeated ACTIVE from the same player skips this.
    if (activePlayer && activePlayer != raising)
        activePlayer->setActive(false); // raises its INACTIVE, which clears activePlayer
    activePlayer = raising;
    return SlotResult::NEXT_SLOT;
}

SlotResult PlayerSyncController::onPlayerInactive(KaMediaPlayerActionSlotData data) {
    if (!dynamic_cast<MediaPlayer*>(data.sender))
        return SlotResult::NEXT_SLOT;
    activePlayer = nullptr;
    return SlotResult::NEXT_SLOT;
}
