#pragma once

#include "editorcore/StyledToken.h"
#include "utils/Timestamp.h"

/// The token of a timestamp marker (U+F475): one document character that shows the timestamp
/// in the configured notation. Its measurements come from the shown text.
class TimestampToken : public StyledToken {
public:
    TimestampToken() = default;
    TimestampToken(const TimestampToken& other) = default;
    /// Holds the marker and the timestamp, re-rendered in the configured notation.
    explicit TimestampToken(const Timestamp& timestamp);

    /// Another timestamp token with an equal timestamp (value and shown text).
    bool hasSameRenderAttr(const StyledToken& other) const override;
    void calcAndSetWidth(EditorTextMeasurer& measurer, const TextFont& font,
                         bool fixedWidth) override;
    bool hasTimeStamp() const override { return true; }
    using StyledToken::operator=;

    const Timestamp& getTimestamp() const { return timestamp; }
    /// The shown text as UTF-16.
    kastr getDisplayString() const;
    /// The number of characters shown: the shown text's length, 12 when it is empty.
    int getDisplayLength() const;
    /// Replaces the timestamp (re-rendered in the configured notation) and measures it.
    void setTimestamp(EditorTextMeasurer& measurer, const Timestamp& value, const TextFont& font);

    /// Compares the shown texts of both timestamps.
    bool operator==(const TimestampToken& other) const;
    bool operator!=(const TimestampToken& other) const { return !(*this == other); }

    /// The timestamp as a token would show it: re-rendered in the configured notation.
    static Timestamp inConfiguredNotation(const Timestamp& value);

private:
    Timestamp timestamp;
};
