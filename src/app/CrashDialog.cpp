#include "app/CrashDialog.h"

#include "controls/KaCheckBox.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "uitexts/UiTexts.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int TEXT_WIDTH = 480;

wxStaticText* addLabel(wxWindow* parent, wxSizer* sizer, const wxString& text, FontName font,
                       int marginTop) {
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    if (wxFont* styled = Fonts::getFont(font))
        label->SetFont(*styled);
    label->SetForegroundColour(TEXT_CLR_ON_DARK_BG);
    label->Wrap(parent->FromDIP(TEXT_WIDTH));
    sizer->Add(label, 0, wxTOP, marginTop);
    return label;
}

} // namespace

CrashDialog::CrashDialog(wxWindow* parent, bool canReopen)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    SetBackgroundColour(DIALOG_BG_CLR);
    const int padding = FromDIP(DIALOG_PADDING_BASE.getStandard());
    auto* content = new wxBoxSizer(wxVERTICAL);
    addLabel(this, content, uiText("CRASH_INTRO"), FontName::MESSAGE,
             FromDIP(ZERO_BASE.getStandard()));
    addLabel(this, content, uiText("CRASH_MESSAGE"), FontName::TEXT,
             FromDIP(MESSAGE_DIALOG_LABEL_MARGIN_TOP.getStandard()));

    reportBox = new KaCheckBox(this, wxID_ANY, uiText("CRASH_HINT"));
    reportBox->adaptToDarkBackground();
    reportBox->setFont(FontName::TEXT);
    reportBox->setChecked(false);
    content->Add(reportBox, 0, wxEXPAND | wxTOP,
                 FromDIP(MESSAGE_DIALOG_CONTROL_MARGIN_TOP.getStandard()));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    if (canReopen) {
        dontReopenButton = new wxButton(this, wxID_CANCEL, uiText("CRASH_DONT_REOPEN"));
        buttons->Add(dontReopenButton, 0, wxRIGHT, padding);
        reopenButton = new wxButton(this, wxID_OK, uiText("CRASH_REOPEN"));
        SetEscapeId(wxID_CANCEL);
    } else {
        reopenButton = new wxButton(this, wxID_OK, uiText("OK"));
        SetEscapeId(wxID_OK);
    }
    buttons->Add(reopenButton, 0);
    reopenButton->SetDefault();
    SetAffirmativeId(wxID_OK);
    content->Add(buttons, 0, wxEXPAND | wxTOP,
                 FromDIP(MESSAGE_DIALOG_CONTROL_MARGIN_TOP.getStandard()));

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, FromDIP(DIALOG_PADDING_BIG_BASE.getStandard()));
    SetSizerAndFit(outer);
    CentreOnParent();
    reopenButton->SetFocus();
    Bind(wxEVT_CHAR_HOOK, &CrashDialog::onCharHook, this);
}

void CrashDialog::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
        // From the window the key came to: right after a focus change the toolkit may still
        // report the window focused before it.
        moveFocus(!event.ShiftDown(), dynamic_cast<const wxWindow*>(event.GetEventObject()));
        return;
    }
    event.Skip();
}

void CrashDialog::moveFocus(bool forward, const wxWindow* from) {
    std::vector<wxWindow*> order{reportBox->getFocusObject()};
    if (dontReopenButton)
        order.push_back(dontReopenButton);
    order.push_back(reopenButton);
    const wxWindow* focused = from && from != this ? from : wxWindow::FindFocus();
    const auto found = std::find(order.begin(), order.end(), focused);
    const std::size_t count = order.size();
    std::size_t next = 0;
    if (found != order.end()) {
        const std::size_t index = static_cast<std::size_t>(found - order.begin());
        next = forward ? (index + 1) % count : (index + count - 1) % count;
    }
    order[next]->SetFocus();
}

bool CrashDialog::isReportDeclined() const {
    return reportBox->isChecked();
}
