/*
 * Holds the process-wide list of text shortcuts and reads and writes it as JSON. Editing methods
 * change the list under the mutex, leave the locked scope and then call changed(), which can set
 * the dirty preference and notifies the listeners. Readers get copies, so nothing they hold refers
 * into the list. setCurPath has to come before load or save for these to have a file;
 * setDefaultPreset supplies what load uses when that file doesn't exist.
 */
#include "data/Mnemonics.h"

#include "files/FileUtils.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <jansson.h>

#include <memory>

namespace {

struct JsonDeleter {
    void operator()(json_t* j) const { json_decref(j); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

// Appends to the list without clearing it. Only a root that is missing or no array gives false;
// unusable elements are skipped. The array [{"text":"a"}, 5, {"mnemonic":"x"}] adds one entry,
// with text "a" and an empty abbreviation, and returns true.
bool appendFromJson(const json_t* root, std::vector<Mnemonic>& list) {
    if (!root || !json_is_array(root))
        return false;
    size_t index;
    json_t* element;
    json_array_foreach(root, index, element) {
        if (!json_is_object(element))
            continue;
        // json_object_get lends its reference, so the value must not be released here.
        const json_t* text = json_object_get(element, "text");
        if (!json_is_string(text))
            continue;
        const json_t* abbreviation = json_object_get(element, "mnemonic");
        const std::string a = json_is_string(abbreviation) ? json_string_value(abbreviation) : "";
        // Constructing the entry draws a fresh id. Ids are not part of the JSON, so they don't
        // survive saving and loading.
        list.emplace_back(Converter::str2kastr(a), Converter::str2kastr(json_string_value(text)));
    }
    return true;
}

} // namespace

Mnemonics& Mnemonics::getInstance() {
    // Allocated once and not deleted, so the list stays usable while other static objects are
    // being destroyed at exit.
    static Mnemonics* instance = new Mnemonics;
    return *instance;
}

// Takes no lock itself: callers hold mutex_, and the index is good only until they release it.
int Mnemonics::indexOf(int id) const {
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].getId() == id)
            return static_cast<int>(i);
    return -1;
}

// Called after the lock is released, so listeners can read the list in turn. The preference is set
// before they are notified.
void Mnemonics::changed(MnemonicsAction action, bool dirty) {
    if (dirty && mainPrefs)
        mainPrefs->ChangePref(PREFID_MNEMONICS_DIRTY, true);
    notifyMnemonicsAction(action);
}

std::vector<Mnemonic> Mnemonics::getMnemonics() const {
    std::lock_guard lock(mutex_);
    return list_;
}

std::optional<Mnemonic> Mnemonics::findMnemonic(int id) const {
    std::lock_guard lock(mutex_);
    const int i = indexOf(id);
    // Returns a copy, so editing it leaves the list as it was; changes go through changeMnemonic.
    return i < 0 ? std::nullopt : std::optional<Mnemonic>(list_[i]);
}

kastr Mnemonics::getMnemonic(int id) const {
    auto m = findMnemonic(id);
    return m ? m->getAbbreviation() : kastr();
}

kastr Mnemonics::getText(int id) const {
    auto m = findMnemonic(id);
    return m ? m->getText() : kastr();
}

kastr Mnemonics::getText(const kastr& abbreviation) const {
    // An empty abbreviation never matches: no typed text expands an entry without one.
    if (abbreviation.empty())
        return kastr();
    std::lock_guard lock(mutex_);
    // When several entries share an abbreviation, the first in list order wins.
    for (const auto& m : list_)
        if (m.getAbbreviation() == abbreviation)
            return m.getText();
    return kastr();
}

int Mnemonics::getLastMnemonicId() const {
    std::lock_guard lock(mutex_);
    return lastId_;
}

int Mnemonics::getLastChangedId() const {
    std::lock_guard lock(mutex_);
    return lastChangedId_;
}

bool Mnemonics::addNewMnemonic(const Mnemonic& mnemonic) {
    {
        std::lock_guard lock(mutex_);
        // A copy of a listed mnemonic has the same id and is therefore refused, whatever its text.
        if (indexOf(mnemonic.getId()) >= 0)
            return false;
        list_.push_back(mnemonic);
        lastId_ = mnemonic.getId();
    }
    changed(MnemonicsAction::MNEMONIC_ADDED);
    return true;
}

bool Mnemonics::insertMnemonic(const Mnemonic& mnemonic, int index) {
    {
        std::lock_guard lock(mutex_);
        // An index equal to the size is allowed and appends. A refused insertion notifies nobody.
        if (indexOf(mnemonic.getId()) >= 0 || index < 0 || index > static_cast<int>(list_.size()))
            return false;
        list_.insert(list_.begin() + index, mnemonic);
        lastId_ = mnemonic.getId();
    }
    changed(MnemonicsAction::MNEMONIC_ADDED);
    return true;
}

bool Mnemonics::changeMnemonic(int id, const kastr& abbreviation, const kastr& text) {
    {
        std::lock_guard lock(mutex_);
        const int i = indexOf(id);
        if (i < 0)
            return false;
        list_[i].setAbbreviation(abbreviation);
        list_[i].setText(text);
        // Recorded under the same lock as the edit, so a listener called afterwards can ask which
        // entry changed.
        lastChangedId_ = id;
    }
    changed(MnemonicsAction::MNEMONIC_CHANGED);
    return true;
}

// Returns the position the entry had, or -1 for an unknown id. That position is a valid index for
// insertMnemonic, which can put the entry back as long as the list hasn't changed meanwhile.
int Mnemonics::removeMnemonic(int id) {
    int i;
    {
        std::lock_guard lock(mutex_);
        i = indexOf(id);
        if (i < 0)
            return -1;
        list_.erase(list_.begin() + i);
    }
    changed(MnemonicsAction::MNEMONIC_REMOVED);
    return i;
}

void Mnemonics::clear() {
    {
        std::lock_guard lock(mutex_);
        list_.clear();
    }
    changed(MnemonicsAction::MNEMONICS_CLEARED);
}

void Mnemonics::setMnemonics(const std::vector<Mnemonic>& mnemonics) {
    {
        std::lock_guard lock(mutex_);
        list_ = mnemonics;
    }
    changed(MnemonicsAction::MNEMONICS_SET);
}

bool Mnemonics::move(int id, int targetId, RelativePosition position) {
    {
        std::lock_guard lock(mutex_);
        const int from = indexOf(id);
        if (list_.empty() || from < 0 || indexOf(targetId) < 0)
            return false;
        // Copied out first, as erasing destroys the element.
        Mnemonic m = list_[from];
        list_.erase(list_.begin() + from);
        // Looked up again because the removal may have shifted the target. Moving A after C in A,
        // B, C leaves B, C with the target at 1, so A goes in at 2 and the result is B, C, A.
        const int target = indexOf(targetId);
        // Both ids were found above, so the target can be missing now only if it is the moved
        // entry itself. The order ends up unchanged, hence no notification.
        if (target < 0) { // moved onto itself: put back
            list_.insert(list_.begin() + from, m);
            return true;
        }
        list_.insert(list_.begin() + (position == RelativePosition::BEFORE ? target : target + 1),
                     m);
    }
    changed(MnemonicsAction::MNEMONIC_MOVED);
    return true;
}

void Mnemonics::setDefaultPreset(const std::string& json) {
    std::lock_guard lock(mutex_);
    defaultPreset_ = json;
}

// Only records where the file lies; nothing is read until load.
void Mnemonics::setCurPath(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    file_ = folder / "last.kasubstitutions";
}

// An existing file takes precedence over the default preset. If that file can't be read as a JSON
// array, the result is false and the current list stays. With neither file nor preset the list
// becomes empty.
bool Mnemonics::load() {
    std::filesystem::path file;
    {
        std::lock_guard lock(mutex_);
        // The path is copied so that the file is read without holding the lock.
        file = file_;
    }
    std::vector<Mnemonic> loaded;
    std::error_code ec;
    // The overload with an error code reports failure as false instead of throwing.
    if (!file.empty() && std::filesystem::exists(file, ec)) {
        if (!importJsonPresetFromFile(file, loaded))
            return false;
    } else if (!defaultPreset_.empty()) {
        importJsonPresetFromString(defaultPreset_, loaded);
    }
    {
        std::lock_guard lock(mutex_);
        list_ = loaded;
    }
    // Loading isn't an edit by the user, so the dirty preference is left as it is.
    changed(MnemonicsAction::MNEMONICS_SET, false);
    return true;
}

std::string Mnemonics::toJson() const {
    JsonPtr array(json_array());
    for (const auto& m : getMnemonics()) {
        json_t* o = json_object();
        // The "_new" functions take over the reference they are given, so releasing the array at
        // the end frees the objects and strings too.
        json_object_set_new(o, "text", json_string(Converter::kastr2str(m.getText()).c_str()));
        // The key is left out for an empty abbreviation; reading it back turns the missing key
        // into an empty string again.
        if (!m.getAbbreviation().empty())
            json_object_set_new(o, "mnemonic",
                                json_string(Converter::kastr2str(m.getAbbreviation()).c_str()));
        json_array_append_new(array.get(), o);
    }
    char* text = json_dumps(array.get(), JSON_COMPACT);
    std::string result = text ? text : "[]";
    // json_dumps returns memory from malloc that the caller has to free; a null result is harmless
    // here.
    free(text);
    return result;
}

// Doesn't touch the dirty preference, which only a successful export clears.
bool Mnemonics::save() const {
    std::filesystem::path file;
    {
        std::lock_guard lock(mutex_);
        file = file_;
    }
    if (file.empty())
        return false;
    // The user's own list is a settings file: private, like the preferences beside it.
    JsonPtr json(FileUtils::readJsonFromString(toJson()));
    return FileUtils::writeJsonToFilePrivate(file, json.get());
}

bool Mnemonics::exportPreset(const std::filesystem::path& path) {
    JsonPtr json(FileUtils::readJsonFromString(toJson()));
    // A failed write returns before the preference is cleared, so the list still counts as not
    // exported.
    if (!FileUtils::writeJsonToFile(path, json.get()))
        return false;
    if (mainPrefs)
        mainPrefs->ChangePref(PREFID_MNEMONICS_DIRTY, false);
    return true;
}

// Fills the caller's list and leaves the stored one alone; load or setMnemonics puts entries into
// use. An unreadable file yields a null root and so false.
bool Mnemonics::importJsonPresetFromFile(const std::filesystem::path& path,
                                         std::vector<Mnemonic>& list) {
    json_error_t error;
    JsonPtr root(FileUtils::readJsonFromFile(path, &error));
    return appendFromJson(root.get(), list);
}

bool Mnemonics::importJsonPresetFromString(const std::string& json, std::vector<Mnemonic>& list) {
    json_error_t error;
    JsonPtr root(FileUtils::readJsonFromString(json, &error));
    return appendFromJson(root.get(), list);
}
