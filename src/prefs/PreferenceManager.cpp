/*
 * Holds text values by key, backs them with a file of "key=value" lines and tells observers about
 * changes. A change passes through changeValue: memory, then the credential keeper, then the
 * observers, then Save. Passwords of credential keys live in memory and with the keeper; Save
 * strips them unless the keeper refused one that came from the file, and the first GetPref after
 * Load fetches them again. valuesMutex_ guards the values and observersMutex_ the registrations,
 * and neither is held while an observer or the keeper is called, so both may call back.
 */
#include "prefs/PreferenceManager.h"

#include "files/FileUtils.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textfile.h>

PreferenceManager* mainPrefs = nullptr;
PreferenceManager* languagePrefs = nullptr;

namespace {

/// Whether the file holds more than a byte-order mark (a file of a mark alone is empty text).
bool holdsMoreThanAByteOrderMark(const wxString& path) {
    using namespace std::string_view_literals;
    wxFile file;
    {
        wxLogNull quiet;
        if (!file.Open(path))
            return false;
    }
    // Five bytes are enough: the longest mark has four, so a fifth byte proves that more follows.
    // A file that is empty or cannot be opened gives false.
    char bytes[5] = {};
    const ssize_t count = file.Read(bytes, sizeof bytes);
    if (count <= 0)
        return false;
    const std::string_view start(bytes, static_cast<std::size_t>(count));
    for (std::string_view mark :
         {"\xef\xbb\xbf"sv, "\xff\xfe"sv, "\xfe\xff"sv, "\xff\xfe\0\0"sv, "\0\0\xfe\xff"sv})
        if (start == mark)
            return false;
    return true;
}

// The leading decimal integer of a text, as the C library reads it (blanks, sign, digits),
// saturated to 32 bits; 0 when there is none. Independent of the locale.
int32_t leadingInteger(const wxString& text) {
    size_t i = 0;
    const size_t n = text.length();
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' ||
                     text[i] == '\f' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (int(text[i]) - '0');
        // Capped at 2147483648, one above INT32_MAX, so that long digit runs cannot overflow and
        // "-2147483648" still comes out exactly; the final clamp brings a positive value down to
        // 2147483647.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Sort key of a line: its UTF-16 code units, so the order is the same on every platform.
std::u16string utf16Units(const wxString& text) {
    std::u16string out;
    out.reserve(text.length());
    for (wxUniChar c : text)
        Utf16::append(out, static_cast<char32_t>(c.GetValue()));
    return out;
}

std::filesystem::path toPath(const wxString& text) {
    return std::filesystem::path(text.utf8_string());
}

} // namespace

PreferenceManager::PreferenceManager(const wxString& filePath) : filePath_(filePath) {}

PreferenceManager::~PreferenceManager() {
    std::unique_lock lock(observersMutex_);
    // A notification under way may still hold copies of these registrations; clearing the flag
    // keeps it from calling their observers.
    for (auto& [key, registration] : observers_)
        registration->active = false;
    observers_.clear();
}

void PreferenceManager::SetFile(const wxString& filePath) {
    std::unique_lock lock(valuesMutex_);
    filePath_ = filePath;
}

wxString PreferenceManager::GetFile() const {
    std::shared_lock lock(valuesMutex_);
    return filePath_;
}

bool PreferenceManager::isStorableValue(const wxString& value) {
    // The file has one entry per line, so a line break would split an entry in two when read back.
    // '=' is allowed, as Load cuts at the first one only.
    for (wxUniChar c : value)
        if (c == '\r' || c == '\n' || c == wxUniChar(0))
            return false;
    return true;
}

// Turns "user:pw@host:80" into "user@host:80". The last '@' ends the credentials and the first ':'
// after the scheme ends the user name, so a password may contain both characters. In
// "user@host:80" the only ':' lies behind the '@' and belongs to the port, so the text is returned
// unchanged.
wxString PreferenceManager::withoutPassword(const wxString& value) {
    size_t start = 0;
    size_t scheme = value.find("://");
    if (scheme != wxString::npos)
        start = scheme + 3;
    size_t at = value.rfind('@');
    if (at == wxString::npos || at < start)
        return value;
    size_t colon = value.find(':', start);
    if (colon == wxString::npos || colon > at)
        return value;
    return value.substr(0, colon) + value.substr(at);
}

// Cuts at the same places as withoutPassword; the two have to stay in step, since Save strips what
// Load hands to the keeper. "user:p:w@host" gives "user" and "p:w"; "user@host:80" gives "user"
// and an empty password. Without an '@' it returns false and leaves both outputs untouched.
bool PreferenceManager::splitCredential(const wxString& value, wxString& user, wxString& password) {
    size_t start = 0;
    size_t scheme = value.find("://");
    if (scheme != wxString::npos)
        start = scheme + 3;
    size_t at = value.rfind('@');
    if (at == wxString::npos || at < start)
        return false;
    size_t colon = value.find(':', start);
    if (colon == wxString::npos || colon > at) {
        user = value.substr(start, at - start);
        password.clear();
    } else {
        user = value.substr(start, colon - start);
        password = value.substr(colon + 1, at - colon - 1);
    }
    return true;
}

bool PreferenceManager::refuseUnstorable(const wxString& key, const wxString& value,
                                         const char* operation) const {
    if (isStorableValue(value))
        return false;
    // The value itself is not logged: it may be long, or a crafted file name.
    wxLogWarning("Preference \"%s\" not stored by %s: its value holds a line break or NUL", key,
                 operation);
    return true;
}

// Shared by the Add overloads. It sets the default along with the current value, but does not save
// and hands no password to the keeper.
void PreferenceManager::addValue(const wxString& key, const wxString& value, bool reset) {
    if (refuseUnstorable(key, value, "Add"))
        return;
    {
        std::unique_lock lock(valuesMutex_);
        values_[key] = value;
        defaults_[key] = value;
        if (reset)
            resetList_.push_back(key);
    }
    // Outside the lock, because an observer may read the preference, and one thread cannot lock
    // valuesMutex_ twice.
    notifyObservers(key, PreferenceObserver::PREFERENCE_CHANGED);
}

void PreferenceManager::Add(const wxString& key, const wxString& value, bool reset) {
    addValue(key, value, reset);
}
// The pointer overloads matter: without them a string literal would pick the bool overload, since
// pointer to bool is a built-in conversion and ranks above the one to wxString. A null pointer
// counts as empty text.
void PreferenceManager::Add(const wxString& key, const wchar_t* value, bool reset) {
    addValue(key, value ? wxString(value) : wxString(), reset);
}
void PreferenceManager::Add(const wxString& key, const char* value, bool reset) {
    addValue(key, value ? wxString::FromUTF8(value) : wxString(), reset);
}
void PreferenceManager::Add(const wxString& key, bool value, bool reset) {
    addValue(key, value ? "1" : "0", reset);
}
void PreferenceManager::Add(const wxString& key, int value, bool reset) {
    addValue(key, wxString::FromUTF8(std::to_string(value)), reset);
}
void PreferenceManager::Add(const wxString& key, long value, bool reset) {
    addValue(key, wxString::FromUTF8(std::to_string(value)), reset);
}

// Merges the file over the values in memory: keys the file lacks keep their defaults, a key found
// twice takes the later line, and defaults_ stays as it was for ResetPref. Observers are not
// notified.
void PreferenceManager::Load() {
    const wxString path = GetFile();
    wxLogMessage("Try to load preferences from %s", path);
    if (!wxFileName::FileExists(path)) {
        wxLogWarning("File doesn't exist: %s", path);
        return;
    }
    wxTextFile file;
    bool opened;
    {
        wxLogNull quiet; // the warning below is the one report
        opened = file.Open(path, wxConvAuto());
    }
    if (!opened) {
        wxLogWarning("Opening failed: %s", path);
        return;
    }
    // A text that cannot be decoded (broken UTF-16, say) opens as no lines at all.
    if (file.GetLineCount() == 0 && holdsMoreThanAByteOrderMark(path)) {
        wxLogWarning("Not readable as text, nothing loaded: %s", path);
        return;
    }
    std::vector<std::pair<wxString, wxString>> entries;
    std::vector<std::pair<wxString, wxString>> withPassword;
    size_t refused = 0;
    for (size_t i = 0; i < file.GetLineCount(); ++i) {
        const wxString& line = file.GetLine(i);
        size_t eq = line.find('=');
        wxString key = eq == wxString::npos ? line : line.substr(0, eq);
        // A line without '=' is a key with an empty value, and "a=b=c" gives key "a" with value
        // "b=c".
        wxString value = eq == wxString::npos ? wxString() : line.substr(eq + 1);
        if (key.empty())
            continue;
        if (!isStorableValue(key) || !isStorableValue(value)) {
            ++refused;
            continue;
        }
        entries.emplace_back(std::move(key), std::move(value));
    }
    {
        std::unique_lock lock(valuesMutex_);
        for (auto& [key, value] : entries) {
            if (keeper_ != nullptr && credentialKeys_.count(key)) {
                wxString user;
                wxString password;
                const bool named = splitCredential(value, user, password);
                // A value naming a user without a password is marked as pending, and the first
                // GetPref asks the keeper for the rest. A value that still carries its password is
                // used as read and noted for the move to the keeper.
                if (named && password.empty())
                    pendingCredentials_.insert(key);
                else
                    pendingCredentials_.erase(key);
                if (named && !password.empty())
                    withPassword.emplace_back(key, value);
                SecretValue::wipe(password);
            }
            // Moves the text away, so it has to follow the credential branch, which still reads
            // and copies `value`.
            values_[key] = std::move(value);
        }
    }
    if (refused > 0)
        wxLogWarning("Skipped %zu lines holding NUL characters in %s", refused, path);
    if (!file.Close())
        wxLogWarning("Closing failed: %s", path);
    else
        wxLogMessage("Preferences loaded from %s", path);
    moveLoadedCredentials(withPassword);
    for (auto& [key, value] : withPassword)
        SecretValue::wipe(value);
}

void PreferenceManager::moveLoadedCredentials(
    const std::vector<std::pair<wxString, wxString>>& loaded) {
    std::shared_ptr<CredentialKeeper> keeper;
    {
        std::shared_lock lock(valuesMutex_);
        keeper = keeper_;
    }
    if (loaded.empty() || keeper == nullptr)
        return;
    bool allMoved = true;
    for (const auto& [key, value] : loaded) {
        wxString user;
        wxString password;
        splitCredential(value, user, password);
        const bool kept =
            keeper->keep(key, Secret(user.utf8_string(), SecretValue::fromWxString(password)));
        SecretValue::wipe(password);
        std::unique_lock lock(valuesMutex_);
        if (kept) {
            keptInFile_.erase(key);
            continue;
        }
        allMoved = false;
        // Remembers the value exactly as read. Save writes the password only while the current
        // value still equals this one, so a password the keyring refused is not lost, and a later
        // change is written without its password.
        keptInFile_[key] = value;
        wxLogWarning("The password of preference \"%s\" stays in the preference file: the system "
                     "keyring cannot take it",
                     key);
    }
    // Written again without the passwords only once all of them are kept elsewhere; the file
    // is replaced as a whole, so it holds either the old or the new content.
    if (allMoved)
        Save();
}

void PreferenceManager::Save() {
    // Held from the snapshot to the end of the write. Otherwise two threads could write in the
    // opposite order of their snapshots and leave the older values in the file. Callers must not
    // hold valuesMutex_, which is locked below.
    std::lock_guard saving(saveMutex_);
    std::vector<std::pair<std::u16string, wxString>> lines;
    wxString path;
    {
        std::shared_lock lock(valuesMutex_);
        path = filePath_;
        lines.reserve(values_.size());
        for (const auto& [key, value] : values_) {
            const auto inFile = keptInFile_.find(key);
            const bool keepAsRead = inFile != keptInFile_.end() && inFile->second == value;
            wxString stored =
                credentialKeys_.count(key) && !keepAsRead ? withoutPassword(value) : value;
            if (!isStorableValue(key) || !isStorableValue(stored))
                continue; // never written: it would break the line format
            wxString line = key + "=" + stored;
            lines.emplace_back(utf16Units(line), std::move(line));
        }
    }
    std::sort(lines.begin(), lines.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [sortKey, line] : lines) {
        text += line.utf8_string();
        text += '\n'; // the file stream stores it as CR LF
    }
    FileUtils::streamOperationPrivate(toPath(path), [&](FileUtils::OutStream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return true;
    });
}

wxString PreferenceManager::GetPref(const wxString& key) const {
    {
        std::shared_lock lock(valuesMutex_);
        // The common case needs one shared lock, and an unknown key reads as empty text. The lock
        // is released before fetchCredential, which needs the same mutex exclusively and would
        // otherwise wait for this reader forever.
        if (pendingCredentials_.empty() || pendingCredentials_.count(key) == 0) {
            auto it = values_.find(key);
            return it == values_.end() ? wxString() : it->second;
        }
    }
    // Completing a loaded value from the keeper changes what is stored, not what it means.
    const_cast<PreferenceManager*>(this)->fetchCredential(key);
    std::shared_lock lock(valuesMutex_);
    auto it = values_.find(key);
    return it == values_.end() ? wxString() : it->second;
}

void PreferenceManager::fetchCredential(const wxString& key) {
    wxString loaded;
    std::shared_ptr<CredentialKeeper> keeper;
    {
        std::unique_lock lock(valuesMutex_);
        // Erasing the mark claims the key, so the keeper is asked at most once per Load, even when
        // it has nothing.
        if (pendingCredentials_.erase(key) == 0)
            return; // another reader completed it
        auto it = values_.find(key);
        if (it == values_.end())
            return;
        loaded = it->second;
        keeper = keeper_;
    }
    if (keeper == nullptr)
        return;
    std::optional<Secret> kept = keeper->fetch(key);
    wxString user;
    wxString password;
    // The user name has to match as well, or a password kept for one account would be attached to
    // another.
    if (!kept || kept->getPassword().empty() || !splitCredential(loaded, user, password) ||
        user.utf8_string() != kept->getUser())
        return; // nothing kept for this user: the value stays without a password
    const size_t at = loaded.rfind('@');
    wxString keptPassword = kept->getPassword().toWxString();
    // For example "user@host:80" and a kept "pw" give "user:pw@host:80".
    wxString full = loaded.substr(0, at) + ":" + keptPassword + loaded.substr(at);
    SecretValue::wipe(keptPassword);
    std::unique_lock lock(valuesMutex_);
    auto it = values_.find(key);
    // The lock was open while the keeper worked; a value changed in the meantime wins and is left
    // alone.
    if (it != values_.end() && it->second == loaded)
        it->second = full;
    SecretValue::wipe(full);
}

void PreferenceManager::keepCredential(const wxString& key, const wxString& value) {
    std::shared_ptr<CredentialKeeper> keeper;
    {
        std::unique_lock lock(valuesMutex_);
        if (credentialKeys_.count(key) == 0)
            return;
        // The new value replaces the loaded one completely, so a later GetPref must not add the
        // old password to it.
        pendingCredentials_.erase(key);
        keeper = keeper_;
    }
    if (keeper == nullptr)
        return;
    wxString user;
    wxString password;
    // A value without a password also clears what the keeper holds, or the old password could come
    // back at the next start.
    if (!splitCredential(value, user, password) || password.empty()) {
        keeper->forget(key);
        return;
    }
    const bool kept =
        keeper->keep(key, Secret(user.utf8_string(), SecretValue::fromWxString(password)));
    SecretValue::wipe(password);
    if (kept)
        return;
    std::unique_lock lock(valuesMutex_);
    if (runOnlyLogged_.insert(key).second)
        wxLogWarning("The password of preference \"%s\" is kept for this run only: the system "
                     "keyring cannot keep it",
                     key);
}

bool PreferenceManager::GetPrefBool(const wxString& key) const {
    // "1" and "1 px" are true; "true", "2" and a missing key are false, since only the leading
    // integer counts.
    return leadingInteger(GetPref(key)) == 1;
}

int PreferenceManager::GetPrefInt(const wxString& key) const {
    return leadingInteger(GetPref(key));
}

long PreferenceManager::GetPrefLong(const wxString& key) const {
    // Limited to 32 bits like GetPrefInt: "3000000000" reads as 2147483647.
    return leadingInteger(GetPref(key));
}

bool PreferenceManager::keyExists(const wxString& key) const {
    std::shared_lock lock(valuesMutex_);
    return values_.find(key) != values_.end();
}

std::vector<wxString> PreferenceManager::keys() const {
    std::shared_lock lock(valuesMutex_);
    std::vector<wxString> result;
    result.reserve(values_.size());
    for (const auto& entry : values_)
        result.push_back(entry.first);
    return result;
}

bool PreferenceManager::exists(wxString key) const {
    return keyExists(key);
}

void PreferenceManager::changeValue(const wxString& key, const wxString& value) {
    if (refuseUnstorable(key, value, "ChangePref"))
        return;
    {
        std::unique_lock lock(valuesMutex_);
        // Creates an unknown key with an empty text, so setting such a key to empty text adds it
        // but neither notifies nor saves.
        wxString& slot = values_[key];
        if (slot == value)
            return;
        slot = value;
    }
    // Returns at once for keys not marked as credentials. Observers run next and may change
    // further preferences; each such change saves on its own, and the Save below then writes the
    // final state.
    keepCredential(key, value);
    notifyObservers(key, PreferenceObserver::PREFERENCE_CHANGED);
    Save();
}

void PreferenceManager::ChangePref(const wxString& key, const wxString& value) {
    changeValue(key, value);
}
void PreferenceManager::ChangePref(const wxString& key, const wchar_t* value) {
    changeValue(key, value ? wxString(value) : wxString());
}
void PreferenceManager::ChangePref(const wxString& key, const char* value) {
    changeValue(key, value ? wxString::FromUTF8(value) : wxString());
}
void PreferenceManager::ChangePref(const wxString& key, bool value) {
    changeValue(key, value ? "1" : "0");
}
void PreferenceManager::ChangePref(const wxString& key, int value) {
    changeValue(key, wxString::FromUTF8(std::to_string(value)));
}
void PreferenceManager::ChangePref(const wxString& key, long value) {
    changeValue(key, wxString::FromUTF8(std::to_string(value)));
}

void PreferenceManager::ResetPref(const wxString& key) {
    if (key.empty())
        return;
    wxString def;
    {
        std::unique_lock lock(valuesMutex_);
        // operator[] adds an empty default for a key that has none, which is why the lock is
        // exclusive; such a key is reset to empty text.
        def = defaults_[key];
        auto it = values_.find(key);
        if (it != values_.end() && it->second == def)
            return;
    }
    changeValue(key, def);
}

void PreferenceManager::ResetAll() {
    std::vector<wxString> keys;
    {
        std::shared_lock lock(valuesMutex_);
        // Works on a copy, since ResetPref locks the mutex itself. Each key that changes notifies
        // and saves on its own.
        keys = resetList_;
    }
    for (const wxString& key : keys)
        ResetPref(key);
}

// Drops the value from memory only; the file follows with the next Save. The default stays, so
// ResetPref can bring the key back, and observers are told even when the key was absent.
void PreferenceManager::Remove(const wxString& key) {
    {
        std::unique_lock lock(valuesMutex_);
        values_.erase(key);
    }
    notifyObservers(key, PreferenceObserver::PREFERENCE_REMOVED);
}

void PreferenceManager::AddToRemoveList(const wxString& key) {
    std::unique_lock lock(valuesMutex_);
    removeList_.push_back(key);
}

void PreferenceManager::RemoveAllFromRemoveList() {
    std::vector<wxString> keys;
    {
        std::shared_lock lock(valuesMutex_);
        keys = removeList_;
    }
    for (const wxString& key : keys)
        Remove(key);
}

// Stores nothing: the state exists only in the event, so an observer registered later does not
// learn of it.
void PreferenceManager::Disable(const wxString& key) {
    notifyObservers(key, PreferenceObserver::PREFERENCE_DISABLED);
}

void PreferenceManager::Enable(const wxString& key) {
    notifyObservers(key, PreferenceObserver::PREFERENCE_ENABLED);
}

// Merges over the present values without touching defaults, file or observers; keys missing from
// `values` stay.
void PreferenceManager::SetPreferences(const preferenceMap& values) {
    std::unique_lock lock(valuesMutex_);
    for (const auto& [key, value] : values)
        values_[key] = value;
}

wxString PreferenceManager::findByVal(const wxString& value) const {
    std::shared_lock lock(valuesMutex_);
    for (const auto& [key, v] : values_)
        if (v == value)
            return key;
    return wxString();
}

void PreferenceManager::AddCredentialKey(const wxString& key) {
    std::unique_lock lock(valuesMutex_);
    credentialKeys_.insert(key);
}

void PreferenceManager::setCredentialKeeper(std::shared_ptr<CredentialKeeper> keeper) {
    std::unique_lock lock(valuesMutex_);
    keeper_ = std::move(keeper);
}

wxString PreferenceManager::createKey(const wxString& base, int number) {
    return base + wxString::FromUTF8(std::to_string(number));
}

void PreferenceManager::registerObserver(PreferenceObserver* observer, const wxString& key,
                                         bool first) {
    auto registration = std::make_shared<Registration>(observer);
    std::unique_lock lock(observersMutex_);
    // The hint decides the order among equal keys: lower_bound puts the new registration ahead of
    // the existing ones, upper_bound behind them, and notifyObservers calls in that order.
    if (first)
        observers_.emplace_hint(observers_.lower_bound(key), key, std::move(registration));
    else
        observers_.emplace_hint(observers_.upper_bound(key), key, std::move(registration));
}

void PreferenceManager::deregisterObserver(PreferenceObserver* observer, const wxString& key) {
    std::unique_lock lock(observersMutex_);
    auto [begin, end] = observers_.equal_range(key);
    for (auto it = begin; it != end; ++it) {
        // Removes one registration only; an observer registered twice for the key stays registered
        // once.
        if (it->second->observer == observer) {
            it->second->active = false;
            observers_.erase(it);
            return;
        }
    }
}

void PreferenceManager::deregisterObserver(PreferenceObserver* observer) {
    std::unique_lock lock(observersMutex_);
    for (auto it = observers_.begin(); it != observers_.end();) {
        if (it->second->observer == observer) {
            it->second->active = false;
            it = observers_.erase(it);
        } else {
            ++it;
        }
    }
}

void PreferenceManager::notifyObservers(const wxString& key,
                                        PreferenceObserver::PreferenceEventType type) {
    // Copies the targets so that observers run without the lock and may register or deregister.
    // The flag is read just before each call, so one observer can cancel another that is still
    // waiting in this round; one added during the round is first called at the next event.
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::shared_lock lock(observersMutex_);
        auto [begin, end] = observers_.equal_range(key);
        for (auto it = begin; it != end; ++it)
            targets.push_back(it->second);
    }
    for (const auto& registration : targets)
        if (registration->active)
            registration->observer->onPreferenceEvent(key, type);
}
