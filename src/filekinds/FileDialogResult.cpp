/*
 * Builds and reads the value that a file dialog hands back. The factory methods fix which kind
 * goes with which outcome, and the two queries then tell a multi-selection from a single target by
 * status and kind, not by the number of paths alone.
 */
#include "filekinds/FileDialogResult.h"

#include "utils/Converter.h"

using enum DescriptorEnum;

FileDialogResult::FileDialogResult(FileDialogResultStatus status, const wxString& path,
                                   const FileDescriptor& descriptor)
    : status_(status), descriptor_(descriptor) {
    paths_.Add(path);
}

FileDialogResult::FileDialogResult(FileDialogResultStatus status, const wxArrayString& paths,
                                   const FileDescriptor& descriptor)
    : status_(status), paths_(paths), descriptor_(descriptor) {}

FileDialogResult FileDialogResult::createOk(const wxString& path,
                                            const FileDescriptor& descriptor) {
    return FileDialogResult(OK, path, descriptor);
}

// The UNKNOWN kind marks a list even when it holds one path, so `hasPaths` and not `hasOnePath` is
// true for it.
FileDialogResult FileDialogResult::createOk(const wxArrayString& paths) {
    return FileDialogResult(OK, paths, FileDescriptor::getDescriptor(UNKNOWN));
}

FileDialogResult FileDialogResult::createOk(const wxString& path) {
    return FileDialogResult(OK, path, FileDescriptor::getDescriptor(path));
}

FileDialogResult FileDialogResult::createCancelled() {
    return FileDialogResult(CANCELLED, wxString(), FileDescriptor::getDescriptor(UNKNOWN));
}

FileDialogResult FileDialogResult::createError() {
    return FileDialogResult(ERROR, wxString(), FileDescriptor::getDescriptor(UNKNOWN));
}

bool FileDialogResult::hasPaths() const {
    // Cancelled and error results also hold one path and the UNKNOWN kind; only the status test
    // keeps them out.
    return status_ == OK && !paths_.empty() && descriptor_.getEnum() == UNKNOWN;
}

bool FileDialogResult::hasOnePath() const {
    return status_ == OK && paths_.size() == 1 && descriptor_.getEnum() != UNKNOWN;
}

wxString FileDialogResult::getFirstWxPath() const {
    // An empty list is possible through the array overloads, and indexing it would be out of
    // range.
    return paths_.empty() ? wxString() : paths_[0];
}

std::filesystem::path FileDialogResult::getFirstPath() const {
    return Converter::wxstr2StdPath(getFirstWxPath());
}
