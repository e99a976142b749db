#pragma once

#include <wx/string.h>

namespace EmailAddress {

/// Whether the text looks like an e-mail address once lower-cased: word characters, dots or
/// hyphens, "@", word characters, dots or hyphens, a dot and at least two letters a to z at the
/// end. Nothing is trimmed. Word characters follow Unicode; the check runs in linear time, and
/// a text the matcher gives up on is rejected.
bool looksValid(const wxString& text);

} // namespace EmailAddress
