#pragma once

#include <wx/string.h>

/// A media time as the program shows it: "%02d:%02d:%02d" of hours, minutes and seconds, with
/// integer division truncating toward zero and remainders taking the sign of the dividend;
/// milliseconds are cut, hours are not limited (100 hours give "100:00:00").
wxString timeToString(long millis);
