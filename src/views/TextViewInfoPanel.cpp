/*
 * Builds a clickable card from nested sizers and turns a left-button release on any of its windows
 * into a posted button event. The constructor stacks a title row, a body row, a stretch spacer and
 * the hint slot, then binds the click handler to the finished window tree and updates the sizes.
 * The child windows fill themselves with the card colour, while the paint handler draws the
 * rounded shape behind them.
 */
#include "views/TextViewInfoPanel.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

namespace {

const BaseSize<int> CARD_SIDE_PADDING = BaseSize<int>(18).xsmall(16);
const BaseSize<int> TITLE_BODY_GAP = BaseSize<int>(10).xsmall(8);
const BaseSize<int> CARD_BOTTOM_PADDING = BaseSize<int>(18).xsmall(14);
const BaseSize<int> PLUS_HINT_GAP = BaseSize<int>(6).xsmall(5);
const BaseSize<int> HINT_SLOT_HEIGHT = BaseSize<int>(22).xsmall(20);
// A plain pixel count handed to AddSpacer, unlike the paddings above, which go through
// addScalableSpacer.
constexpr int CARD_TOP_PADDING = 22;

/// A label of the card: its colours and its reserved and largest number of lines.
KaExtendedLabel* makeCardLabel(wxWindow* parent, const wxString& text, FontName font,
                               const wxColour& textColour, const wxColour& background, int minLines,
                               int maxLines) {
    auto* label = new KaExtendedLabel(parent, text);
    label->setFont(font);
    label->setTextColor(textColour);
    label->SetBackgroundColour(background);
    // The label covers part of the painted card, so both its window background and its style get
    // the card colour.
    label->getStyles()->setBackgroundColor(background);
    label->setExpandedBySizer(true);
    // A maximum of 0 leaves both settings untouched: the hint passes 1 and 0, so it reserves one
    // line and gets no limit here, while the body's 3 and 3 turns on multiline.
    if (maxLines > 1)
        label->setMultiline(true);
    if (maxLines > 0)
        label->setMaxLines(maxLines);
    label->setMinLines(minLines);
    return label;
}

} // namespace

TextViewInfoPanel::TextViewInfoPanel(wxWindow* parent, int buttonId, const wxString& title,
                                     const wxString& body, const wxString& hint,
                                     const wxColour& colour)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()), buttonId(buttonId),
      colour(colour) {
    // wxAutoBufferedPaintDC requires this style. It also stops the system from erasing the
    // background, so onPaint has to fill the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(colour);
    SetCursor(wxCursor(wxCURSOR_HAND));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(CARD_TOP_PADDING);
    // Equal minimum and maximum keep the height steady: a one-line title still reserves two lines,
    // so the body starts at the same offset on every card.
    titleLabel = makeCardLabel(this, title, FontName::LABEL, LABEL_CLR, colour, 2, 2);
    bodyLabel = makeCardLabel(this, body, FontName::ENTITY, TEXT_VIEW_INFO_SECONDARY_TEXT_CLR,
                              colour, 3, 3);
    sizer->Add(createLabelRow(titleLabel), 0, wxEXPAND);
    addScalableSpacer(sizer, TITLE_BODY_GAP);
    sizer->Add(createLabelRow(bodyLabel), 0, wxEXPAND);
    // Takes up the spare height, which keeps the hint at the bottom of a tall card.
    sizer->AddStretchSpacer(1);
    sizer->Add(createHintSlot(hint), 0, wxEXPAND);
    addScalableSpacer(sizer, CARD_BOTTOM_PADDING);
    SetSizer(sizer);

    Bind(wxEVT_PAINT, &TextViewInfoPanel::onPaint, this);
    Bind(wxEVT_LEFT_UP, &TextViewInfoPanel::onClick, this);
    SetCursor(wxCursor(wxCURSOR_HAND));
    // Mouse events don't propagate to parent windows, so each descendant needs its own binding.
    // This must follow the creation of the children; one added later would not react to clicks.
    for (wxWindow* child : GetChildren())
        bindClickRecursively(child);
    updatePPI();
}

TextViewInfoPanel::~TextViewInfoPanel() = default;

wxSizer* TextViewInfoPanel::createLabelRow(KaExtendedLabel* label) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, CARD_SIDE_PADDING);
    row->Add(label, 1, wxEXPAND);
    addScalableSpacer(row, CARD_SIDE_PADDING);
    return row;
}

wxWindow* TextViewInfoPanel::createHintSlot(const wxString& hint) {
    auto* slot = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    slot->SetBackgroundColour(colour);
    hintSlot = slot;
    hintLabel =
        makeCardLabel(slot, hint, FontName::ENTITY, TEXT_VIEW_INFO_HINT_TEXT_CLR, colour, 1, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    addScalableSpacer(row, CARD_SIDE_PADDING);
    // Without the icon, the hint text starts right after the side padding.
    if (buttonId != SWITCH_TO_TRANSCRIPTION_ID) {
        KaButton* plus = KaButton::createImageButton(slot, wxID_ANY, ImageResources::PLUS_DARK,
                                                     MANAGER_PLUS_BUTTON_SIZE_BASE);
        plus->getStyles()->setBackgroundColor(colour);
        plus->SetBackgroundColour(colour);
        plusIcon = plus;
        row->Add(plus, 0, wxALIGN_CENTER_VERTICAL);
        addScalableSpacer(row, PLUS_HINT_GAP);
    }
    row->Add(hintLabel, 1, wxALIGN_CENTER_VERTICAL);
    addScalableSpacer(row, CARD_SIDE_PADDING);
    slot->SetSizer(row);
    // The fixed slot height, 22 or 20 at the xsmall size, is the same with and without the icon,
    // so hints line up across cards.
    addScalablePanel(slot, toWxBaseSize(DEFAULT_INT_BASE_SIZE, HINT_SLOT_HEIGHT));
    return slot;
}

void TextViewInfoPanel::bindClickRecursively(wxWindow* window) {
    // The card is the handler object at any depth, so onClick posts the card's own id whichever
    // window was hit.
    window->Bind(wxEVT_LEFT_UP, &TextViewInfoPanel::onClick, this);
    window->SetCursor(wxCursor(wxCURSOR_HAND));
    for (wxWindow* child : window->GetChildren())
        bindClickRecursively(child);
}

void TextViewInfoPanel::onClick(wxMouseEvent& event) {
    event.Skip();
    wxCommandEvent click(wxEVT_BUTTON, buttonId);
    click.SetEventObject(this);
    // Queues a copy, so the local event may go out of scope, and the button handler runs only
    // after this mouse event is finished.
    AddPendingEvent(click);
}

void TextViewInfoPanel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxColour pageColour =
        GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
    dc.SetBackground(wxBrush(pageColour));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRoundedRectangle(wxPoint(0, 0), GetClientSize(), CORNER_RADIUS);
}
