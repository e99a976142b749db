#pragma once

#include <cstdint>
#include <vector>

/// The loudness values of one media file and the series derived from them for drawing.
///
/// `samples` holds the values as the waveform generator delivered them (0 silence, -128 the
/// loudest), `baseResolution` values per second; `normalized` is `samples` on a logarithmic scale
/// whose top is a target height; `scaled` is `normalized` averaged down to `resolution` values
/// per second.
class WaveformData {
public:
    WaveformData() = default;
    WaveformData(std::vector<std::int8_t> samples, int baseResolution);

    /// Fills `normalized` from `samples`: the loudest value maps to `target` (clamped to 2..127),
    /// quieter values are lifted logarithmically; silence stays 0.
    void normalizeTo(int target);
    /// Sets `resolution` and fills `scaled` with the averages of blocks of
    /// baseResolution / resolution values of `normalized` (truncated toward zero; a shorter last
    /// block is averaged over its own length). A resolution below 1 changes nothing and is logged.
    void scale(int resolution);
    /// `scaled` from index `from` up to, not including, `to`. A `from` below 1 or past the values
    /// starts at 0; a `to` not greater than max(from, 0) or not below the count ends at the end.
    std::vector<std::int8_t> getScaledData(int from, int to) const;

    bool empty() const { return samples_.empty(); }
    const std::vector<std::int8_t>& getSamples() const { return samples_; }
    const std::vector<std::int8_t>& getNormalized() const { return normalized_; }
    const std::vector<std::int8_t>& getScaled() const { return scaled_; }
    int getBaseResolution() const { return baseResolution_; }
    int getResolution() const { return resolution_; }

private:
    std::vector<std::int8_t> samples_;
    std::vector<std::int8_t> normalized_;
    std::vector<std::int8_t> scaled_;
    int baseResolution_ = 128;
    int resolution_ = 128;
};
