#pragma once

#include <memory>
#include <string>

class Project;

/// What `dumpTable` computes.
struct TableDumpOptions {
    /// 1 absolute frequencies, 2 and 3 percentages per text and per code, 4 occurrence, 5
    /// intersections.
    int calculation = 1;
    bool aggregation = false;
    /// A JSON filter ({"rows": [{"text"|"group"|"dialog": name}, ...], "codes": [path, ...]},
    /// "<memos>" and "<ai impulses>" naming the pseudo-codes); empty: every text in registry
    /// order, then the groups, then the AI dialogs, and every code depth first followed by the
    /// two pseudo-codes (without them for the intersections, whose rows are codes). A filter
    /// without rows stands for every text and AI dialog in the intersections.
    std::string filterJson;
};

/// Computes a code table of the (active) project and returns it as JSON: the rows and columns
/// by name, and every stored key (cells and totals) with its value, label and passage count.
/// Throws std::runtime_error for an unknown calculation or a filter that names a missing item.
std::string dumpTable(const std::shared_ptr<Project>& project, const TableDumpOptions& options);
