/*
 * Runs one client operation on a worker while a modal dialog waits for it, and turns the way the
 * wait ended into a bool. `run` creates the dialog, starts the task and enters the modal loop; the
 * task's end callback closes the dialog again. The Cancel button, Escape and a close request that
 * can be vetoed all lead to `cancelTask`, which asks the task to stop and leaves the closing to
 * that callback. A forced close leaves the loop while the task may still be running.
 */
#include "dialogs/account/RynWaitDlg.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/account/AccountDialogSupport.h"
#include "gui/GuiSizes.h"
#include "gui/Styles.h"
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace {

const BaseSize<int> WAIT_DIALOG_WIDTH = BaseSize<int>(460).xsmall(380);

// `run` saves and restores this around its modal loop, so with nested waits it names the innermost
// one and is null again after the outermost.
RynWaitDlg* openWait = nullptr;

} // namespace

bool RynWaitDlg::run(wxTopLevelWindow* parent, RynClient& client, const wxString& text,
                     std::function<void(RynTask&)> body) {
    RynWaitDlg* dialog = create(parent, text);
    // The end callback can arrive after the dialog is gone; the weak reference then gives null and
    // nothing is closed.
    wxWeakRef<wxWindow> window(dialog);
    dialog->task = client.startTask(
        "RynClient::task", std::move(body),
        [window] {
            auto* shown = dynamic_cast<RynWaitDlg*>(window.get());
            if (shown != nullptr && !shown->IsBeingDeleted())
                shown->close(ENDED_CODE);
        },
        true);
    // A reference of its own, because the task is still asked for its state after the dialog has
    // been given up to `Destroy`.
    const std::shared_ptr<RynTask> task = dialog->task;
    if (!task) {
        dialog->Destroy();
        return false;
    }
    RynWaitDlg* outer = openWait;
    openWait = dialog;
    dialog->open();
    openWait = outer;
    dialog->Destroy();
    // The task's state decides here, not the close code.
    if (!task->isFinished()) {
        // Closed from outside: the task stops behind the wait and its events go with it.
        task->cancel();
        return false;
    }
    task->release();
    // A task that was cancelled and then reached its end is released as well, but counts as a
    // failed wait.
    return !task->isCancelled();
}

bool RynWaitDlg::perform(wxTopLevelWindow* parent, RynClient& client,
                         std::function<void(RynClient&)> operation) {
    RynClient* service = &client;
    return run(parent, client, busyText(),
               [service, operation = std::move(operation)](RynTask&) { operation(*service); });
}

RynWaitDlg* RynWaitDlg::create(wxTopLevelWindow* parent, const wxString& text) {
    auto* dialog = new RynWaitDlg(parent);
    dialog->createComponents(text);
    dialog->layoutComponents();
    return dialog;
}

wxString RynWaitDlg::busyText() {
    return uiText("RYN_SERVICE_BUSY");
}

RynWaitDlg* RynWaitDlg::getOpenWait() {
    return openWait;
}

RynWaitDlg::RynWaitDlg(wxTopLevelWindow* parent)
    : wxDialog(parent, wxID_ANY, uiText("RYN_ACCOUNT"), wxDefaultPosition, wxDefaultSize,
               accountdlg::dialogStyle(), "dialog"),
      KaDialogBase(this) {
    accountdlg::applyDialogSettings(*this);
}

RynWaitDlg::~RynWaitDlg() {
    connections.clear();
}

void RynWaitDlg::createComponents(const wxString& text) {
    textLabel = createCaptionLabel(text);
    cancelButton = createButton(wxID_ANY, uiText("CANCEL"), Theme::SERVICE_ACTION);
    connections += cancelButton->connectKaButtonAction(KaButtonAction::PRESSED,
                                                       &RynWaitDlg::onCancelButton, this);
}

void RynWaitDlg::layoutComponents() {
    getStyles()->setScaledWidth(WAIT_DIALOG_WIDTH);
    auto* column = new wxBoxSizer(wxVERTICAL);
    addScalableBorderItem(column->Add(textLabel, 0, wxEXPAND | wxBOTTOM), ITEM_HEIGHT_BASE);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(cancelButton, 1, wxEXPAND, 0);
    column->Add(buttonRow, 0, wxEXPAND, 0);
    getContentPanel()->SetSizer(column);
    setPadding(ITEM_HEIGHT_BASE);
    setFocusWindowAfterShow(cancelButton);
    updatePPI();
    relayout();
}

void RynWaitDlg::cancelTask() {
    // A second request changes nothing, and neither does one on a dialog from `create`, which has
    // no task.
    if (cancelling || !task)
        return;
    cancelling = true;
    textLabel->setLabel(uiText("RYN_LOGIN_CANCELLING"));
    cancelButton->Enable(false);
    if (IsShown())
        relayout();
    task->cancel();
}

SlotResult RynWaitDlg::onCancelButton(KaButtonActionSlotData) {
    cancelTask();
    return SlotResult::NEXT_SLOT;
}

void RynWaitDlg::beforeCancel() {
    // A close from outside (the program's end): the task stops, the wait does not wait for it.
    if (task && !task->isFinished())
        cancelTask();
}

void RynWaitDlg::onCharHook(wxKeyEvent& event) {
    // Escape is not passed on, so the base class cannot close the dialog while the task is still
    // stopping.
    if (event.GetKeyCode() == WXK_ESCAPE) {
        cancelTask();
        return;
    }
    KaDialogBase::onCharHook(event);
}

void RynWaitDlg::onClose(wxCloseEvent& event) {
    // The veto keeps the window until the task's end callback closes it with `ENDED_CODE`.
    if (event.CanVeto()) {
        event.Veto();
        cancelTask();
        return;
    }
    KaDialogBase::onClose(event);
}
