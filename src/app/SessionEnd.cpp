/*
 * Keeps a list of the toolkit's modal dialogs through a hook that runs as each opens and closes,
 * and walks it backwards at the session's end to cancel those still modal.
 */
#include "app/SessionEnd.h"

#include "dialogs/KaDialogBase.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include <algorithm>
#include <vector>

namespace {

/// The toolkit's modal dialogs now showing, the innermost last.
class ModalDialogs : public wxModalDialogHook {
public:
    static ModalDialogs& instance() {
        // Never destroyed: the toolkit's hook list may outlive the static objects' order.
        static ModalDialogs* dialogs = new ModalDialogs;
        return *dialogs;
    }
    void watch() {
        if (!registered) {
            Register();
            registered = true;
        }
    }
    std::vector<wxWeakRef<wxDialog>> showing;

protected:
    int Enter(wxDialog* dialog) override {
        showing.emplace_back(dialog);
        // wxID_NONE lets the dialog show as usual; another value would become ShowModal's result
        // without the dialog appearing.
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        // References whose dialog has been destroyed go in the same pass.
        std::erase_if(showing, [dialog](const wxWeakRef<wxDialog>& ref) {
            return !ref || ref.get() == dialog;
        });
    }

private:
    bool registered = false;
};

} // namespace

void SessionEnd::watchModalDialogs() {
    ModalDialogs::instance().watch();
}

void SessionEnd::endOpenDialogs() {
    KaDialogBase::cancelAllDialogs(true);
    // A copy, so that a dialog opening or closing during the loop cannot invalidate its iterators.
    const std::vector<wxWeakRef<wxDialog>> showing = ModalDialogs::instance().showing;
    for (auto it = showing.rbegin(); it != showing.rend(); ++it)
        if (wxDialog* dialog = it->get(); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
}
