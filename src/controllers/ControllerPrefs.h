#pragma once

#include <wx/string.h>

/// A duration preference in milliseconds: the stored value, or `fallback` when there is no
/// preference store or the value was edited below 0 (a negative timer interval is an error of
/// the toolkit, a negative seek would turn a jump back into a jump forward).
long nonNegativeMillisPref(const wxString& key, long fallback);

/// Whether the boolean preference is on; off without a preference store.
bool prefIsOn(const wxString& key);
