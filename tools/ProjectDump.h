#pragma once

#include <memory>
#include <string>

class Project;

/// What a dump holds beyond the content.
struct DumpOptions {
    /// Creation and modification times in the clock's own ticks instead of whole seconds (a
    /// project file keeps seconds): for comparing two states of one project in memory, such as
    /// the states before a command and after its undo.
    bool exactTimes = false;
    /// Whether modification times are part of the dump. Undoing or redoing a change may count
    /// as a modification of the objects it touches, so comparisons across an undo leave them
    /// out.
    bool modificationTimes = true;
    /// Whether each coding and comment carries its text ("quote": the content of its range).
    bool quotes = false;
};

/// A JSON summary of a loaded project, for comparing two loads of a file and for reviews: the
/// counts of every kind, the project version, the codes with their paths, each text and dialog
/// document (title, content length and a hash of the content, media path, time offset,
/// timestamps, stylings, codings with code path and range, comments, meta-information ranges,
/// persons, memos), the groups with their members and the project-wide memos, with the creation
/// and modification times of each object. Two projects with the same content give the same
/// text; ids of objects never appear.
std::string dumpProject(const std::shared_ptr<Project>& project, const DumpOptions& options = {});
