#pragma once

#include "data/Mnemonic.h"
#include "data/RelativePosition.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

KA_SIGNAL_HUB(MnemonicsAction);

/// The process-wide ordered list of text shortcuts. Each successful change notifies its
/// `MnemonicsAction` and marks the shortcut preference as changed. GUI thread for changes;
/// getters copy under a lock.
class Mnemonics : public MnemonicsActionObserveable {
public:
    static Mnemonics& getInstance();

    std::vector<Mnemonic> getMnemonics() const;
    std::optional<Mnemonic> findMnemonic(int id) const;
    /// The abbreviation of the id; empty when none.
    kastr getMnemonic(int id) const;
    /// The text of the id; empty when none.
    kastr getText(int id) const;
    /// The text of the first mnemonic whose abbreviation equals the given one exactly; empty
    /// for an empty abbreviation.
    kastr getText(const kastr& abbreviation) const;
    int getLastMnemonicId() const;
    int getLastChangedId() const;

    /// False when the id exists, else appended.
    bool addNewMnemonic(const Mnemonic& mnemonic);
    /// False when the id exists or the index is outside 0..size, else inserted before it.
    bool insertMnemonic(const Mnemonic& mnemonic, int index);
    /// False when no mnemonic has the id.
    bool changeMnemonic(int id, const kastr& abbreviation, const kastr& text);
    /// The former index, or −1.
    int removeMnemonic(int id);
    void clear();
    void setMnemonics(const std::vector<Mnemonic>& mnemonics);
    /// Moves the mnemonic directly before or after the target; false when the list is empty
    /// or an id is missing.
    bool move(int id, int targetId, RelativePosition position);

    /// The mnemonics file becomes "last.kasubstitutions" in the folder.
    void setCurPath(const std::filesystem::path& folder);
    /// The preset (JSON array) that `load` reads when there is no file; empty: an empty list.
    void setDefaultPreset(const std::string& json);
    /// Reads the file (a preset: JSON array), or the built-in default preset when it does not
    /// exist. False (and nothing changed) when the file exists but cannot be read.
    bool load();
    bool save() const;

    /// Writes all mnemonics as a JSON array of {"text", "mnemonic" when not empty} and marks
    /// the shortcut preference as unchanged. False when the file could not be written.
    bool exportPreset(const std::filesystem::path& path);
    /// False for text that is no JSON or no array (the list is then unchanged); every element
    /// that is an object with a string "text" appends a mnemonic, others are skipped.
    static bool importJsonPresetFromFile(const std::filesystem::path& path,
                                         std::vector<Mnemonic>& list);
    static bool importJsonPresetFromString(const std::string& json, std::vector<Mnemonic>& list);

private:
    Mnemonics() = default;
    int indexOf(int id) const;
    void changed(MnemonicsAction action, bool dirty = true);
    std::string toJson() const;

    mutable std::mutex mutex_;
    std::vector<Mnemonic> list_;
    int lastId_ = -1;
    int lastChangedId_ = -1;
    std::filesystem::path file_;
    std::string defaultPreset_;
};
