#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

class MPVPlayer;

/// Learns a media file's length with a hidden player, without showing anything. A process-wide
/// object, created on first use and kept while the process runs.
class MediaUtils {
public:
    virtual ~MediaUtils();

    static MediaUtils& getInstance();

    /// The length in milliseconds, or empty when the file cannot be loaded (an empty path gives
    /// empty at once). Blocks the calling thread for at most about 2 s; callers on several
    /// threads take turns.
    std::optional<int> getMediaLengthMillis(const std::filesystem::path& path);
    /// Does nothing.
    void convertToMp3() {}

private:
    MediaUtils();

    std::mutex mutex_;
    std::unique_ptr<MPVPlayer> player_;
};
