/*
 * Carries reports from player threads to receivers through one event handler owned by the player.
 * sendEvent queues the public events for whoever has bound to that handler, while notify wraps a
 * PlayerEvent in a private event that onEvent unpacks and raises through the hub. Both only queue,
 * so the calling thread never runs a receiver.
 */
#include "media/Player.h"

wxDEFINE_EVENT(PLAYBACK_STATE_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(PLAYBACK_POSITION_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(PLAYBACK_LENGTH_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(PLAYBACK_ERROR, wxThreadEvent);
wxDEFINE_EVENT(PLAYBACK_END_REACHED, wxThreadEvent);

namespace {
// Carries PlayerEvent values from player threads to the GUI thread.
wxDEFINE_EVENT(PLAYER_EVENT, wxThreadEvent);
} // namespace

Player::Player() : evtHandler_(std::make_unique<wxEvtHandler>()) {
    evtHandler_->Bind(PLAYER_EVENT, &Player::onEvent, this);
}

Player::~Player() {
    evtHandler_->Unbind(PLAYER_EVENT, &Player::onEvent, this);
    // Events not yet delivered are dropped with the handler.
    evtHandler_->DeletePendingEvents();
    evtHandler_.reset();
}

void Player::setMediaState(MediaState state) {
    mediaState_.store(state);
}

void Player::sendEvent(wxEventType eventType, int value) {
    if (!evtHandler_)
        return;
    auto* event = new wxThreadEvent(eventType, EVENT_WINDOW_ID);
    event->SetInt(value < 0 ? 0 : value);
    // QueueEvent takes ownership of the heap-allocated event, so it must not be deleted or touched
    // afterwards.
    evtHandler_->QueueEvent(event);
}

void Player::notify(PlayerEvent playerEvent) {
    if (!evtHandler_)
        return;
    auto* event = new wxThreadEvent(PLAYER_EVENT, wxID_ANY);
    event->SetInt(static_cast<int>(playerEvent));
    evtHandler_->QueueEvent(event);
}

void Player::onEvent(wxThreadEvent& event) {
    notifyPlayerEvent(static_cast<PlayerEvent>(event.GetInt()));
}
