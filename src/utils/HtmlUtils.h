#pragma once

#include <string>

class wxString;

/// Turns a short HTML snippet (such as a status text of the online service) into plain text for
/// a label: paragraphs become blank-line separated, line breaks become line feeds, every other
/// tag is removed and the result is trimmed. Character entities are left as they are.
class HtmlUtils {
public:
    static wxString stripForLabel(const wxString& html);
    /// The bytes are decoded as UTF-8 first (invalid UTF-8 gives an empty text).
    static wxString stripForLabel(const std::string& html);
};
