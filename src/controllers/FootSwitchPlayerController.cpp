/*
 * Translates the pedal's button state into playback calls on the active media player. Each button
 * event looks up pedal and player afresh, then apply turns the button into a function text through
 * the preferences and acts on it. A release is an event too, recognised by the button value NONE,
 * and the previous button then tells what was held.
 */
#include "controllers/FootSwitchPlayerController.h"

#include "mediagui/MediaPlayer.h"
#include "mediagui/PlayerSyncController.h"
#include "prefs/PreferenceManager.h"
#include "utils/HotkeyIds.h"

FootSwitchPlayerController& FootSwitchPlayerController::getInstance() {
    static FootSwitchPlayerController instance;
    return instance;
}

void FootSwitchPlayerController::setFootSwitch(FootSwitch* pedal) {
    connections.clear();
    footSwitch = pedal;
    if (pedal)
        connections += pedal->connectFootSwitchAction(
            FootSwitchAction::FS_BUTTON, &FootSwitchPlayerController::onFootSwitchButton, this);
}

wxString FootSwitchPlayerController::functionOf(int button) {
    // Buttons are bits, so two held together form a value such as LEFT | RIGHT that has no key and
    // thus no function.
    const wxString key = FootSwitch::FSButtonToKey(static_cast<FootSwitch::FSButton>(button));
    if (key.empty() || !mainPrefs)
        return wxString();
    return mainPrefs->GetPref(key);
}

SlotResult FootSwitchPlayerController::onFootSwitchButton(FootSwitchActionSlotData) {
    FootSwitch* pedal = footSwitch.get();
    if (!pedal)
        return SlotResult::NEXT_SLOT;
    std::optional<MediaPlayer*> player = PlayerSyncController::getInstance().getActiveMediaPlayer();
    // The optional may be empty or hold a null pointer; both are ruled out before the double
    // dereference.
    if (!player || !*player)
        return SlotResult::NEXT_SLOT;
    apply(*pedal, **player);
    return SlotResult::NEXT_SLOT;
}

void FootSwitchPlayerController::apply(FootSwitch& pedal, MediaPlayer& player) {
    const int current = pedal.getCurrentButton();
    if (current == FootSwitch::NONE) {
        // The buttons were released: only the play function ends with its button.
        pedal.enableContinuousEvents(false);
        // With the middle button set to play, its release gives current NONE and previous MIDDLE,
        // so the player pauses.
        if (functionOf(pedal.getPreviousButton()) == FS_FUNCTION_PLAY)
            player.pause();
        return;
    }
    const wxString function = functionOf(current);
    if (function == FS_FUNCTION_PLAY) {
        // Play has to act once per press, since a repeated event would jump back again.
        pedal.enableContinuousEvents(false);
        player.rewindPrefInterval();
        player.play();
    } else if (function == FS_FUNCTION_REWIND) {
        pedal.enableContinuousEvents(true);
        player.rewindAccelerating();
    } else if (function == FS_FUNCTION_FORWARD) {
        pedal.enableContinuousEvents(true);
        player.forwardAccelerating();
    } else if (function == FS_FUNCTION_STOP) {
        pedal.enableContinuousEvents(false);
        player.stop();
    }
}
