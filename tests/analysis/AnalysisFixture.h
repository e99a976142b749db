#pragma once

#include "commands/CommandRegistry.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace analysistest {

/// An active project with helpers that list texts, groups, codes and AI dialogs in it (without
/// notices, as a loaded project holds them).
class AnalysisFixture : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
    void TearDown() override {
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::shared_ptr<Text> text(const kastr& title) {
        auto result = DocumentRegistry::createText(title, u"Some words of " + title, {0}, project);
        DocumentRegistry::insert(result, -1, project, false);
        return result;
    }
    std::shared_ptr<Group> group(const kastr& name) {
        return GroupRegistry::create(name, project, -1, false);
    }
    std::shared_ptr<Code> code(const kastr& name, const std::shared_ptr<Code>& parent = nullptr) {
        return CodeRegistry::create(parent ? parent : project->getRootCode(), name, -1, false);
    }
    std::shared_ptr<AIDialog> dialog(const kastr& name) {
        return AIDialogRegistry::create(name, project, -1, false);
    }

    std::shared_ptr<Project> project;
};

/// A weak pointer whose object is gone.
template <class T> std::weak_ptr<T> expiredOf(std::shared_ptr<T> object) {
    std::weak_ptr<T> weak = object;
    object.reset();
    return weak;
}

/// The objects behind a list of weak pointers (null for an expired entry).
template <class T> std::vector<const void*> identities(const std::vector<std::weak_ptr<T>>& list) {
    std::vector<const void*> result;
    for (const auto& entry : list)
        result.push_back(entry.lock().get());
    return result;
}

template <class T>
std::vector<const void*> identities(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<const void*> result;
    for (const auto& entry : list)
        result.push_back(entry.get());
    return result;
}

/// Every label of a table, aggregates included, row by row.
template <class Table> std::string allLabels(Table& table) {
    std::string out;
    for (int row = -1; row < table.getRowCount(); ++row) {
        for (int column = -1; column < table.getColCount(); ++column)
            out += table.getLabel(column, row).utf8_string() + "|";
        out += "\n";
    }
    return out;
}

} // namespace analysistest
