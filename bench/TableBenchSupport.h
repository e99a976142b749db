#pragma once

// What the table benchmarks share: the generated project of 200 texts, 500 codes and 100,000
// codings with the analysis mix, the frequency filter over it, the recode loop and the bare
// R-tree that the yardsticks fill.

#include "ProjectGenerator.h"
#include "analysis/FilterData.h"
#include "analysis/TableData.h"
#include "commands/PassageCommand.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"

#include <benchmark/benchmark.h>

#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <memory>
#include <vector>

struct TableBenchProject {
    std::shared_ptr<Project> project;
    TableFilterData frequencies; // every row, every code and the two pseudo-codes
    std::vector<std::shared_ptr<Code>> leaves;
    std::shared_ptr<Text> text;
    std::shared_ptr<Coding> coding; // a coding of a leaf code in `text`

    static TableBenchProject& get() {
        static TableBenchProject* instance = new TableBenchProject();
        return *instance;
    }

private:
    TableBenchProject() {
        ProjectGeneratorOptions options;
        options.texts = 200;
        options.words = 3000;
        options.codes = 500;
        options.codings = 100000;
        options.analysis = true;
        project = generateProject(options);
        Project::setActiveProject(project);
        frequencies.setTexts(DocumentRegistry::getAllTexts(project));
        frequencies.setGroups(GroupRegistry::getAllGroups(project));
        frequencies.setAIDialogs(AIDialogRegistry::registeredItems(project));
        std::vector<std::shared_ptr<Code>> codes = project->getCodes();
        for (const auto& code : codes)
            if (code->getChildren().empty() && code->getDepth() >= 3)
                leaves.push_back(code);
        codes.push_back(project->getMemoCode());
        codes.push_back(project->getAIMemoCode());
        frequencies.setCodes(codes);
        text = DocumentRegistry::getAllTexts(project).front();
        for (const auto& c : PassageRegistry::getCodings(text.get()))
            if (c->getCode() == leaves.front()) {
                coding = c;
                break;
            }
        if (!coding)
            coding = PassageCommand::executeNewCoding(text, Range(10, 20), leaves.front());
    }
};

/// Fills the table, makes it follow changes and recodes the project's coding between the first
/// two leaf codes once per iteration.
inline void recodeBackAndForth(benchmark::State& state, TableData& table,
                               const TableFilterData& filter) {
    TableBenchProject& p = TableBenchProject::get();
    table.calculateCells(filter);
    table.setActive(true);
    bool forth = true;
    for (auto _ : state) {
        PassageCommand::executeSetCode(p.coding, p.leaves[forth ? 1 : 0]);
        forth = !forth;
    }
}

/// Inserts `entries` points, `columns` to a row, into a bare R-tree of the store's kind; returns
/// its size.
inline std::size_t fillBareRTree(std::size_t entries, int columns) {
    namespace bg = boost::geometry;
    namespace bgi = boost::geometry::index;
    using Point = bg::model::point<int, 2, bg::cs::cartesian>;
    using Value = std::pair<Point, void*>;
    bgi::rtree<Value, bgi::quadratic<8, 4>> tree;
    const std::size_t width = static_cast<std::size_t>(columns);
    for (std::size_t i = 0; i < entries; ++i)
        tree.insert({Point(static_cast<int>(i % width), static_cast<int>(i / width)), nullptr});
    return tree.size();
}
