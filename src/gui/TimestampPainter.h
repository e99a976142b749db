#pragma once

#include <wx/gdicmn.h>

class Timestamp;
class wxDC;
class wxFont;

/// Draws and measures the text of a timestamp token (the GUI half of the timestamp value).
class TimestampPainter {
public:
    /// Selects the font; without measureOnly and withBackground just draws the text. Otherwise
    /// measures the text into the timestamp's size, fills its rectangle at the position in the
    /// accent orange when withBackground, and draws the text unless measureOnly.
    static void render(Timestamp& timestamp, wxDC& dc, bool measureOnly, const wxFont& font,
                       const wxPoint& position, bool withBackground);
};
