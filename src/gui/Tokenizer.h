#pragma once

#include "utils/Tokenizer.h"

#include <wx/string.h>

/// The core `Tokenizer` over toolkit strings, for the drawing helpers that lay out plain texts.
/// The text is cut as UTF-16 (the document positions' unit) and every token is handed back as
/// a toolkit string; a character outside the basic plane stays whole.
class GuiTokenizer {
public:
    explicit GuiTokenizer(const wxString& text);

    bool hasMoreTokens() const { return tokenizer.hasMoreTokens(); }
    wxString getNextToken();

private:
    Tokenizer tokenizer;
};
