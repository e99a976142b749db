#pragma once

#include "utils/kastr.h"

#include <wx/defs.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Project;
class Text;

/// The media files lying directly in one folder, by comparable name: with extension, and
/// without. Comparable names are lower-cased by Unicode's simple case mapping, whatever the
/// process locale; nothing else is changed (blanks, accents and punctuation stay, names are
/// not normalised).
class MediaFolderIndex {
public:
    using NameMap = std::map<kastr, std::vector<kastr>>;
    /// Whether a full path names a media file (the program's list of media extensions).
    using MediaTest = std::function<bool(const kastr& path)>;

    /// Reads the folder once (no subfolders). Regular files only, links followed; a folder that
    /// is missing, unreadable or no folder gives an empty index; entries that vanish or cannot
    /// be examined meanwhile, and names that are not valid UTF-8, are skipped. Never throws for
    /// the folder's sake.
    static MediaFolderIndex build(const std::filesystem::path& folder, const MediaTest& isMedia);

    const NameMap& byFileName() const { return byFileName_; }
    const NameMap& byBaseName() const { return byBaseName_; }
    bool empty() const { return byFileName_.empty(); }

    /// The one path stored under the comparable form of `name`; empty when there is none or the
    /// name is ambiguous.
    static kastr findUniqueMediaPath(const NameMap& map, const kastr& name);
    static kastr toComparableName(const kastr& name);

    /// How many folders were indexed in this process: lets tests see that a folder was never
    /// read. Any thread.
    static std::size_t buildCount();

private:
    NameMap byFileName_;
    NameMap byBaseName_;
};

/// A text without a working media file, and the file found for it.
struct MediaMatch {
    std::shared_ptr<Text> text;
    kastr mediaPath;
};

/// Finds media files for the texts whose file is missing or unset, and assigns them.
class MediaMatcher {
public:
    /// The matches in the folder for the project's texts, in the project's text order: a text
    /// whose media still works is never matched; a missing file is looked up by its file name
    /// (the part after the last slash or backslash, so paths written on other systems match),
    /// then, or for a text without a file, the title by the file name without extension. Only
    /// unique names match. `skip` (the text being assigned) is left out. Empty for a null
    /// project.
    static std::vector<MediaMatch> findMatches(const std::filesystem::path& folder,
                                               const std::shared_ptr<Project>& project,
                                               const std::shared_ptr<Text>& skip,
                                               const MediaFolderIndex::MediaTest& isMedia);

    /// Assigns `mediaPath` to `text` and, unless declined, the matches found in its folder to
    /// the other texts: all in one undo step of the text's project, the chosen file first, then
    /// the matches in list order. `storedAnswer` is the answer remembered for the question
    /// (empty when it is asked): Assign (`ASSIGN_ANSWER`) assigns the matches without asking, any
    /// other answer assigns only the chosen file without reading the folder. `ask` is called only
    /// when there are matches and no answer is stored; true assigns them. Nothing happens for a
    /// null text. Returns the matches that were assigned. GUI thread.
    static std::vector<MediaMatch> assignMedia(const std::shared_ptr<Text>& text,
                                               const kastr& mediaPath,
                                               const MediaFolderIndex::MediaTest& isMedia,
                                               std::optional<int> storedAnswer,
                                               const std::function<bool()>& ask);

    /// The close code of the question's "Assign" button.
    static constexpr int ASSIGN_ANSWER = wxID_YES;
};
