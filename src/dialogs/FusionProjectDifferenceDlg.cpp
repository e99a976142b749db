/*
 * Shows up to two tables, texts and AI dialogs, with a name and a note in each row, above OK and
 * Cancel. The constructor builds each table that has entries and appends its labels to lists that
 * both tables share, texts first. Layout relies on that order: it picks a table's rows out of the
 * shared lists by index. Each layout fixes the column widths, derives the row heights from the
 * wrapped notes, sizes the scroll panels and then lets the base box lay itself out, a second time
 * if the notes changed height.
 */
#include "dialogs/FusionProjectDifferenceDlg.h"

#include "controls/KaLabel.h"
#include "data/AIDialog.h"
#include "data/Text.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/KaScrollPanel.h"
#include "gui/ScrollPanelWindow.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

const BaseSize<int> ROW_GAP(2);
const BaseSize<int> COLUMN_GAP(5);

} // namespace

FusionProjectDifferenceDlg::FusionProjectDifferenceDlg(wxTopLevelWindow* parent,
                                                       const TextDifferences& texts,
                                                       const DialogDifferences& dialogs)
    : MessageDlg(parent, wxString(), NONE), textDifferences(texts), dialogDifferences(dialogs) {
    // The sizes are held as pointers and read anew in each layout, so a layout must not cache
    // their values.
    rowGap = addScalableSize(ROW_GAP);
    nameMaxWidth = addScalableSize(BaseSize<int>(NAME_MAX_WIDTH));
    noteMaxWidth = addScalableSize(BaseSize<int>(NOTE_MAX_WIDTH));
    setMinSize(BaseSize<wxSize>(wxSize(400, -1)));
    addOkButton();
    addCancelButton();
    setFocusButtonAfterShow(ID_OK);
    addLabel(uiText("FUSION_PROJECT_DIFFERENCE_HEADLINE"), FontName::MESSAGE, ZERO_BASE, false);
    addLabel(uiText("FUSION_PROJECT_DIFFERENCE_DLG"), MESSAGE_DIALOG_LABEL_MARGIN_TOP, false);
    // The text table must be built before the dialog table, because `relayout` takes the dialog
    // rows to start right after the last text row.
    if (!textDifferences.empty())
        textTable = addTable(textDifferences, uiText("TEXT"), uiText("FUSION_PROJECT_DIFFERENCES"));
    if (!dialogDifferences.empty())
        dialogTable =
            addTable(dialogDifferences, uiText("AI_DIALOG"), uiText("FUSION_PROJECT_DIFFERENCES"));
}

FusionProjectDifferenceDlg::~FusionProjectDifferenceDlg() {
    // The labels go with the window tree.
    nameLabels.clear();
    noteLabels.clear();
    nameHeads.clear();
}

// The header is a panel of its own outside the scroll panel, so the column heads stay in place
// while the rows scroll. One name label and one note label are appended per entry, which keeps the
// two lists parallel.
template <typename T>
KaScrollPanel* FusionProjectDifferenceDlg::addTable(
    const std::vector<std::pair<std::shared_ptr<T>, wxString>>& list, const wxString& nameTitle,
    const wxString& differenceTitle) {
    wxPanel* controls = getControlPanel();
    auto* header =
        new wxPanel(controls, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    header->SetBackgroundColour(DIALOG_BG_CLR);
    auto* nameHead = new KaLabel(header, nameTitle);
    nameHead->SetForegroundColour(TEXT_CLR_ON_DARK_BG);
    nameHeads.push_back(nameHead);
    auto* differenceHead = new KaLabel(header, differenceTitle);
    differenceHead->SetForegroundColour(TEXT_CLR_ON_DARK_BG);
    auto* headRow = new wxBoxSizer(wxHORIZONTAL);
    headRow->Add(nameHead, 2, wxEXPAND);
    addScalableSpacer(headRow, COLUMN_GAP);
    headRow->Add(differenceHead, 1, wxEXPAND);
    // Leaves the width of the table's scroll bar free, so the heads share out the same width as
    // the rows below.
    addScalableSpacer(headRow, FILTER_SCROLLBAR_WIDTH);
    auto* headSizer = new wxBoxSizer(wxVERTICAL);
    headSizer->Add(headRow, 0, wxEXPAND);
    header->SetSizer(headSizer);
    addControl(header, MESSAGE_DIALOG_CONTROL_MARGIN_TOP, wxSizerFlags(0).Expand());

    auto* table = new KaScrollPanel(controls, wxID_ANY, 319, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL, "panel");
    table->setScrollBarWidth(FILTER_SCROLLBAR_WIDTH, FILTER_SCROLLBAR_PICKER_WIDTH);
    table->SetBackgroundColour(DIALOG_BG_CLR);
    ScrollPanelWindow* content = table->getContentPanel();
    auto* rows = new wxBoxSizer(wxVERTICAL);
    bool first = true;
    for (const auto& [item, note] : list) {
        // A null item still gets a row with an empty name; skipping it would shift the indices
        // that `rowHeightsOf` counts by.
        const wxString name = item ? Converter::kastr2wxstr(item->getName()) : wxString();
        auto* nameLabel = new KaLabel(content, wxString(), true);
        nameLabel->setFont(FontName::DIALOG_TEXT);
        nameLabel->setUserText(name);
        // The label may show the name cut, so the tooltip carries it in full.
        nameLabel->SetToolTip(name);
        nameLabel->SetForegroundColour(TEXT_CLR_ON_DARK_BG);
        nameLabels.push_back(nameLabel);
        auto* noteLabel = new KaLabel(content, note);
        noteLabel->setFont(FontName::DIALOG_TEXT);
        noteLabel->SetForegroundColour(TEXT_CLR_ON_DARK_BG);
        noteLabels.push_back(noteLabel);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(nameLabel, 2);
        addScalableSpacer(row, COLUMN_GAP);
        row->Add(noteLabel, 1);
        // Gaps stand only between rows, as `updateScrollPanelSize` counts them.
        if (!first)
            addScalableSpacer(rows, ROW_GAP);
        first = false;
        rows->Add(row, 0, wxEXPAND);
    }
    content->SetSizer(rows);
    table->SetBackgroundColour(DIALOG_BG_CLR);
    addControl(table, MESSAGE_DIALOG_CONTROL_MARGIN_TOP, wxSizerFlags(0).Expand());
    return table;
}

void FusionProjectDifferenceDlg::relayout() {
    for (KaLabel* label : nameLabels) {
        // Measuring a label is the dear part of a layout: only a new width measures again.
        if (label->GetMaxSize().x == *nameMaxWidth && label->GetMinSize().x == *nameMaxWidth)
            continue;
        label->setMaxWidth(*nameMaxWidth);
        // A cut name takes exactly the width, a short one too: the columns line up.
        label->SetMinSize(label->GetMaxSize());
    }
    // The heads of the name column as wide as the names, so the notes' head stands over them.
    for (KaLabel* head : nameHeads) {
        head->SetMinSize(wxSize(*nameMaxWidth, -1));
        head->SetMaxSize(wxSize(*nameMaxWidth, -1));
    }
    // The notes' column as wide as the widest note, up to its limit: a short note never breaks
    // before its number.
    int noteWidth = 0;
    // The first pass wraps at the limit only to measure, the second wraps all notes to the common
    // width. With a limit of 200 and notes 80 and 120 wide, both end up at 120.
    for (KaLabel* note : noteLabels) {
        note->rewrap(*noteMaxWidth);
        noteWidth = std::max(noteWidth, note->GetMinSize().x);
    }
    for (KaLabel* note : noteLabels)
        note->rewrap(noteWidth);
    // One unwrapped name serves as the unit for the visible height, as all name labels use the
    // same font.
    const int lineHeight = nameLabels.empty() ? 0 : nameLabels.front()->GetBestSize().y;
    const auto sizeTables = [&] {
        if (textTable)
            updateScrollPanelSize(textTable, rowHeightsOf(0, textDifferences.size()), lineHeight);
        if (dialogTable)
            updateScrollPanelSize(dialogTable,
                                  rowHeightsOf(textDifferences.size(), dialogDifferences.size()),
                                  lineHeight);
    };
    // The panels need their heights before the base layout, which sizes the box around them.
    sizeTables();
    MessageDlg::relayout();
    // The box may have given the notes more room than they asked for (a wide text above): a
    // long note takes it, and the rows are as high as the notes then are.
    bool changed = false;
    for (KaLabel* note : noteLabels) {
        const int given = note->GetSize().x;
        // A note that got no extra room keeps its wrapping from above.
        if (given <= noteWidth)
            continue;
        const int before = note->GetMinSize().y;
        note->rewrap(given);
        changed = changed || note->GetMinSize().y != before;
    }
    // Wider notes can only matter to the box if a height changed; otherwise the first layout
    // stands. There is no third pass.
    if (changed) {
        sizeTables();
        MessageDlg::relayout();
    }
}

// Heights of `count` rows from index `first` of the shared lists, each the taller of name and
// note. With 2 texts and 3 dialogs, the dialog table asks for first 2, count 3 and gets rows 2 to
// 4.
std::vector<int> FusionProjectDifferenceDlg::rowHeightsOf(std::size_t first,
                                                          std::size_t count) const {
    std::vector<int> heights;
    for (std::size_t i = first; i < first + count && i < nameLabels.size(); ++i) {
        int height = nameLabels[i]->GetBestSize().y;
        if (i < noteLabels.size())
            height = std::max(height, noteLabels[i]->GetMinSize().y);
        heights.push_back(height);
    }
    return heights;
}

void FusionProjectDifferenceDlg::updateScrollPanelSize(KaScrollPanel* panel,
                                                       const std::vector<int>& rowHeights,
                                                       int lineHeight) {
    int height = 0;
    for (std::size_t i = 0; i < rowHeights.size(); ++i)
        height += rowHeights[i] + (i == 0 ? 0 : *rowGap);
    // The cap counts single lines, not rows, so fewer rows are visible when notes wrap. Rows of
    // 20, 40 and 20 with a gap of 2 need 84; a lower cap makes the panel scroll.
    height = std::min(height, MAX_VISIBLE_ROWS * lineHeight);
    panel->SetMinSize(wxSize(-1, height));
    panel->SetMaxSize(wxSize(-1, height));
    // The limits above take effect only at the next layout, so the new height is also applied at
    // once, with position and width kept.
    const wxRect rect = panel->GetRect();
    panel->SetSize(rect.x, rect.y, rect.width, height);
}
