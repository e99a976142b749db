#include "media/MediaUtils.h"

#include "media/MPVPlayer.h"

#include <chrono>

MediaUtils::MediaUtils() = default;
MediaUtils::~MediaUtils() = default;

MediaUtils& MediaUtils::getInstance() {
    // Never destroyed: the transcription jobs may ask until the very end.
    static MediaUtils* instance = new MediaUtils();
    return *instance;
}

std::optional<int> MediaUtils::getMediaLengthMillis(const std::filesystem::path& path) {
    if (path.empty())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!player_)
        player_ =
            MPVPlayer::createMPVPlayer(nullptr, "MediaUtilsPlayer", MPVPlayer::AudioOutput::NONE);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    if (!player_->open(path, false)) {
        player_->clear();
        player_->waitForRetired();
        return std::nullopt;
    }
    // mpv reports the duration after the load as often as before it: wait for it within the
    // same two seconds.
    player_->waitUntil([this] { return player_->getLength() > 0; }, deadline);
    const int length = player_->getLength();
    player_->clear();
    // The player lives as long as the process: nothing of this call may stay running.
    player_->waitForRetired();
    return length;
}
