#include "dialogs/DialogOpenings.h"

#include "dialogs/KaDialogBase.h"
#include "platform/tooltips.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <iterator>
#include <vector>

namespace {

class ModalLoops : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        DialogOpenings::beforeOpening(dialog, true);
        DialogOpenings::holdToolTips(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { DialogOpenings::releaseToolTips(dialog); }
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

/// An opening that waits for its end, and the tooltips it took from the windows outside it.
struct Hold {
    wxWeakRef<wxWindow> opening;
    std::vector<std::pair<wxWeakRef<wxWindow>, wxString>> taken;
};

/// The holds of the waiting openings open now, the innermost last.
std::vector<Hold>& openHolds() {
    static std::vector<Hold> open;
    return open;
}

/// Whether the innermost waiting opening open now is one the window is not part of.
bool heldOutside(const wxWindow* window) {
    for (auto it = openHolds().rbegin(); it != openHolds().rend(); ++it)
        if (const wxWindow* opening = it->opening.get())
            return !holds(opening, window);
    return false;
}

void onEnterAgain(wxMouseEvent& event) {
    event.Skip();
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    // Closing a file chooser sends an enter to the window under the pointer, also when the
    // chooser's caller opens its dialog at once: the tooltip comes back after that dialog.
    if (heldOutside(window))
        return;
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

/// Takes the tooltips of the window and of the windows inside it, except those of the top-level
/// windows inside it (each is walked on its own).
void takeToolTipsOf(wxWindow* window, Hold& hold) {
    if (window->GetToolTip()) {
        hold.taken.emplace_back(window, window->GetToolTipText());
        window->UnsetToolTip();
    }
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            takeToolTipsOf(child, hold);
}

void giveBack(Hold& hold) {
    for (auto& [window, text] : hold.taken)
        if (window && !window->GetToolTip())
            window->SetToolTip(text);
    hold.taken.clear();
}

/// An opening destroyed while it ran (its end is told with the window gone) holds nothing any
/// more.
void dropHoldsOfDestroyedOpenings(std::vector<Hold>& open) {
    for (auto it = open.begin(); it != open.end();)
        if (!it->opening) {
            giveBack(*it);
            it = open.erase(it);
        } else {
            ++it;
        }
}

} // namespace

namespace DialogOpenings {

void holdToolTips(wxWindow* opening) {
    auto& open = openHolds();
    dropHoldsOfDestroyedOpenings(open);
    Hold hold;
    hold.opening = opening;
    for (wxWindow* window : wxTopLevelWindows)
        if (!opening || !holds(opening, window))
            takeToolTipsOf(window, hold);
    open.push_back(std::move(hold));
}

void releaseToolTips(wxWindow* opening) {
    auto& open = openHolds();
    dropHoldsOfDestroyedOpenings(open);
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (it->opening.get() == opening) {
            giveBack(*it);
            open.erase(std::next(it).base());
            return;
        }
}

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
