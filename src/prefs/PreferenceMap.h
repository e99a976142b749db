#pragma once

#include <wx/hashmap.h>
#include <wx/string.h>

/// A table from key to text: the values of a preference store, and every UI text table
/// (text key to display text). Keys compare exactly, code unit by code unit. Its index
/// operator inserts an empty text for an absent key.
WX_DECLARE_STRING_HASH_MAP(wxString, preferenceMap);
