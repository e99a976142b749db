#pragma once

#include "filekinds/FileDescriptor.h"

#include <filesystem>

#include <wx/arrstr.h>
#include <wx/string.h>

/// What a file dialog returns: how it ended, the chosen paths (in the dialog's order) and the
/// file kind that goes with them. A plain copyable value.
///
/// CANCELLED and ERROR results hold one empty path and the UNKNOWN kind. A result from a list
/// of paths (a multi-selection) carries the UNKNOWN kind; one from a single path carries the
/// kind the dialog chose or the one found from the extension.
class FileDialogResult {
public:
    enum FileDialogResultStatus { OK, CANCELLED, ERROR };

    FileDialogResult(FileDialogResultStatus status, const wxString& path,
                     const FileDescriptor& descriptor);
    FileDialogResult(FileDialogResultStatus status, const wxArrayString& paths,
                     const FileDescriptor& descriptor);

    static FileDialogResult createOk(const wxString& path, const FileDescriptor& descriptor);
    static FileDialogResult createOk(const wxArrayString& paths);
    /// The kind found from the path's extension (UNKNOWN when none matches).
    static FileDialogResult createOk(const wxString& path);
    static FileDialogResult createCancelled();
    /// The user chose files that do not form a valid selection.
    static FileDialogResult createError();

    FileDialogResultStatus getStatus() const { return status_; }
    /// OK, at least one path and the UNKNOWN kind: a multi-selection.
    bool hasPaths() const;
    /// OK, exactly one path and a known kind: a save or export target.
    bool hasOnePath() const;
    wxString getFirstWxPath() const;
    std::filesystem::path getFirstPath() const;
    const wxArrayString& getWxPaths() const { return paths_; }
    const FileDescriptor& getFileDescriptor() const { return descriptor_; }
    DescriptorEnum getDescriptorEnum() const { return descriptor_.getEnum(); }

private:
    FileDialogResultStatus status_;
    wxArrayString paths_;
    FileDescriptor descriptor_;
};
