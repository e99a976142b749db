#pragma once

#include <wx/string.h>

/// Observer of one or more keys of a PreferenceManager. Called synchronously on the thread
/// that changed the store, after the store's locks are released: a callback may read and
/// change the same store and register or deregister observers.
class PreferenceObserver {
public:
    enum PreferenceEventType {
        PREFERENCE_REMOVED = 0,
        PREFERENCE_DISABLED = 1,
        PREFERENCE_ENABLED = 2,
        PREFERENCE_CHANGED = 4,
    };

    virtual ~PreferenceObserver() = default;
    virtual void onPreferenceEvent(wxString key, PreferenceEventType type) = 0;
};
