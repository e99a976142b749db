#pragma once

// The analysis table in a real frame on a project made with commands, and readers of its
// painted scene.

#include "analysis/FilterData.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PassageCommand.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "entityrows/PaintedEntity.h"
#include "gui/ElementStyleAwarenessController.h"
#include "gui/PPISupport.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedCell.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedSizer.h"
#include "utils/Converter.h"
#include "views/Table.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tabletest {

/// A frame of 1200 x 900 at density 1 in the standard element style, a fresh active project,
/// and helpers that make texts, codes and codings through commands.
class TableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        PPISupport::setDensitySource([](const wxWindow*) { return 1.0; });
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        frame = new wxFrame(nullptr, wxID_ANY, "table", wxPoint(0, 0), wxSize(1200, 900));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        katest::processEvents();
        ElementStyleAwarenessController::getInstance().changeElementStyle(
            ElementStyle::normal, ElementStyleSource::PREFERENCE, false);
        PPISupport::setDensitySource({});
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    /// A table made as the table view makes it, named, in the frame, shown.
    Table* makeTable(Table::Type type, const wxString& name = "Frequencies") {
        auto* table = new Table(frame, type);
        table->SetName(name);
        table->createComponents();
        table->layoutComponents();
        table->connectComponents();
        table->initComponents();
        frame->GetSizer()->Add(table, 1, wxEXPAND);
        frame->Layout();
        if (!frame->IsShown()) {
            EXPECT_TRUE(katest::showAndWait(frame));
        }
        katest::processEvents();
        return table;
    }

    std::shared_ptr<Text> newText(const kastr& title, const kastr& content = u"") {
        kastr words = content;
        if (words.empty())
            for (int i = 0; i < 20; ++i)
                words += u"words and more words ";
        Command::execute(
            DocumentCommand::createNewTextCommand(title, words, {0}, nullptr, project));
        return DocumentRegistry::getAllTexts(project).back();
    }
    std::shared_ptr<Code> newCode(const kastr& name, std::shared_ptr<Code> parent = nullptr) {
        Command::execute(
            CodeCommand::createNewCodeCommand(name, parent ? parent : project->getRootCode()));
        return CodeRegistry::getRecent();
    }
    std::shared_ptr<Group> newGroup(const kastr& name) {
        Command::execute(GroupCommand::createNewGroupCommand(name, project, -1));
        return GroupRegistry::getRecent(project);
    }
    void coding(const std::shared_ptr<Text>& text, int start, int length,
                const std::shared_ptr<Code>& code) {
        PassageCommand::executeNewCoding(text, Range(start, length), code);
    }
    /// R texts and C codes; text r carries r + 1 codings of code c when (r + c) is even.
    void fill(int rows, int cols) {
        for (int r = 0; r < rows; ++r)
            texts.push_back(newText(u"text " + Converter::wxstr2kastr(wxString::Format("%d", r))));
        for (int c = 0; c < cols; ++c)
            codes.push_back(newCode(u"code " + Converter::wxstr2kastr(wxString::Format("%d", c))));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if ((r + c) % 2 == 0)
                    for (int k = 0; k <= r; ++k)
                        coding(texts[r], 10 * k + c, 3, codes[c]);
    }
    TableFilterData filterOf(const std::vector<std::shared_ptr<Text>>& rowTexts,
                             const std::vector<std::shared_ptr<Code>>& colCodes) {
        TableFilterData filter;
        filter.setTexts(rowTexts);
        filter.setCodes(colCodes);
        return filter;
    }

    katest::EnglishTexts english;
    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    std::vector<std::shared_ptr<Text>> texts;
    std::vector<std::shared_ptr<Code>> codes;
};

/// The full scopes of the painted cells of a canvas by (type, column, row).
inline std::map<std::tuple<int, int, int>, wxRect> cellRects(KaCanvas* canvas) {
    std::map<std::tuple<int, int, int>, wxRect> result;
    for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
        const auto* cell = dynamic_cast<const PaintedCell*>(scope.getReference().getPainted());
        if (cell && scope.getId() == FULL_SCOPE_ID)
            result[{static_cast<int>(cell->getCellType()), cell->getColumn(), cell->getRow()}] =
                scope.getRect();
    }
    return result;
}

/// The full-scope rectangles of the elements that are not cells, in scene order along the axis.
inline std::vector<wxRect> entityRects(KaCanvas* canvas, bool vertical) {
    std::vector<wxRect> result;
    for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
        const Painted* painted = scope.getReference().getPainted();
        if (painted && !dynamic_cast<const PaintedCell*>(painted) && scope.getId() == FULL_SCOPE_ID)
            result.push_back(scope.getRect());
    }
    std::sort(result.begin(), result.end(), [vertical](const wxRect& a, const wxRect& b) {
        return vertical ? a.y < b.y : a.x < b.x;
    });
    return result;
}

/// The painted element at an item of a sizer; null for a sizer or an index out of range.
inline Painted* paintedAt(const PaintedSizer* sizer, std::size_t index) {
    if (!sizer || index >= sizer->size())
        return nullptr;
    return sizer->getSizerItems()[index].getReference().getPainted();
}
inline PaintedSizer* sizerAt(const PaintedSizer* sizer, std::size_t index) {
    if (!sizer || index >= sizer->size())
        return nullptr;
    return sizer->getSizerItems()[index].getReference().getSizer();
}

/// The titles of a header canvas's elements in their sizer order, emphasis marks removed.
inline std::vector<std::string> headerTitles(KaCanvas* canvas) {
    std::vector<std::string> result;
    const PaintedSizer* root = canvas->getSizer();
    for (std::size_t i = 0; root && i < root->size(); ++i) {
        const auto* entity = dynamic_cast<const PaintedEntity*>(paintedAt(root, i));
        wxString label = entity ? entity->getLabel() : wxString("?");
        label.Replace("<em>", "");
        label.Replace("</em>", "");
        result.push_back(label.utf8_string());
    }
    return result;
}

inline std::string cellLabel(const Painted* painted) {
    const auto* cell = dynamic_cast<const PaintedCell*>(painted);
    return cell ? cell->getLabel().utf8_string() : "<no cell>";
}

/// The labels of the value cells and totals as painted, keyed by (row key, column key) of the
/// headers in their painted order; "" stands for the totals.
inline std::map<std::pair<std::string, std::string>, std::string>
labelsByKeys(Table* table, const std::vector<std::string>& rows,
             const std::vector<std::string>& cols) {
    std::map<std::pair<std::string, std::string>, std::string> result;
    const PaintedSizer* rowsSizer = sizerAt(table->getCellCanvas()->getSizer(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const PaintedSizer* cells = sizerAt(rowsSizer, 2 * r + 1);
        for (std::size_t c = 0; c < cols.size(); ++c)
            result[{rows[r], cols[c]}] = cellLabel(paintedAt(cells, c));
        result[{rows[r], ""}] =
            cellLabel(paintedAt(table->getAggregationColCanvas()->getSizer(), 2 * r + 1));
    }
    for (std::size_t c = 0; c < cols.size(); ++c)
        result[{"", cols[c]}] =
            cellLabel(paintedAt(table->getAggregationRowCanvas()->getSizer(), 2 * c + 1));
    if (!rows.empty() && !cols.empty())
        result[{"", ""}] = cellLabel(paintedAt(table->getGlobalAggregationCanvas()->getSizer(), 0));
    return result;
}

/// The same keyed by the header titles.
inline std::map<std::pair<std::string, std::string>, std::string> labelsByTitles(Table* table) {
    return labelsByKeys(table, headerTitles(table->getHeaderColCanvas()),
                        headerTitles(table->getHeaderRowCanvas()));
}

} // namespace tabletest
