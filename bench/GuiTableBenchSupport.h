#pragma once

// What the table's GUI benchmarks share: a shown frame of 1400 x 1000 holding one frequency
// table over the project of TableBenchSupport.h (every row and the 502 columns).

#include "GuiBenchSupport.h"
#include "TableBenchSupport.h"
#include "commands/CommandRegistry.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "views/Table.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <functional>

namespace guibench {

struct TableFrame {
    wxFrame* frame = nullptr;
    Table* table = nullptr;
};

/// Builds and shows the frame with its table; `beforeData` runs once the table is shown, just
/// before the table is given the filter of the whole project.
inline TableFrame makeTableFrame(const std::function<void(Table&)>& beforeData = {},
                                 const std::function<void(Table&)>& afterData = {}) {
    CommandRegistry::installProjectHooks();
    registerUiTextTables();
    Inits::setLanguage();
    TableBenchProject& p = TableBenchProject::get();
    TableFrame made;
    made.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1400, 1000));
    made.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    made.table = new Table(made.frame, Table::Type::TEXTS_CODES);
    made.table->SetName("Frequencies");
    made.table->createComponents();
    made.table->layoutComponents();
    made.table->connectComponents();
    made.table->initComponents();
    made.frame->GetSizer()->Add(made.table, 1, wxEXPAND);
    made.frame->Show();
    made.frame->Layout();
    pump(3);
    if (beforeData)
        beforeData(*made.table);
    made.table->setData(p.frequencies);
    if (afterData)
        afterData(*made.table);
    pump(3);
    return made;
}

} // namespace guibench
