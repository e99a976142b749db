/*
 * Turns one table of file kinds into lookups by kind, lookups by path and the wildcard strings of
 * the file dialogs. A path is reduced to a lower-case extension key, the key is matched against
 * the table to find a kind, and the kind leads through the map to its descriptor. The map is a
 * local static filled at its first use, so the UI text table must be active by then. The filter
 * builders work only on the descriptors they are given and touch no shared state.
 */
#include "filekinds/FileDescriptor.h"

#include "uitexts/UiTexts.h"
#include "utils/AsciiCase.h"

#include <wx/filename.h>

using enum DescriptorEnum;

namespace {

struct Row {
    DescriptorEnum kind;
    const char* extension;
    const char* description; // the fixed text; null for the kinds described by a UI text
};

// Text keys are written out so that the completeness check of the UI texts finds them.
wxString describe(DescriptorEnum kind, const char* fixed) {
    switch (kind) {
    case PROJECT:
        return uiText("FILE_DESCRIPTION_KA_PROJECT");
    case KAV2_PROJECT:
        return uiText("FILE_DESCRIPTION_KAV2_PROJECT");
    case KAV3_PROJECT:
        return uiText("FILE_DESCRIPTION_KAV3_PROJECT");
    case RTF:
        return uiText("FILE_DESCRIPTION_RTF");
    case DOCX:
        return uiText("FILE_DESCRIPTION_DOCX");
    case TXT:
        return uiText("FILE_DESCRIPTION_TXT");
    case SRT:
        return uiText("FILE_DESCRIPTION_SRT");
    case ZIP_DOCX:
        return uiText("FILE_DESCRIPTION_ZIP_DOCX");
    case ZIP_RTF:
        return uiText("FILE_DESCRIPTION_ZIP_RTF");
    case ZIP_SRT:
        return uiText("FILE_DESCRIPTION_ZIP_SRT");
    // The fixed text counts only here; a description put in the row of a kind that has a case
    // above would be ignored.
    default:
        return wxString::FromUTF8(fixed);
    }
}

// Row order matters where extensions repeat, because the lookup by path keeps the last match. A
// row with a null description needs its own case in `describe`, as the default branch passes the
// pointer on. The UNKNOWN row has to stay, since `getDescriptor` falls back to it with `at`, which
// throws when the key is absent.
constexpr Row ROWS[] = {
    {UNKNOWN, "", "Unknown file"},
    {PROJECT, ".kaproject", nullptr},
    {KAV2_PROJECT, ".ka", nullptr},
    {KAV3_PROJECT, ".kav3", nullptr},
    {QDC, ".qdc", "REFI-QDA Codebook"},
    {QDPX, ".qdpx", "REFI-QDA Project"},
    {RTF, ".rtf", nullptr},
    {DOCX, ".docx", nullptr},
    {TXT, ".txt", nullptr},
    {SRT, ".srt", nullptr},
    {XLSX, ".xlsx", "Excel"},
    {ZIP_DOCX, ".zip", nullptr},
    {ZIP_RTF, ".zip", nullptr},
    {ZIP_SRT, ".zip", nullptr},
    {AAC, ".aac", "Advanced Audio Coding"},
    {AIF, ".aif", "Audio Interchange File Format"},
    {AIFF, ".aiff", "Audio Interchange File Format"},
    {AVI, ".avi", "Audio Video Interleave"},
    {FLV, ".flv", "Flash Video"},
    {FLAC, ".flac", "Free Lossless Audio Codec"},
    {M4A, ".m4a", "MPEG-4 Audio"},
    {M4V, ".m4v", "MPEG-4 Video"},
    {MP3, ".mp3", "MP3"},
    {MP4, ".mp4", "MPEG-4"},
    {MPGA, ".mpga", "MPGA"},
    {MPG, ".mpg", "Moving Picture Experts Group"},
    {MPEG, ".mpeg", "Moving Picture Experts Group"},
    {MKV, ".mkv", "Matroska Video"},
    {MOV, ".mov", "QuickTime Movie"},
    {MTS, ".mts", "MPEG Transport Stream"},
    {OPUS, ".opus", "Opus"},
    {OGG, ".ogg", "Ogg Vorbis/Opus Audio"},
    {WAV, ".wav", "Waveform Audio File Format"},
    {WEBM, ".webm", "WebM"},
    {WMA, ".wma", "Windows Media Audio"},
    {WMV, ".wmv", "Windows Media Video"},
};

// Brings a path's extension into the table's form: "Talk.MP3" gives ".mp3". The dot is added even
// when there is no extension, so such a path gives ".", which equals no row's extension.
wxString lowerExtensionKey(const wxString& path) {
    wxFileName name(path);
    return "." + ascii::lower(name.GetExt());
}

} // namespace

// Stores the extension as given, without adding a dot or changing its case; the filters and
// `withExtension` paste it in unchanged.
FileDescriptor::FileDescriptor(const wxString& description, const wxString& extension,
                               DescriptorEnum kind)
    : extension_(extension), description_(description), kind_(kind) {}

// Equality and `operator<` both use the case-sensitive comparison of the extension, so they agree
// and the other operators can be derived from them. An ordered set would therefore keep just one
// of the three ZIP descriptors.
bool FileDescriptor::operator==(const FileDescriptor& o) const {
    return extension_.compare(o.extension_) == 0;
}
bool FileDescriptor::operator!=(const FileDescriptor& o) const {
    return !(*this == o);
}
bool FileDescriptor::operator<(const FileDescriptor& o) const {
    return extension_.compare(o.extension_) < 0;
}
bool FileDescriptor::operator>(const FileDescriptor& o) const {
    return !(*this < o) && !(*this == o);
}
bool FileDescriptor::operator<=(const FileDescriptor& o) const {
    return !(*this > o);
}
bool FileDescriptor::operator>=(const FileDescriptor& o) const {
    return !(*this < o);
}

const std::unordered_map<DescriptorEnum, FileDescriptor>& FileDescriptor::getDescriptorMap() {
    // The language runs this initialisation once even when several threads arrive together; the
    // others wait until the map is complete.
    static const std::unordered_map<DescriptorEnum, FileDescriptor> map = [] {
        std::unordered_map<DescriptorEnum, FileDescriptor> m;
        // `emplace` keeps the first entry for a key, so a second row for the same kind would not
        // reach the map, although the scan in `getDescriptorEnum` would still see it.
        for (const Row& row : ROWS)
            m.emplace(row.kind, FileDescriptor(describe(row.kind, row.description),
                                               wxString::FromUTF8(row.extension), row.kind));
        return m;
    }();
    return map;
}

const FileDescriptor& FileDescriptor::getDescriptor(DescriptorEnum kind) {
    const auto& map = getDescriptorMap();
    auto it = map.find(kind);
    // A number without a row gets the UNKNOWN descriptor. Either way the reference points into the
    // static map and stays valid after the call.
    return it == map.end() ? map.at(UNKNOWN) : it->second;
}

DescriptorEnum FileDescriptor::getDescriptorEnum(const wxString& path) {
    wxString key = lowerExtensionKey(path);
    // In the table's order, so the result does not depend on the hash map's order (".zip"
    // names the last of the three ZIP kinds).
    DescriptorEnum found = UNKNOWN;
    // There is no early exit on a match, because a later row has to override an earlier one: for
    // ".zip", `found` becomes ZIP_DOCX, then ZIP_RTF, then ZIP_SRT.
    for (const Row& row : ROWS)
        if (key == ascii::lower(wxString::FromUTF8(row.extension)))
            found = row.kind;
    return found;
}

// A caller that already knows which ZIP kind it has needs the overload taking a kind, as the path
// alone can't tell them apart.
const FileDescriptor& FileDescriptor::getDescriptor(const wxString& path) {
    return getDescriptor(getDescriptorEnum(path));
}

// The MP3 row, for example, gives "MP3 (*.mp3)|*.mp3".
wxString FileDescriptor::buildWildcardFilter() const {
    wxString filter = description_;
    if (!description_.empty())
        filter += " ";
    filter << "(*" << extension_ << ")|*" << extension_;
    return filter;
}

wxString FileDescriptor::buildWildcardFilters(const std::vector<FileDescriptor>& kinds) {
    wxString filter;
    for (const FileDescriptor& kind : kinds)
        filter << kind.buildWildcardFilter() << "|";
    // Each pass leaves a "|" behind, and a trailing one would break the label and pattern pairs
    // that wxWidgets expects. With no kinds there is nothing to remove.
    if (!filter.empty())
        filter.RemoveLast();
    return filter;
}

wxString FileDescriptor::buildCombinedWildcardFilter(const wxString& label,
                                                     const std::vector<FileDescriptor>& kinds) {
    wxString filter = label + "|";
    for (const FileDescriptor& kind : kinds)
        filter << "*" << kind.extension_ << ";";
    // Drops the last ";" or, when there are no kinds, the "|" after the label; one of them is
    // there in either case, so no empty check is needed.
    filter.RemoveLast();
    return filter;
}

wxString FileDescriptor::buildCombinedAndWildcardFilters(const wxString& label,
                                                         const std::vector<FileDescriptor>& kinds) {
    // The combined entry comes first, so it has filter index 0 and the single kinds follow from 1
    // in the order of `kinds`.
    return buildCombinedWildcardFilter(label, kinds) + "|" + buildWildcardFilters(kinds);
}

// Because letter case counts, the MP3 kind leaves "a.mp3" alone but turns "a.MP3" into
// "a.MP3.mp3".
wxString FileDescriptor::withExtension(const wxString& path) const {
    if (path.EndsWith(extension_))
        return path;
    return path + extension_;
}

wxString FileDescriptor::makeCaseInsensitive(const wxString& text) {
    wxString out;
    for (wxUniChar c : text) {
        const wxString lower = ascii::lower(wxString(c)), upper = ascii::upper(wxString(c));
        if (lower != upper) // a letter
            out << "[" << lower << upper << "]";
        else
            out << c;
    }
    return out;
}
