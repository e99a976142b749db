#pragma once

/// The arithmetic of the waveform slider: which part of the waveform a band of columns shows
/// around the playback position, and which position a clicked column stands for. Pure functions
/// of integers, so the control only draws what they say.
struct WaveformWindow {
    int columns = 0;     ///< drawn columns: min(band width, number of values)
    int span = 0;        ///< milliseconds the columns cover
    int windowStart = 0; ///< milliseconds at the left edge
    int windowEnd = 0;   ///< milliseconds at the right end of the columns
    int firstIndex = 0;  ///< index of the value drawn in the first column
    int markerX = 0;     ///< column of the position marker, relative to the band
};

/// The window for a band `bandWidth` columns wide showing `valueCount` values at `resolution`
/// values per second, the position `value` ms of `maximum` ms, and the column of the last click
/// (-1 for none; a column beyond the band counts as none). The position stays in the middle until
/// a click, then under the clicked column; the window never starts before 0 and stops at the end.
WaveformWindow computeWaveformWindow(int bandWidth, int valueCount, int resolution, int value,
                                     int maximum, int lastClickX);

/// The position of column `x` in `window` (a click); without values the current `value` stays.
/// The result lies within 0..maximum.
int waveformPositionAt(const WaveformWindow& window, int x, int value, int maximum);

/// The time shown for the mouse at column `mouseX`.
int waveformHoverTime(const WaveformWindow& window, int mouseX);
