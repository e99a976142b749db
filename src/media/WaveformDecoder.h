#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

/// Decodes the audio of a media file with FFmpeg's libraries into loudness values
/// (LoudnessReducer), on the calling thread. Writes nothing to disk.
///
/// Only an existing regular local file is opened, through FFmpeg's "file" protocol alone, so a
/// playlist or a special name never opens anything else. The best audio stream is converted to
/// unsigned 8-bit mono at its own rate; video is never decoded; broken packets are skipped.
class WaveformDecoder {
public:
    struct Result {
        bool ok = false;
        std::vector<std::int8_t> values;
        int sampleRate = 0;
        std::string error; ///< why it failed
    };

    /// Files of this size and above are not read ahead before decoding.
    static constexpr std::uintmax_t PRELOAD_LIMIT = 104857600;

    /// `cancel` is read at least every 100 ms (also while FFmpeg probes the file); a cancelled
    /// decoding fails. `progress` gets whole percents, rising, 0..100: the read-ahead (files below
    /// PRELOAD_LIMIT) takes 0 to 30, decoding the rest.
    static Result decode(const std::filesystem::path& path, const std::atomic<bool>& cancel,
                         const std::function<void(int)>& progress);
};
