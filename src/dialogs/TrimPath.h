#pragma once

#include <wx/string.h>

/// The display text of a long path in a menu: a path of at most 80 characters is returned as
/// it is; else its directory part (volume included, no trailing separator) is cut to 49
/// characters and "…" when it is longer than 50, and its name part (a separator and the full
/// file name) to 29 characters and "…" when it is longer than 30. Characters are counted, not
/// bytes. Needs no display.
wxString trimPath(const wxString& path);
