/*
 * Works out which stretch of a medium the waveform band shows and converts between columns and
 * times. One column stands for one value, or 1000 / resolution units of time. The other two
 * functions read the window that computeWaveformWindow returns.
 */
#include "media/WaveformWindow.h"

#include <algorithm>

WaveformWindow computeWaveformWindow(int bandWidth, int valueCount, int resolution, int value,
                                     int maximum, int lastClickX) {
    WaveformWindow w;
    if (lastClickX > bandWidth)
        lastClickX = -1;
    if (resolution < 1)
        resolution = 1;
    w.columns = std::max(0, std::min(bandWidth, valueCount));
    w.span = static_cast<int>(static_cast<long long>(w.columns) * 1000 / resolution);
    int t = 0;
    if (lastClickX < 0)
        t = w.span / 2;
    else if (w.columns > 0)
        t = static_cast<int>(static_cast<double>(w.span) / w.columns * lastClickX);
    // With 400 columns, resolution 50 and no click, the span is 8000 and t is 4000: value 60000
    // starts the window at 56000 with the marker at 200. With a click at 100, t is 2000 and the
    // marker stays at 100.
    w.windowStart = t < value ? value - t : 0;
    if (maximum < w.span + value - t)
        w.windowStart = maximum - w.span;
    // Media shorter than the band: the window starts at 0.
    w.windowStart = std::max(0, w.windowStart);
    w.windowEnd = w.windowStart + w.span;
    w.firstIndex = static_cast<int>(static_cast<double>(resolution) * w.windowStart / 1000);
    w.markerX = static_cast<int>((value - w.windowStart) / 1000.0 * resolution);
    return w;
}

int waveformPositionAt(const WaveformWindow& window, int x, int value, int maximum) {
    int position = value;
    if (window.columns > 0)
        position = window.windowStart +
                   static_cast<int>(static_cast<double>(window.windowEnd - window.windowStart) /
                                    window.columns * x);
    // The inner max keeps the bounds of std::clamp in order when the maximum is negative.
    return std::clamp(position, 0, std::max(0, maximum));
}

// Not clamped: a mouse position outside the band gives a time outside the window.
int waveformHoverTime(const WaveformWindow& window, int mouseX) {
    if (window.columns <= 0)
        return window.windowStart;
    return window.windowStart +
           static_cast<int>(static_cast<double>(window.windowEnd - window.windowStart) /
                            window.columns * mouseX);
}
