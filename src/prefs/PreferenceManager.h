#pragma once

#include "prefs/CredentialKeeper.h"
#include "prefs/PreferenceMap.h"
#include "prefs/PreferenceObserver.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

#include <wx/string.h>

/// A key-to-text store with typed accessors, defaults, per-key observers and a file of
/// "key=value" lines (UTF-8 without byte-order mark, CR LF, lines sorted ordinally; only the
/// user may read it).
///
/// Thread safety: values, defaults and key lists are guarded by a reader/writer lock, so
/// worker threads may read while the GUI thread writes; the observer table has a lock of its
/// own. Observers are called after both are released, over a copy of the key's observers; one
/// deregistered during a notification is not called any more.
///
/// Values that feed a saved file (ChangePref, Add, Load) must not hold a line break or a NUL:
/// such a value is refused and logged, since it would inject lines into the file. SetPreferences
/// (the UI text table, never saved) takes any text. Keys registered with
/// AddCredentialKey never reach the file with a password: "user:secret@host:port" is saved as
/// "user@host:port". With a credential keeper installed, the password goes to the keeper when
/// the value is changed and comes back from it the first time the value is read after Load;
/// without one (or while the keeper cannot keep it) the password lasts for the run only. A file
/// of an older version that still holds such a password has it moved to the keeper when it is
/// loaded, and is then written again without it; when the keeper cannot take it, the file keeps
/// it as it was.
class PreferenceManager {
public:
    explicit PreferenceManager(const wxString& filePath);
    ~PreferenceManager();
    PreferenceManager(const PreferenceManager&) = delete;
    PreferenceManager& operator=(const PreferenceManager&) = delete;

    void SetFile(const wxString& filePath);
    wxString GetFile() const;

    /// Sets value and default (overwriting both), puts the key on the reset list when
    /// `reset`, notifies PREFERENCE_CHANGED; never saves.
    void Add(const wxString& key, const wxString& value, bool reset);
    void Add(const wxString& key, const wchar_t* value, bool reset);
    void Add(const wxString& key, const char* value, bool reset);
    void Add(const wxString& key, bool value, bool reset);
    void Add(const wxString& key, int value, bool reset);
    void Add(const wxString& key, long value, bool reset);

    /// Merges the file into the current values; no notification, defaults untouched.
    void Load();
    /// Rewrites the file from the current values, atomically.
    void Save();

    /// The current value; empty when absent. Never inserts.
    wxString GetPref(const wxString& key) const;
    /// True only when the value's leading decimal integer is 1.
    bool GetPrefBool(const wxString& key) const;
    /// The value's leading decimal integer (saturated to 32 bits); 0 when absent or not numeric.
    int GetPrefInt(const wxString& key) const;
    long GetPrefLong(const wxString& key) const;
    bool keyExists(const wxString& key) const;
    /// The keys that hold a value (defaults alone not counted), in no particular order.
    std::vector<wxString> keys() const;
    bool exists(wxString key) const;

    /// Stores the value when it differs from the current one, then notifies
    /// PREFERENCE_CHANGED and saves. Refuses (and logs) a value with CR, LF or NUL.
    void ChangePref(const wxString& key, const wxString& value);
    void ChangePref(const wxString& key, const wchar_t* value);
    void ChangePref(const wxString& key, const char* value);
    void ChangePref(const wxString& key, bool value);
    void ChangePref(const wxString& key, int value);
    void ChangePref(const wxString& key, long value);

    /// Sets the key back to its default through ChangePref ("" without a default).
    void ResetPref(const wxString& key);
    /// ResetPref for every key of the reset list, in list order.
    void ResetAll();
    /// Erases the current value (the default stays); notifies PREFERENCE_REMOVED always.
    void Remove(const wxString& key);
    void AddToRemoveList(const wxString& key);
    void RemoveAllFromRemoveList();
    void Disable(const wxString& key);
    void Enable(const wxString& key);
    /// Copies every entry into the current values; no defaults, no notification, no save.
    void SetPreferences(const preferenceMap& values);
    /// The key of an entry holding the text; empty when none.
    wxString findByVal(const wxString& value) const;
    /// Values of this key are saved without the password of a "user:password@host" form.
    void AddCredentialKey(const wxString& key);
    /// Installs where the passwords of credential keys are kept between runs (null: nowhere).
    void setCredentialKeeper(std::shared_ptr<CredentialKeeper> keeper);

    static wxString createKey(const wxString& base, int number);

    /// `first`: called before the key's earlier observers; else after them.
    void registerObserver(PreferenceObserver* observer, const wxString& key, bool first = false);
    /// Removes the first registration of the pair.
    void deregisterObserver(PreferenceObserver* observer, const wxString& key);
    /// Removes every registration of the observer.
    void deregisterObserver(PreferenceObserver* observer);
    void notifyObservers(const wxString& key, PreferenceObserver::PreferenceEventType type);

    /// Whether a value may go into a saved store (no CR, LF or NUL).
    static bool isStorableValue(const wxString& value);
    /// "user:secret@host:port" -> "user@host:port"; other texts unchanged.
    static wxString withoutPassword(const wxString& value);
    /// The parts of a "[scheme://]user[:password]@host:port" value: the user and the password
    /// (empty when absent); false when the value names no user.
    static bool splitCredential(const wxString& value, wxString& user, wxString& password);

private:
    struct Registration {
        PreferenceObserver* observer;
        std::atomic<bool> active{true};
        explicit Registration(PreferenceObserver* o) : observer(o) {}
    };

    bool refuseUnstorable(const wxString& key, const wxString& value, const char* operation) const;
    void addValue(const wxString& key, const wxString& value, bool reset);
    void changeValue(const wxString& key, const wxString& value);
    void keepCredential(const wxString& key, const wxString& value);
    void fetchCredential(const wxString& key);
    /// Moves the passwords that an older file held in the clear to the keeper; with every one
    /// moved the file is written again without them.
    void moveLoadedCredentials(const std::vector<std::pair<wxString, wxString>>& loaded);

    mutable std::shared_mutex valuesMutex_;
    preferenceMap values_;
    preferenceMap defaults_;
    wxString filePath_;
    std::vector<wxString> resetList_;
    std::vector<wxString> removeList_;
    std::set<wxString> credentialKeys_;
    std::shared_ptr<CredentialKeeper> keeper_;
    // Credential keys loaded without their password, to be completed from the keeper when first
    // read; and the keys whose "kept for this run only" note was logged.
    std::set<wxString> pendingCredentials_;
    std::set<wxString> runOnlyLogged_;
    // Credential values read with their password from a file while the keeper could not take
    // it: saved unchanged as long as the value stays, so that the password is not lost.
    preferenceMap keptInFile_;

    std::mutex saveMutex_; // one file write at a time, each from the latest values

    mutable std::shared_mutex observersMutex_;
    std::multimap<wxString, std::shared_ptr<Registration>> observers_;
};

/// The user preferences ("prefs.pref"); created by Inits::setMainPrefs.
extern PreferenceManager* mainPrefs;
/// The active UI text table; created by start-up before Inits::setLanguage.
extern PreferenceManager* languagePrefs;
