/*
 * Stacks explanatory texts in one column on a canvas inside a popup. The constructor builds the
 * canvas, the column and one Styles object for each kind of text, and the add methods append
 * painted items that share those styles. Sizes are worked out in beforeOpen, so entries have to be
 * added before the popup opens to count in its height.
 */
#include "editdialogs/AutomaticFunctionsInfos.h"

#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/Styles.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedLabel.h"
#include "pgf/PaintedSpacer.h"

#include <wx/panel.h>
#include <wx/sizer.h>

#include <memory>

namespace {

const BaseSize<int> LAYOUT_WIDTH_BASE(300);
const BaseSize<int> MAX_ITEMS_BASE(20);
const BaseSize<int> INFO_SPACER_BASE(9);
const wchar_t BULLET_MARK[] = L"\u2022";

} // namespace

AutomaticFunctionsInfos::AutomaticFunctionsInfos(wxTopLevelWindow* parent) : KaPopupWindow(parent) {
    setBackgroundColour(DIALOG_BG_CLR);
    // The panel explains while the user works on: Escape or a press elsewhere closes it.
    setCloseOnEscapeAndPressAnywhere(true);
    hasContent = false;
    wxWindow* content = getContentPanel();
    canvas = new KaOptionCanvas(content, wxID_ANY, wxTAB_TRAVERSAL, wxEmptyString, true);
    canvas->setScalableMaxItems(MAX_ITEMS_BASE);
    canvas->SetBackgroundColour(content->GetBackgroundColour());
    canvas->setAutoLayout(false);
    canvas->setVirtualToClientWidth(true);
    column = PaintedBoxSizer::create(10, wxVERTICAL);
    column->setSizerId(CONTENT_SIZER_ID);
    column->setDisposable(false);
    column->getStyles()->setProportion(1);
    canvas->setSizer(column);
    // Kept as a pointer, so beforeOpen reads the width as it stands at opening and not a value
    // fixed here.
    layoutWidth = addScalableSize(LAYOUT_WIDTH_BASE);
    titleStyles = makeStyles(true, 0, 0, 0);
    // Replaces the CAPTION font that makeStyles gives to all the styles; the title alone differs.
    titleStyles->setFont(FontName::TEXT);
    textStyles = makeStyles(true, 9, 9, 0);
    bulletMarkStyles = makeStyles(false, 0, 0, 6);
    bulletTextStyles = makeStyles(true, 0, 3, 0);
    paragraphStyles = makeStyles(true, 10, 0, 0);
    setPadding(DIALOG_PADDING_BASE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas, 1, wxEXPAND);
    content->SetSizer(sizer);
    canvas->updatePPI();
    updatePPI();
}

// The popup takes ownership of the new styles through addStyles, and the returned pointer is only
// a view that many labels can share. The margins are unscaled.
Styles* AutomaticFunctionsInfos::makeStyles(bool expand, int top, int bottom, int right) {
    Styles* styles = addStyles(std::make_unique<Styles>());
    styles->setContentAlignment(0)
        .setExpand(expand)
        .setFont(FontName::CAPTION)
        .setForegroundColor(TEXT_CLR_ON_DARK_BG)
        .setBackgroundColor(DIALOG_BG_CLR);
    // A margin of 0 is not set at all, which leaves the default of Styles in place.
    if (top)
        styles->setScaledMarginTop(BaseSize<int>(top));
    if (bottom)
        styles->setScaledMarginBottom(BaseSize<int>(bottom));
    if (right)
        styles->setScaledMarginRight(BaseSize<int>(right));
    return styles;
}

void AutomaticFunctionsInfos::addInfo(const wxString& title, const wxString& text) {
    // The spacer comes on top of the previous entry's own bottom margin: after an info text that
    // is 9 plus the 9 of its styles, after a paragraph just the 9.
    if (hasContent)
        column->addPainted(PaintedSpacer::create(INFO_SPACER_BASE));
    column->addPainted(new PaintedLabel(titleStyles, title, wxString()));
    column->addPainted(new PaintedLabel(textStyles, text, wxString()));
    hasContent = true;
}

void AutomaticFunctionsInfos::addParagraph(const wxString& text) {
    auto* label = new PaintedLabel(paragraphStyles, text, wxString());
    label->setAccentColour(AI_WORD_CLR);
    column->addPainted(label);
    hasContent = true;
}

void AutomaticFunctionsInfos::addBullet(const wxString& text) {
    PaintedBoxSizer* row = PaintedBoxSizer::create(2, wxHORIZONTAL);
    row->setSizerId(BULLET_SIZER_ID);
    // The mark does not expand and brings the gap of 6 to its right; the text beside it has
    // expanding styles.
    row->addPainted(new PaintedLabel(bulletMarkStyles, BULLET_MARK, wxString()));
    auto* label = new PaintedLabel(bulletTextStyles, text, wxString());
    label->setAccentColour(AI_WORD_CLR);
    row->addPainted(label);
    column->addSizer(row);
    hasContent = true;
}

void AutomaticFunctionsInfos::beforeOpen() {
    // The order matters: the scale is brought up to date first, the column is laid out at the
    // scaled width, the panel then arranges the canvas, and only after that does the best size
    // reflect the content.
    canvas->updatePPI();
    canvas->reLayout(*layoutWidth);
    getContentPanel()->Layout();
    const wxSize best = GetBestSize();
    // The value -1 keeps the current position, so only the size changes.
    SetSize(-1, -1, best.x, best.y);
}
