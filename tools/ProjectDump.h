#pragma once

#include <memory>
#include <string>

class Project;

/// A JSON summary of a loaded project, for comparing two loads of a file and for reviews: the
/// counts of every kind, the project version, the codes with their paths, each text and dialog
/// document (title, content length and a hash of the content, media path, time offset,
/// timestamps, stylings, codings with code path and range, comments, meta-information ranges,
/// persons, memos), the groups with their members and the project-wide memos. Two projects
/// with the same content give the same text; ids of objects never appear.
std::string dumpProject(const std::shared_ptr<Project>& project);
