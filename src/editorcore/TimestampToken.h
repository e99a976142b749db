#pragma once

#include "editorcore/StyledToken.h"
#include "utils/Timestamp.h"

/// The token of a timestamp marker (U+F475): one document character that shows the timestamp
/// in the configured notation. Its measurements come from the shown text.
class TimestampToken : public StyledToken {
public:
    TimestampToken() = default;
    TimestampToken(const TimestampToken& other) = default;
    /// Holds the marker and the timestamp, re-rendered in the configured notation; its media
    /// time is the shown time.
    explicit TimestampToken(const Timestamp& timestamp);
    /// Holds the marker, the shown timestamp (re-rendered in the configured notation) and the
    /// stored media time it stands for, which a text's time offset separates from the shown one.
    TimestampToken(const Timestamp& shown, long mediaMillis);

    /// Another timestamp token with an equal timestamp (value and shown text).
    bool hasSameRenderAttr(const StyledToken& other) const override;
    void calcAndSetWidth(EditorTextMeasurer& measurer, const TextFont& font,
                         bool fixedWidth) override;
    bool hasTimeStamp() const override { return true; }
    using StyledToken::operator=;

    const Timestamp& getTimestamp() const { return timestamp; }
    /// The stored media time the stamp stands for (a negative value for a missing time).
    long getMediaMillis() const { return mediaMillis; }
    /// The shown text as UTF-16.
    kastr getDisplayString() const;
    /// The number of characters shown: the shown text's length, 12 when it is empty.
    int getDisplayLength() const;
    /// Replaces the shown timestamp (re-rendered in the configured notation) and the media time
    /// it stands for, and measures it.
    void setTimestamp(EditorTextMeasurer& measurer, const Timestamp& value, long media,
                      const TextFont& font);

    /// Compares the shown texts of both timestamps.
    bool operator==(const TimestampToken& other) const;
    bool operator!=(const TimestampToken& other) const { return !(*this == other); }

    /// The timestamp as a token would show it: re-rendered in the configured notation.
    static Timestamp inConfiguredNotation(const Timestamp& value);

private:
    Timestamp timestamp;
    long mediaMillis = -1;
};
