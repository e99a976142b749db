#pragma once

/// An absolute window of a media file in milliseconds from its start. The default range (0, 0)
/// is "not set".
class PlaybackRange {
public:
    PlaybackRange() = default;
    PlaybackRange(long start, long end) : absoluteStartMillis_(start), absoluteEndMillis_(end) {}

    long getAbsoluteStartMillis() const { return absoluteStartMillis_; }
    long getAbsoluteEndMillis() const { return absoluteEndMillis_; }
    /// The start is not negative and lies before the end.
    bool isOk() const {
        return absoluteStartMillis_ >= 0 && absoluteStartMillis_ < absoluteEndMillis_;
    }

    bool operator==(const PlaybackRange& other) const = default;

private:
    long absoluteStartMillis_ = 0;
    long absoluteEndMillis_ = 0;
};
