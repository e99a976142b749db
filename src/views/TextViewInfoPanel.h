#pragma once

#include "gui/PPISupport.h"

#include <wx/colour.h>
#include <wx/panel.h>

class KaExtendedLabel;
class wxMouseEvent;
class wxPaintEvent;
class wxSizer;

/// One card of the text view's information pages: a rounded panel in the card colour with a
/// title (two lines), a body (three lines) and a hint at the bottom, preceded by a plus icon on
/// every card but the switch-to-transcription one. A click anywhere on it posts a button event
/// with the card's button id (not its window id) and the card as event object; the event
/// arrives on a later turn of the event loop and travels up to the text view. The corners
/// outside the rounded rectangle show the parent's colour. GUI thread only.
class TextViewInfoPanel : public wxPanel, public PPISupport {
public:
    /// The card without a plus icon.
    static constexpr int SWITCH_TO_TRANSCRIPTION_ID = 373;
    static constexpr double CORNER_RADIUS = 8.0;

    /// The texts are already translated.
    TextViewInfoPanel(wxWindow* parent, int buttonId, const wxString& title, const wxString& body,
                      const wxString& hint, const wxColour& colour);
    ~TextViewInfoPanel() override;

    int getButtonId() const { return buttonId; }
    const wxColour& getCardColour() const { return colour; }
    KaExtendedLabel* getTitleLabel() const { return titleLabel; }
    KaExtendedLabel* getBodyLabel() const { return bodyLabel; }
    KaExtendedLabel* getHintLabel() const { return hintLabel; }
    /// The plus icon; null on the switch-to-transcription card.
    wxWindow* getPlusIcon() const { return plusIcon; }
    wxWindow* getHintSlot() const { return hintSlot; }

private:
    wxSizer* createLabelRow(KaExtendedLabel* label);
    wxWindow* createHintSlot(const wxString& hint);
    void bindClickRecursively(wxWindow* window);
    void onClick(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);

    int buttonId;
    wxColour colour;
    KaExtendedLabel* titleLabel = nullptr;
    KaExtendedLabel* bodyLabel = nullptr;
    KaExtendedLabel* hintLabel = nullptr;
    wxWindow* hintSlot = nullptr;
    wxWindow* plusIcon = nullptr;
};
