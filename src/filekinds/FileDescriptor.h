#pragma once

#include <unordered_map>
#include <vector>

#include <wx/string.h>

/// The file kinds of the file dialogs. The numbers are fixed.
enum class DescriptorEnum : int {
    UNKNOWN = 0,
    PROJECT = 1,
    KAV2_PROJECT = 2,
    KAV3_PROJECT = 3,
    QDC = 4,
    QDPX = 5,
    RTF = 6,
    DOCX = 7,
    TXT = 8,
    SRT = 9,
    XLSX = 10,
    ZIP_DOCX = 11,
    ZIP_RTF = 12,
    ZIP_SRT = 13,
    AAC = 14,
    AIF = 15,
    AIFF = 16,
    AVI = 17,
    FLV = 18,
    FLAC = 19,
    M4A = 20,
    M4V = 21,
    MP3 = 22,
    MP4 = 23,
    MPGA = 24,
    MPG = 25,
    MPEG = 26,
    MKV = 27,
    MOV = 28,
    MTS = 29,
    OPUS = 30,
    OGG = 31,
    WAV = 32,
    WEBM = 33,
    WMA = 34,
    WMV = 35,
};

/// One file kind: its extension (with the dot, lower case; empty for UNKNOWN), its description
/// for file dialogs and its kind. Comparisons look at the extension alone (the three ZIP kinds
/// compare equal).
///
/// The process-wide table of the 36 kinds is built at its first use, reading the descriptions
/// that are UI texts from the active UI text table once; they stay in that language. Any
/// thread may make the first call.
class FileDescriptor {
public:
    FileDescriptor() = default;
    FileDescriptor(const wxString& description, const wxString& extension, DescriptorEnum kind);

    DescriptorEnum getEnum() const { return kind_; }
    wxString getExtension() const { return extension_; }
    wxString getDescription() const { return description_; }

    bool operator==(const FileDescriptor& other) const;
    bool operator!=(const FileDescriptor& other) const;
    bool operator<(const FileDescriptor& other) const;
    bool operator>(const FileDescriptor& other) const;
    bool operator<=(const FileDescriptor& other) const;
    bool operator>=(const FileDescriptor& other) const;

    static const std::unordered_map<DescriptorEnum, FileDescriptor>& getDescriptorMap();
    static const FileDescriptor& getDescriptor(DescriptorEnum kind);
    /// The kind whose extension equals the path's extension in any letter case; UNKNOWN when
    /// none does (also for no extension). ".zip" gives ZIP_SRT.
    static DescriptorEnum getDescriptorEnum(const wxString& path);
    static const FileDescriptor& getDescriptor(const wxString& path);

    /// "Description (*.ext)|*.ext" (no blank when the description is empty).
    wxString buildWildcardFilter() const;
    /// The pairs of the kinds joined by "|"; "" for none.
    static wxString buildWildcardFilters(const std::vector<FileDescriptor>& kinds);
    /// "Label|*.a;*.b"; the label alone for no kinds.
    static wxString buildCombinedWildcardFilter(const wxString& label,
                                                const std::vector<FileDescriptor>& kinds);
    /// The combined pair, "|", then the single pairs.
    static wxString buildCombinedAndWildcardFilters(const wxString& label,
                                                    const std::vector<FileDescriptor>& kinds);
    /// The path with this kind's extension appended unless it already ends with it exactly
    /// (case-sensitive).
    wxString withExtension(const wxString& path) const;
    /// "*.Docx" -> "*.[dD][oO][cC][xX]".
    static wxString makeCaseInsensitive(const wxString& text);

private:
    wxString extension_;
    wxString description_;
    DescriptorEnum kind_ = DescriptorEnum::UNKNOWN;
};
