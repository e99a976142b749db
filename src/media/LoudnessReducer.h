#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// Reduces unsigned 8-bit mono audio (128 is silence) at `rate` samples per second to 128
/// loudness values per second. Window k holds the samples ⌊k·rate/128⌋ up to ⌊(k+1)·rate/128⌋;
/// its value is −⌊Σ|b − 128| / n⌋ over its n samples (0 silence, −128 the loudest). The last,
/// shorter window gives a value from what it has.
class LoudnessReducer {
public:
    static constexpr int VALUES_PER_SECOND = 128;

    explicit LoudnessReducer(int rate);

    void add(const std::uint8_t* samples, std::size_t count);
    /// The values, including the last shorter window; the reducer is spent afterwards.
    std::vector<std::int8_t> finish();
    /// Samples added so far.
    std::uint64_t sampleCount() const { return index_; }

    /// All at once.
    static std::vector<std::int8_t> reduce(const std::vector<std::uint8_t>& samples, int rate);

private:
    void closeWindow();

    std::uint64_t rate_;
    std::uint64_t index_ = 0;     // samples added
    std::uint64_t window_ = 0;    // index of the open window
    std::uint64_t windowEnd_ = 0; // first sample of the next window
    std::uint64_t sum_ = 0;
    std::uint64_t count_ = 0;
    std::vector<std::int8_t> values_;
};
