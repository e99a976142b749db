/*
 * Keeps two times for one marker character: the timestamp as shown and the media time behind it.
 * Constructors and setTimestamp pass the shown one through inConfiguredNotation, and the display
 * text and measurements are taken from that result. A new timestamp therefore needs a new
 * measurement, which setTimestamp does itself.
 */
#include "editorcore/TimestampToken.h"

#include "utils/Converter.h"
#include "utils/Markers.h"

TimestampToken::TimestampToken(const Timestamp& value)
    : StyledToken(kastr(TS_STRING)), timestamp(inConfiguredNotation(value)),
      mediaMillis(value.getMillis()) {}

TimestampToken::TimestampToken(const Timestamp& shown, long media)
    : StyledToken(kastr(TS_STRING)), timestamp(inConfiguredNotation(shown)), mediaMillis(media) {}

Timestamp TimestampToken::inConfiguredNotation(const Timestamp& value) {
    // Works on a copy, so the caller's timestamp keeps its own format. A time of 0 is valid and is
    // reformatted; -1 is returned as it came.
    Timestamp shown = value;
    // A marker without a stored time keeps the empty text of the missing timestamp instead of
    // showing a negative time in the notation.
    if (shown.getMillis() >= 0)
        shown.setFormat(Timestamp::getConfiguredFormat());
    return shown;
}

bool TimestampToken::hasSameRenderAttr(const StyledToken& other) const {
    const auto* ts = dynamic_cast<const TimestampToken*>(&other);
    // The cast gives null for any other kind of token, which then counts as different. The media
    // time is not compared, because it does not affect what is drawn.
    return ts && ts->timestamp == timestamp;
}

kastr TimestampToken::getDisplayString() const {
    return Converter::wxstr2kastr(timestamp.getRenderString());
}

int TimestampToken::getDisplayLength() const {
    const int length = static_cast<int>(getDisplayString().size());
    return length == 0 ? 12 : length;
}

void TimestampToken::calcAndSetWidth(EditorTextMeasurer& measurer, const TextFont& font,
                                     bool fixedWidth) {
    if (fixedWidth) {
        height = measurer.getCharHeight(font);
        width = measurer.getAverageCharWidth(font) * static_cast<int>(getDisplayString().size());
        return;
    }
    // The real extent is also stored in the timestamp, so token and timestamp agree on the size.
    const TextExtent extent = measurer.getTextExtent(getDisplayString(), font);
    timestamp.setSize({extent.width, extent.height});
    width = extent.width;
    height = extent.height;
}

void TimestampToken::setTimestamp(EditorTextMeasurer& measurer, const Timestamp& value, long media,
                                  const TextFont& font) {
    timestamp = inConfiguredNotation(value);
    mediaMillis = media;
    // The image showed the timestamp before.
    clearCache();
    // Must follow the assignment above, since the measurement reads the new text; it always uses
    // the proportional branch.
    calcAndSetWidth(measurer, font, false);
}

bool TimestampToken::operator==(const TimestampToken& other) const {
    return timestamp.getRenderString() == other.timestamp.getRenderString();
}
