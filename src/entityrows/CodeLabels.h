#pragma once

#include <wx/string.h>

class Code;
class wxDC;
class wxFont;
class wxSize;

/// A code's label: its name preceded by as much of its path (its ancestors below the root, top
/// first) as fits the width in the font; maxWidth -1 gives the full path. Without a device
/// context only the full path (maxWidth -1) or the name is given.
wxString snippedCodeLabel(wxDC* dc, const Code& code, const wxFont& font, int maxWidth,
                          wxSize* outSize = nullptr);
