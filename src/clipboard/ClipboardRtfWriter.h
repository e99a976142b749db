#pragma once

#include "data/StyleList.h"
#include "utils/kastr.h"

#include <string>
#include <string_view>

/// Writes copied text as RTF for word processors: bold, italic, underline, strikethrough and
/// emphasis (coloured text, colour 1 of the frame's colour table). The output is 7-bit ASCII;
/// every other character is a Unicode escape with "?" as its fallback. Stateless.
class ClipboardRtfWriter {
public:
    /// The text as RTF text: tab "\tab ", line feed "\line" and a line feed, U+2029 "\par" and
    /// a line feed, backslash and braces escaped, other control characters (CR among them)
    /// dropped, every unit from U+0080 "\uN?" with N the unit as a signed 16-bit number (a
    /// surrogate pair gives two escapes, a lone surrogate one; nothing is refused).
    static std::string escape(const kastr& text);
    /// The escaped text with the styles' on and off words at their positions. Ranges are cut to
    /// the text; empty ones are left out. At one position every style is switched off before
    /// any is switched on, so touching ranges are closed before the next one opens.
    static std::string buildBody(const kastr& text, StyleList styles);
    /// The whole document around the body: code page 1252, one Helvetica font, a colour table
    /// whose entry 1 is red 0, green 128, blue 192, and 12-point text.
    static std::string wrapDocument(const std::string& body);

    /// The same, appending to `out`: a whole copy is written into one string without copying
    /// each part again. `wrapDocument` of a body is documentStart(), the body, documentEnd().
    static void appendEscaped(std::string& out, const kachar* first, const kachar* last);
    static void appendBody(std::string& out, std::u16string_view text, const StyleList& styles);
    static const std::string& documentStart();
    static const std::string& documentEnd();
};
