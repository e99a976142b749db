/*
 * Computes one code table and writes it as JSON text. dumpTable picks the table class from the
 * calculation number, builds a filter, either a default one over the whole project or one parsed
 * from the caller's JSON, lets the table calculate and then prints rows, columns and stored
 * entries. The same filter object feeds the calculation and the printed row and column lists, so
 * the positions in the cells can be matched with the names. Names pass through utf8 and quoted on
 * their way out, and parsedFilter compares in the same UTF-8 form on the way in.
 */
#include "TableDump.h"

#include "analysis/TableData.h"
#include "analysis/TableDataFactory.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "utils/Converter.h"

#include <jansson.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

// These two names work in both directions: codeName prints them for the pseudo-codes, and
// parsedFilter accepts them in "codes". Changing one changes the output and the filter format
// together.
const char* const kMemos = "<memos>";
const char* const kImpulses = "<ai impulses>";

std::string utf8(const kastr& text) {
    return Converter::kastr2str(text);
}

// The pseudo-codes are recognised by identity, before the path is asked for, so they get their
// fixed names whatever getPath would return for them.
std::string codeName(const std::shared_ptr<Project>& project, const std::shared_ptr<Code>& code) {
    if (code == project->getMemoCode())
        return kMemos;
    if (code == project->getAIMemoCode())
        return kImpulses;
    return utf8(code->getPath());
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    // The loop variable is unsigned so that UTF-8 bytes from 0x80 up don't turn negative where
    // char is signed and fall into the control character branch.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // An escape takes six characters and the terminating null, so eight bytes are enough.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The pseudo-codes go behind the project's own codes, so the column positions of the real codes
// are the same with and without them.
TableFilterData defaultFilter(const std::shared_ptr<Project>& project, bool pseudoCodes) {
    TableFilterData filter;
    filter.setTexts(DocumentRegistry::getAllTexts(project));
    filter.setGroups(GroupRegistry::getAllGroups(project));
    filter.setAIDialogs(AIDialogRegistry::registeredItems(project));
    std::vector<std::shared_ptr<Code>> codes = project->getCodes();
    if (pseudoCodes) {
        codes.push_back(project->getMemoCode());
        codes.push_back(project->getAIMemoCode());
    }
    filter.setCodes(codes);
    return filter;
}

TableFilterData parsedFilter(const std::shared_ptr<Project>& project, const std::string& json) {
    json_error_t error;
    json_t* root = json_loadb(json.data(), json.size(), 0, &error);
    if (!root || !json_is_object(root)) {
        // json_decref accepts null, so this one call covers both text that doesn't parse and JSON
        // of another type, such as an array.
        json_decref(root);
        throw std::runtime_error(std::string("the filter is no JSON object: ") + error.text);
    }
    const auto stringOf = [](json_t* value) {
        return json_is_string(value) ? std::string(json_string_value(value)) : std::string();
    };
    std::vector<std::shared_ptr<Memoable>> order;
    std::vector<std::shared_ptr<Text>> texts;
    std::vector<std::shared_ptr<Group>> groups;
    std::vector<std::shared_ptr<AIDialog>> dialogs;
    std::vector<std::shared_ptr<Code>> codes;
    // A name that isn't found is noted here and thrown only after the loops, because root has to
    // be released first. If several are missing, the last one read is reported.
    std::string missing;
    size_t i = 0;
    json_t* entry = nullptr;
    // An entry counts as the first of "text", "group" and "dialog" that it has; one with none of
    // them is passed over. Where names are duplicated, the first match in registry order is taken.
    json_array_foreach(json_object_get(root, "rows"), i, entry) {
        if (json_t* text = json_object_get(entry, "text")) {
            const auto all = DocumentRegistry::getAllTexts(project);
            const auto it = std::find_if(all.begin(), all.end(), [&](const auto& t) {
                return utf8(t->getName()) == stringOf(text);
            });
            if (it == all.end())
                missing = "text " + stringOf(text);
            else
                texts.push_back(*it);
        } else if (json_t* group = json_object_get(entry, "group")) {
            const auto all = GroupRegistry::getAllGroups(project);
            const auto it = std::find_if(all.begin(), all.end(), [&](const auto& g) {
                return utf8(g->getName()) == stringOf(group);
            });
            if (it == all.end())
                missing = "group " + stringOf(group);
            else
                groups.push_back(*it);
        } else if (json_t* dialog = json_object_get(entry, "dialog")) {
            const auto all = AIDialogRegistry::registeredItems(project);
            const auto it = std::find_if(all.begin(), all.end(), [&](const auto& d) {
                return utf8(d->getName()) == stringOf(dialog);
            });
            if (it == all.end())
                missing = "dialog " + stringOf(dialog);
            else
                dialogs.push_back(*it);
        }
    }
    const auto all = project->getCodes();
    json_array_foreach(json_object_get(root, "codes"), i, entry) {
        const std::string name = stringOf(entry);
        // The pseudo-codes are checked before the search, which compares full code paths and not
        // bare names.
        if (name == kMemos) {
            codes.push_back(project->getMemoCode());
            continue;
        }
        if (name == kImpulses) {
            codes.push_back(project->getAIMemoCode());
            continue;
        }
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const auto& c) { return utf8(c->getPath()) == name; });
        if (it == all.end())
            missing = "code " + name;
        else
            codes.push_back(*it);
    }
    json_decref(root);
    if (!missing.empty())
        throw std::runtime_error("the filter names a missing " + missing);
    TableFilterData filter;
    filter.setTexts(texts);
    filter.setGroups(groups);
    filter.setAIDialogs(dialogs);
    filter.setCodes(codes);
    return filter;
}

} // namespace

std::string dumpTable(const std::shared_ptr<Project>& project, const TableDumpOptions& options) {
    // The cast accepts any integer; an unknown number is caught by the null check on the created
    // table.
    const auto calculation = static_cast<Calculation>(options.calculation);
    std::unique_ptr<TableData> table = TableDataFactory::create(calculation);
    if (!table)
        throw std::runtime_error("no calculation " + std::to_string(options.calculation));
    // The intersections' rows are codes: the pseudo-codes, which have no codings, stay out.
    const TableFilterData filter =
        options.filterJson.empty()
            ? defaultFilter(project, calculation != Calculation::INTERSECTIONS)
            : parsedFilter(project, options.filterJson);
    // Aggregation is set before calculateCells, which receives nothing but the filter.
    table->setAggregationByCodes(options.aggregation);
    table->calculateCells(filter);

    std::string out = "{\n  \"calculation\": " + std::to_string(options.calculation) +
                      ",\n  \"aggregation\": " + (options.aggregation ? "true" : "false") +
                      ",\n  \"rows\": [";
    // Rows and columns as the table took them (expired entries dropped).
    bool first = true;
    for (const auto& entry : filter.getTextAndGroups()) {
        const auto item = entry.lock();
        if (!item)
            continue;
        // Text is the kind left over when the item is neither a group nor an AI dialog.
        std::string kind = "text";
        if (dynamic_cast<const Group*>(item.get()))
            kind = "group";
        else if (dynamic_cast<const AIDialog*>(item.get()))
            kind = "dialog";
        out += std::string(first ? "" : ",") + "\n    {\"" + kind +
               "\": " + quoted(utf8(item->getName())) + "}";
        first = false;
    }
    out += "\n  ],\n  \"columns\": [";
    first = true;
    for (const auto& entry : filter.getCodes(false)) {
        if (const auto code = entry.lock()) {
            out += std::string(first ? "" : ",") + "\n    " + quoted(codeName(project, code));
            first = false;
        }
    }
    out += "\n  ],\n  \"cells\": [";
    std::vector<const BaseTypeDataEntry*> entries = table->allEntries();
    // Sorted by row and then column, so the output doesn't depend on the order in which the table
    // hands out its entries: row 0, column 2 comes before row 1, column 0.
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        return std::tie(a->row, a->column) < std::tie(b->row, b->column);
    });
    first = true;
    for (const BaseTypeDataEntry* e : entries) {
        std::string value;
        if (e->kind == BaseTypeDataEntry::INTEGER)
            value = std::to_string(e->intValue);
        else if (e->kind == BaseTypeDataEntry::BOOLEAN)
            value = e->boolValue ? "true" : "false";
        else {
            char buffer[64];
            // Seventeen significant digits are enough to read back exactly the same double; 0.1 is
            // printed as 0.10000000000000001.
            std::snprintf(buffer, sizeof buffer, "%.17g", e->doubleValue);
            value = buffer;
        }
        out += std::string(first ? "" : ",") + "\n    {\"col\": " + std::to_string(e->column) +
               ", \"row\": " + std::to_string(e->row) + ", \"value\": " + value +
               ", \"label\": " + quoted(table->getLabel(e->column, e->row).utf8_string()) +
               ", \"passages\": " + std::to_string(e->passageIds.size()) + "}";
        first = false;
    }
    out += "\n  ]\n}\n";
    return out;
}
