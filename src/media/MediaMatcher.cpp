/*
 * Looks for replacement media in a single folder and assigns it to texts whose own file no longer
 * works. The folder is read once into two maps, keyed by comparable file name and by comparable
 * name without extension, and each text is then looked up in those maps rather than on disk.
 * assignMedia drives this: it derives the folder from the chosen file, lets findMatches build the
 * index and collect the matches, asks if needed, and puts the assignments into one command chain.
 * An empty path means "no match" throughout.
 */
#include "media/MediaMatcher.h"

#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/Text.h"

#include <unicode/uchar.h>
#include <utf8.h>

#include <atomic>
#include <string>
#include <system_error>

namespace {

std::atomic<std::size_t> gBuilds{0};

// The path as UTF-16, or nothing when its bytes are not valid UTF-8 (a project cannot store it).
std::optional<kastr> utf16Name(const std::string& bytes) {
    // The unchecked converter below does no validation of its own, so malformed bytes have to be
    // turned away first.
    if (!utf8::is_valid(bytes.begin(), bytes.end()))
        return std::nullopt;
    kastr out;
    utf8::unchecked::utf8to16(bytes.begin(), bytes.end(), std::back_inserter(out));
    return out;
}

// What follows the last slash or backslash: a file name also from a path written elsewhere.
kastr lastPathPart(const kastr& path) {
    // Both separators count on every platform: "C:\rec\a.mp3" and "/rec/a.mp3" both give "a.mp3".
    // A path ending in a separator gives an empty name.
    const auto at = path.find_last_of(u"/\\");
    return at == kastr::npos ? path : path.substr(at + 1);
}

} // namespace

kastr MediaFolderIndex::toComparableName(const kastr& name) {
    kastr out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        UChar32 c = name[i];
        std::size_t width = 1;
        // A surrogate pair is mapped as one code point and consumes two units. A lone surrogate
        // takes the single-unit path and comes out unchanged, so malformed names still yield a
        // key.
        if (U16_IS_LEAD(name[i]) && i + 1 < name.size() && U16_IS_TRAIL(name[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(name[i], name[i + 1]);
            width = 2;
        }
        const UChar32 lower = u_tolower(c);
        if (U_IS_BMP(lower)) {
            out.push_back(static_cast<char16_t>(lower));
        } else {
            out.push_back(U16_LEAD(lower));
            out.push_back(U16_TRAIL(lower));
        }
        i += width;
    }
    return out;
}

MediaFolderIndex MediaFolderIndex::build(const std::filesystem::path& folder,
                                         const MediaTest& isMedia) {
    // Counted before the folder is examined, so a missing folder raises the count too.
    ++gBuilds;
    MediaFolderIndex index;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return index;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return index;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break; // the folder can no longer be read: keep what was found
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || entryError)
            continue; // directories, dangling links, entries that vanished
        const std::filesystem::path& path = it->path();
        const auto full = utf16Name(path.native());
        const auto fileName = utf16Name(path.filename().native());
        const auto baseName = utf16Name(path.stem().native());
        if (!full || !fileName || !baseName || !isMedia(*full))
            continue;
        index.byFileName_[toComparableName(*fileName)].push_back(*full);
        // "talk.mp3" and "talk.wav" have separate entries by file name but share "talk" here,
        // which makes that base name ambiguous. Both maps are filled together, which is why
        // empty() needs to test only one.
        index.byBaseName_[toComparableName(*baseName)].push_back(*full);
    }
    return index;
}

kastr MediaFolderIndex::findUniqueMediaPath(const NameMap& map, const kastr& name) {
    const auto found = map.find(toComparableName(name));
    // Keys are already folded, so the name must be folded the same way before the search. Two
    // files under one key, such as "A.mp3" and "a.mp3", give no result rather than an arbitrary
    // pick.
    if (found == map.end() || found->second.size() != 1)
        return {};
    return found->second.front();
}

std::size_t MediaFolderIndex::buildCount() {
    return gBuilds.load();
}

std::vector<MediaMatch> MediaMatcher::findMatches(const std::filesystem::path& folder,
                                                  const std::shared_ptr<Project>& project,
                                                  const std::shared_ptr<Text>& skip,
                                                  const MediaFolderIndex::MediaTest& isMedia) {
    std::vector<MediaMatch> matches;
    if (!project)
        return matches;
    const MediaFolderIndex index = MediaFolderIndex::build(folder, isMedia);
    if (index.empty())
        return matches;
    for (const auto& text : DocumentRegistry::getAllTexts(project)) {
        if (!text || text == skip)
            continue;
        const Media& media = text->getMedia();
        if (media.isOk())
            continue; // a working assignment is never replaced
        kastr found;
        if (!media.isEmpty())
            found = MediaFolderIndex::findUniqueMediaPath(index.byFileName(),
                                                          lastPathPart(media.getMediaPath()));
        // Reached after an ambiguous file name as well as an unknown one. Uniqueness concerns the
        // files, not the texts: two texts with the same title can both receive the same path.
        if (found.empty())
            found = MediaFolderIndex::findUniqueMediaPath(index.byBaseName(), text->getTitle());
        if (!found.empty())
            matches.push_back({text, std::move(found)});
    }
    return matches;
}

std::vector<MediaMatch> MediaMatcher::assignMedia(const std::shared_ptr<Text>& text,
                                                  const kastr& mediaPath,
                                                  const MediaFolderIndex::MediaTest& isMedia,
                                                  std::optional<int> storedAnswer,
                                                  const std::function<bool()>& ask) {
    if (!text)
        return {};
    std::vector<MediaMatch> matches;
    // Without a stored answer the folder is searched first, because the question is put only if
    // something was found.
    if (!storedAnswer || *storedAnswer == ASSIGN_ANSWER) {
        std::filesystem::path folder;
        try {
            folder = std::filesystem::path(utf8::utf16to8(mediaPath)).parent_path();
        } catch (const utf8::exception&) {
            // A path with a lone surrogate names no folder that could be read.
        }
        // A bare file name such as "a.mp3" has no parent path, so no search takes place.
        if (!folder.empty())
            matches = findMatches(folder, text->getProject(), text, isMedia);
        // A missing callback counts as a refusal. Only the matches are dropped; the chosen file is
        // still assigned below.
        if (!matches.empty() && !storedAnswer && !(ask && ask()))
            matches.clear();
    }
    CommandChain chain(text->getProject(), -1);
    chain.add(
        [text, mediaPath] { return DocumentCommand::createSetMediaCommand(text, mediaPath); });
    // Each lambda holds its own copy of the match, so the chain does not depend on the vector that
    // is returned.
    for (const MediaMatch& match : matches)
        chain.add([match] {
            return DocumentCommand::createSetMediaCommand(match.text, match.mediaPath);
        });
    chain.execute();
    return matches;
}
