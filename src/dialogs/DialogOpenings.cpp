#include "dialogs/DialogOpenings.h"

#include "dialogs/KaDialogBase.h"
#include "platform/tooltips.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/tooltip.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <vector>

namespace {

class ModalLoops : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        DialogOpenings::beforeOpening(dialog, true);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

bool holds(const wxWindow* outer, const wxWindow* window) {
    for (const wxWindow* w = window; w; w = w->GetParent())
        if (w == outer)
            return true;
    return false;
}

/// The tooltips taken from the windows under the pointer, until the pointer enters them again.
std::vector<std::pair<wxWeakRef<wxWindow>, wxString>>& takenToolTips() {
    static std::vector<std::pair<wxWeakRef<wxWindow>, wxString>> taken;
    return taken;
}

void onEnterAgain(wxMouseEvent& event) {
    event.Skip();
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto& taken = takenToolTips();
    for (auto it = taken.begin(); it != taken.end();)
        if (!it->first) {
            it = taken.erase(it);
        } else if (it->first.get() == window) {
            if (!window->GetToolTip())
                window->SetToolTip(it->second);
            window->Unbind(wxEVT_ENTER_WINDOW, &onEnterAgain);
            it = taken.erase(it);
        } else {
            ++it;
        }
}

/// The toolkit shows the tooltip of the window under the pointer a moment after the pointer came
/// to rest there, also while a dialog that opened meanwhile is in front: the window gives its
/// tooltip up until the pointer enters it again. (A painted canvas sets its tooltip anew on
/// every move anyway.)
void takeToolTipUnderPointer(wxWindow* opening) {
    wxPoint at;
    wxWindow* under = wxFindWindowAtPointer(at);
    if (!under || !under->GetToolTip() || (opening && holds(opening, under)))
        return;
    for (const auto& [window, text] : takenToolTips())
        if (window.get() == under)
            return;
    takenToolTips().emplace_back(under, under->GetToolTipText());
    under->UnsetToolTip();
    under->Bind(wxEVT_ENTER_WINDOW, &onEnterAgain);
}

} // namespace

namespace DialogOpenings {

void watchModalLoops() {
    // Never destroyed: the toolkit's list of hooks may outlive the static objects.
    static ModalLoops* loops = [] {
        auto* hook = new ModalLoops;
        hook->Register();
        return hook;
    }();
    (void)loops;
}

void beforeOpening(wxWindow* opening, bool elsewhere) {
    takeToolTipUnderPointer(opening);
    platform::hideToolTips();
    if (!elsewhere)
        return;
    std::vector<wxWeakRef<wxWindow>> popups;
    for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs()) {
        wxWindow* window = dialog->getDialogWindow();
        if (window && window != opening && window->IsShown() && window->HasFlag(wxSTAY_ON_TOP) &&
            dialog->isAutoCloseOnClick() && !dialog->isModal() && !dialog->isPseudoModal() &&
            !holds(window, opening))
            popups.emplace_back(window);
    }
    // Closing runs the popups' hooks, which may close or destroy others: each is looked up again.
    for (const wxWeakRef<wxWindow>& popup : popups) {
        if (!popup || !popup->IsShown())
            continue;
        for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs())
            if (dialog->getDialogWindow() == popup.get()) {
                dialog->autoClose();
                break;
            }
    }
}

} // namespace DialogOpenings
