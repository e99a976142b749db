#include "dialogs/KaDialogBase.h"

#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaInvisibleSplitter.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/DialogOpenings.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/KaIconBundle.h"
#include "gui/MainWindowLocks.h"
#include "gui/ScrollBar.h"
#include "platform/popup_grab.h"
#include "utils/MainLoopGate.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

const wxColour KaDialogBase::DIALOG_BG_CLR(94, 94, 94);
const wxColour KaDialogBase::DIALOG_BORDER_CLR(207, 205, 210);

int KaDialogBase::nextDialogId = 0;

namespace {

/// The mouse button events the click-outside rule watches (the toolkit's event types are
/// made at its start, so the list is made on first use).
const std::array<wxEventType, 9>& buttonEvents() {
    static const std::array<wxEventType, 9> events = {
        wxEVT_LEFT_DOWN,   wxEVT_LEFT_DCLICK,   wxEVT_LEFT_UP,
        wxEVT_RIGHT_DOWN,  wxEVT_RIGHT_DCLICK,  wxEVT_RIGHT_UP,
        wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_DCLICK, wxEVT_MIDDLE_UP};
    return events;
}

/// The main window's lock list when the application installed one.
MainWindowLocks* mainWindowLocks() {
    return dynamic_cast<MainWindowLocks*>(&MainWindowLock::get());
}

/// Keeps the windows that hold a modal dialog from being deleted inside the dialog's loop: a
/// top-level ancestor scheduled for destruction there (its Destroy called from a handler the loop
/// runs) is taken off the pending deletions before the idle pass deletes them, which would delete
/// the dialog, and the loop is ended; once the loop has returned, the main loop deletes it.
/// Only the innermost modal loop acts; the ones around it act once they run again.
class ModalDeletionGuard {
public:
    ModalDeletionGuard(wxWindow* dialog, std::function<void()> endLoop)
        : dialog(dialog), endLoop(std::move(endLoop)) {
        running().push_back(this);
        if (wxTheApp)
            wxTheApp->Bind(wxEVT_IDLE, &ModalDeletionGuard::onIdle, this);
    }
    ~ModalDeletionGuard() {
        if (wxTheApp)
            wxTheApp->Unbind(wxEVT_IDLE, &ModalDeletionGuard::onIdle, this);
        std::erase(running(), this);
        for (const wxWeakRef<wxWindow>& held : deferred)
            if (wxWindow* window = held.get();
                window && wxTheApp && !wxTheApp->IsScheduledForDestruction(window))
                wxTheApp->ScheduleForDestruction(window);
    }
    ModalDeletionGuard(const ModalDeletionGuard&) = delete;
    ModalDeletionGuard& operator=(const ModalDeletionGuard&) = delete;

private:
    static std::vector<ModalDeletionGuard*>& running() {
        static std::vector<ModalDeletionGuard*> guards;
        return guards;
    }
    // The application's idle event comes before the pending deletions of the same idle pass.
    void onIdle(wxIdleEvent& event) {
        event.Skip();
        if (running().empty() || running().back() != this)
            return;
        bool found = false;
        for (wxWindow* window = dialog->GetParent(); window; window = window->GetParent()) {
            if (window->IsTopLevel() && wxTheApp->IsScheduledForDestruction(window)) {
                wxPendingDelete.DeleteObject(window);
                deferred.emplace_back(window);
                found = true;
            }
        }
        if (found && !ended) {
            ended = true;
            endLoop();
        }
    }

    wxWindow* dialog;
    std::function<void()> endLoop;
    std::vector<wxWeakRef<wxWindow>> deferred;
    bool ended = false;
};

} // namespace

KaDialogBase::KaDialogBase(wxWindow* dialogWindow, const wxColour& background)
    : PPISupport(wxWeakRef<wxWindow>(dialogWindow)), dialogWindow(dialogWindow) {
    outerPanel = new wxPanel(dialogWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
    autoCloseMargin = addScalableSize(BaseSize<int>(40));
    dialogId = ++nextDialogId;
    registry()[dialogId] = this;
    KaInvisibleSplitter::setOpenDialogTest(&KaDialogBase::isDialogOpen);
    DialogOpenings::watchModalLoops();
    bindPainting(outerPanel);
    contentPanel = new wxPanel(outerPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
    setBackgroundColour(background);

    auto* windowSizer = new wxBoxSizer(wxVERTICAL);
    windowSizer->Add(outerPanel, 1, wxEXPAND, 0);
    dialogWindow->SetSizer(windowSizer);
    auto* outerSizer = new wxBoxSizer(wxHORIZONTAL);
    contentSizerItem = outerSizer->Add(contentPanel, 1, wxEXPAND | wxALL, 0);
    outerPanel->SetSizer(outerSizer);

    dialogWindow->Bind(wxEVT_SHOW, &KaDialogBase::onShow, this);
    dialogWindow->Bind(wxEVT_CLOSE_WINDOW, &KaDialogBase::onClose, this);
    dragAreas.add(contentPanel);
    dragAreas.add(outerPanel);
    delayTimer.SetOwner(dialogWindow, wxID_ANY);
    dialogWindow->Bind(wxEVT_TIMER, &KaDialogBase::onDelayAutoClose, this, delayTimer.GetId());
    updatePPI();
}

KaDialogBase::~KaDialogBase() {
    removeTrigger();
    dialogWindow->Unbind(wxEVT_SHOW, &KaDialogBase::onShow, this);
    dialogWindow->Unbind(wxEVT_CLOSE_WINDOW, &KaDialogBase::onClose, this);
    delayTimer.Stop();
    disconnectAll();
    platform::releasePointerForPopup(*dialogWindow);
    if (dragging)
        endDrag();
    ignoreForCancelAll().erase(this);
    // A dialog destroyed while a pseudo-modal open waits for it: the waiting open returns (as
    // soon as the loops nested in its own have ended) and the main window is unlocked now, so
    // that the lock list never keeps a dialog that is gone.
    for (PseudoModalRun* run : runs) {
        run->dialogDestroyed = true;
        if (run->closeCode == STILL_OPEN)
            run->closeCode = closeCode;
        if (run->locker) {
            if (MainWindowLocks* locks = mainWindowLocks())
                locks->removeLock(run->locker);
        }
        requestExit(*run);
    }
    runs.clear();
    registry().erase(dialogId);
    openDialogs().erase(this);
}

std::map<int, KaDialogBase*>& KaDialogBase::registry() {
    static std::map<int, KaDialogBase*> all;
    return all;
}

std::set<KaDialogBase*>& KaDialogBase::openDialogs() {
    static std::set<KaDialogBase*> open;
    return open;
}

bool KaDialogBase::isOpen() const {
    return openDialogs().count(const_cast<KaDialogBase*>(this)) > 0;
}

bool KaDialogBase::isDialogOpen(const wxPoint& screenPoint) {
    for (const auto& [id, dialog] : registry()) {
        if (dialog->dialogWindow->IsShown() &&
            dialog->dialogWindow->GetScreenRect().Contains(screenPoint))
            return true;
    }
    return false;
}

void KaDialogBase::setModal(bool value) {
    modal = value;
    pseudoModal = value && !dynamic_cast<wxDialog*>(dialogWindow);
}

void KaDialogBase::forcePseudoModal() {
    modal = true;
    pseudoModal = true;
}

void KaDialogBase::setCloseOnEscape(bool value) {
    closeOnEscape = value;
    updateConnections();
}

void KaDialogBase::setCloseOnW(bool value) {
    closeOnW = value;
    updateConnections();
}

void KaDialogBase::setDefaultCloseAction(int code) {
    closeAction = code;
    autoCloseAction = code;
    escapeCloseAction = code;
    triggerCloseAction = code;
}

void KaDialogBase::setBackgroundColour(const wxColour& colour) {
    dialogWindow->SetBackgroundColour(colour);
    outerPanel->SetBackgroundColour(colour);
    contentPanel->SetBackgroundColour(colour);
}

void KaDialogBase::setPadding(const BaseSize<int>& padding) {
    addScalableBorderItem(contentSizerItem, padding);
}

void KaDialogBase::updateSizes() {
    relayout();
}

void KaDialogBase::relayout() {
    Styles* styles = getStyles();
    const int width = styles ? styles->getWidth() : 0;
    if (width <= 0)
        return;
    const int height = styles->getHeight();
    wxWindowUpdateLocker freeze(dialogWindow);
    if (height > 0) {
        dialogWindow->SetClientSize(width, height);
        dialogWindow->Layout();
    } else {
        dialogWindow->SetClientSize(width, dialogWindow->GetClientSize().y);
        // Content whose minimum height keeps changing with the size must not loop for ever.
        for (int round = 0; round < 5; ++round) {
            dialogWindow->Layout();
            wxSizer* sizer = dialogWindow->GetSizer();
            const int minHeight = sizer ? sizer->GetMinSize().y : 0;
            if (minHeight == dialogWindow->GetClientSize().y)
                break;
            dialogWindow->SetClientSize(width, minHeight);
        }
    }
    dialogWindow->Refresh(true);
}

void KaDialogBase::draw() {
    if (!getDc())
        return;
    disableRetinaTranslation();
    const wxRect rect(0, 0, outerPanel->GetSize().x, outerPanel->GetSize().y);
    const wxColour background = outerPanel->GetBackgroundColour();
    drawRectangle(rect, background);
    if (border)
        drawBorder(rect, DIALOG_BORDER_CLR, wxTOP | wxBOTTOM | wxLEFT | wxRIGHT);
    enableRetinaTranslation();
}

KaButton* KaDialogBase::createButton(int id, const wxString& label, Theme theme) {
    return KaButton::createLabelButton(contentPanel, id, label, theme);
}

KaTextCtrl* KaDialogBase::createTextCtrl(int id) {
    auto* field = new KaTextCtrl(contentPanel, id, wxString(), wxBORDER_NONE | wxTE_PROCESS_ENTER);
    field->setHeightBase(BUTTON_HEIGHT_BASE);
    return field;
}

KaExtendedLabel* KaDialogBase::createCaptionLabel(const wxString& text) {
    auto* label = new KaExtendedLabel(contentPanel, text);
    label->setFont(FontName::SMALL);
    label->setTextColor(DIALOG_TEXT_CLR);
    addToDragArea(label);
    return label;
}

void KaDialogBase::addIcon() {
    auto* topLevel = dynamic_cast<wxTopLevelWindow*>(dialogWindow);
    if (!topLevel)
        return;
    // The window is made with the small icons, which its title bar and the task lists show;
    // the whole set (the large sizes are nine tenths of its pixels, all sent to the display)
    // follows once the window has been shown, so that it does not delay the first showing.
    const KaIconBundle& icons = KaIconBundle::getInstance();
    topLevel->SetIcons(icons.getSmallIcons());
    if (icons.getSmallIcons().GetIconCount() == icons.getIcons().GetIconCount())
        return;
    auto complete = std::make_shared<bool>(false);
    // Bound to the window and queued on it: both go with the window.
    topLevel->Bind(wxEVT_SHOW, [topLevel, complete](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || *complete)
            return;
        *complete = true;
        topLevel->CallAfter(
            [topLevel] { topLevel->SetIcons(KaIconBundle::getInstance().getIcons()); });
    });
}

void KaDialogBase::setPosition(const wxPoint& position, bool stayInDisplay) {
    if (dialogWindow->IsShown()) {
        move(position, stayInDisplay);
        return;
    }
    openPosition = position;
    openPositionStayInDisplay = stayInDisplay;
}

int KaDialogBase::open(const wxPoint& position) {
    delayTimer.Stop();
    if (position.x != wxDefaultPosition.x || position.y != wxDefaultPosition.y)
        setPosition(position, false);
    if (dialogWindow->IsShown()) {
        dialogWindow->Raise();
        return closeCode;
    }
    closeCode = STILL_OPEN;
    result = NO_RESULT;

    if (trigger && alignOnOpen) {
        alignToTrigger();
        beforeOpen();
        if (trigger && alignOnOpen)
            alignToTrigger();
    } else if (centreOnFirstView) {
        beforeOpen();
        centreOnFirstView = false;
        dialogWindow->Centre(wxBOTH);
    } else if (centreAlways) {
        beforeOpen();
        dialogWindow->Centre(wxBOTH);
    } else if (openPosition != wxDefaultPosition) {
        beforeOpen();
        move(openPosition, openPositionStayInDisplay);
        openPosition = wxDefaultPosition;
        openPositionStayInDisplay = false;
    } else {
        beforeOpen();
    }
    openedAtLeastOnce = true;
    // The toolkit's modal loop tells its hook as well. A popup (above every other window) or a
    // window shown without activating leaves the user where they are.
    DialogOpenings::beforeOpening(
        dialogWindow,
        pseudoModal || modal || (!dialogWindow->HasFlag(wxSTAY_ON_TOP) && !showWithoutActivating));

    if (pseudoModal)
        return openPseudoModal();

    auto* dialog = dynamic_cast<wxDialog*>(dialogWindow);
    if (modal && dialog) {
        dialogWindow->Refresh();
        openDialogs().insert(this);
        notifyKaDialogAction(KaDialogAction::OPEN);
        modalLoopRunning = true;
        {
            ModalDeletionGuard guard(dialogWindow, [this] { close(CANCEL_CODE); });
            MainLoopGate::NestedWait nested;
            dialog->ShowModal();
        }
        return closeCode;
    }

    openDialogs().insert(this);
    auto* topLevel = dynamic_cast<wxTopLevelWindow*>(dialogWindow);
    if (showWithoutActivating && topLevel)
        topLevel->ShowWithoutActivating();
    else
        dialogWindow->Show(true);
    dialogWindow->Refresh();
    if (!showWithoutActivating)
        dialogWindow->Raise();
    notifyKaDialogAction(KaDialogAction::OPEN);
    return closeCode;
}

int KaDialogBase::openPseudoModal() {
    MainLocker locker(dialogWindow);
    PseudoModalRun run;
    run.locker = &locker;
    // The lock goes on every way out, also when an exception leaves the loop. It is looked up
    // again at the end: the dialog (and with it the run's lock) may be gone by then.
    struct LockGuard {
        MainLocker* locker;
        ~LockGuard() {
            if (MainWindowLocks* locks = mainWindowLocks())
                locks->removeLock(locker);
        }
    } guard{&locker};
    if (MainWindowLocks* locks = mainWindowLocks())
        locks->addLock(&locker);

    openDialogs().insert(this);
    runs.push_back(&run);
    // Looked up by the window: the dialog may be gone when the run ends.
    struct ToolTipsGuard {
        wxWindow* window;
        ~ToolTipsGuard() { DialogOpenings::releaseToolTips(window); }
    } toolTipsGuard{dialogWindow};
    DialogOpenings::holdToolTips(dialogWindow);
    struct RunGuard {
        PseudoModalRun& run;
        KaDialogBase* dialog;
        ~RunGuard() {
            if (!run.dialogDestroyed)
                std::erase(dialog->runs, &run);
        }
    } runGuard{run, this};

    dialogWindow->Show(true);
    notifyKaDialogAction(KaDialogAction::OPEN);
    // Closed (or destroyed) from a handler of the signal: there is nothing to wait for.
    if (run.exitRequested)
        return run.closeCode;
    auto nested = std::make_unique<wxGUIEventLoop>();
    run.loop = nested.get();
    {
        MainLoopGate::NestedWait wait;
        nested->Run();
    }
    run.loop = nullptr;
    if (run.dialogDestroyed)
        return run.closeCode;
    return closeCode;
}

void KaDialogBase::requestExit(PseudoModalRun& run) {
    if (run.exitRequested)
        return;
    run.exitRequested = true;
    if (!run.loop)
        return;
    // Only the running (innermost) loop may be ended at once; an outer loop gets its exit
    // scheduled and returns as soon as the loops nested in it have ended.
    if (run.loop->IsRunning())
        run.loop->Exit(0);
    else
        run.loop->ScheduleExit(0);
}

void KaDialogBase::endPseudoModalLoop() {
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (!(*it)->exitRequested) {
            (*it)->closeCode = closeCode;
            requestExit(**it);
            return;
        }
    }
}

void KaDialogBase::close(int code) {
    resetLeftDownOnIdle();
    // A pending delayed close must not close the dialog a second time.
    delayTimer.Stop();
    closeCode = code;
    beforeClose();
    result = code;
    if (code == OK_CODE) {
        beforeOk();
        notifyKaDialogAction(KaDialogAction::OK);
    } else if (code == CANCEL_CODE) {
        beforeCancel();
        notifyKaDialogAction(KaDialogAction::CANCELLED);
    }
    auto* dialog = dynamic_cast<wxDialog*>(dialogWindow);
    if (!modal) {
        dialogWindow->Show(false);
    } else if (pseudoModal) {
        endPseudoModalLoop();
        dialogWindow->Show(false);
    } else if (dialog) {
        if (modalLoopRunning)
            dialog->EndModal(code);
        modalLoopRunning = false;
    } else {
        dialogWindow->Show(false);
    }
    openDialogs().erase(this);
    notifyKaDialogAction(KaDialogAction::CLOSE);
}

void KaDialogBase::onShow(wxShowEvent& event) {
    pointerAtLastLook.reset();
    updateConnections(event.IsShown());
    if (event.IsShown() && focusWindowAfterShow)
        focusWindowAfterShow->SetFocus();
    if (KaButton* button = getTrigger(); button && button->isToggleButton())
        button->setSelected(event.IsShown());
    event.Skip();
}

void KaDialogBase::hideWhenMappedAfterClose() {
    dialogWindow->Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown() && !isOpen())
            dialogWindow->CallAfter([this] {
                if (!isOpen() && dialogWindow->IsShown())
                    dialogWindow->Hide();
            });
    });
}

void KaDialogBase::disconnectAll() {
    for (const wxWeakRef<wxWindow>& area : boundDragAreas)
        if (wxWindow* window = area.get())
            window->Unbind(wxEVT_LEFT_DOWN, &KaDialogBase::onMouse, this);
    boundDragAreas.clear();
    for (const wxWeakRef<wxWindow>& bar : boundScrollBars)
        if (wxWindow* window = bar.get())
            window->Unbind(wxEVT_SCROLLBAR, &KaDialogBase::onScrollBarUpdated, this);
    boundScrollBars.clear();
    dialogWindow->Unbind(wxEVT_CHAR_HOOK, &KaDialogBase::onCharHook, this);
    for (int type :
         {int(wxEVT_CLOSE_WINDOW), int(wxEVT_KEY_DOWN), int(wxEVT_MOVE), int(wxEVT_SIZE),
          int(wxEVT_ICONIZE), int(wxEVT_SCROLLBAR), int(wxEVT_CHAR_HOOK), int(wxEVT_ACTIVATE_APP)})
        GlobalEventManager::deregisterCatcher(this, type);
    for (wxEventType type : buttonEvents())
        GlobalEventManager::deregisterCatcher(this, type);
    swallowingClick = false;
    dialogWindow->Unbind(wxEVT_IDLE, &KaDialogBase::onIdle, this);
    dialogWindow->Unbind(wxEVT_SIZE, &KaDialogBase::onSize, this);
}

void KaDialogBase::updateConnections(bool connect) {
    disconnectAll();
    if (!connect) {
        // A press the watch saw outside belongs to the showing it was seen in: once the dialog
        // is hidden (often by that very click), its release must not close the next showing.
        pressOutside = false;
        platform::releasePointerForPopup(*dialogWindow);
        // A hidden dialog is not dragged any further.
        if (dragging)
            endDrag();
        return;
    }
    if (moveable) {
        for (wxWindow* area : dragAreas.live()) {
            area->Bind(wxEVT_LEFT_DOWN, &KaDialogBase::onMouse, this);
            boundDragAreas.emplace_back(area);
        }
    }
    if (closeOnEscape)
        dialogWindow->Bind(wxEVT_CHAR_HOOK, &KaDialogBase::onCharHook, this);
    GlobalEventManager::registerCatcher(this, wxEVT_CLOSE_WINDOW);
    if (autoCloseOnParentMoveOrResize) {
        GlobalEventManager::registerCatcher(this, wxEVT_MOVE, true);
        GlobalEventManager::registerCatcher(this, wxEVT_SIZE);
        GlobalEventManager::registerCatcher(this, wxEVT_ICONIZE);
    }
    if (autoCloseOnScroll)
        GlobalEventManager::registerCatcher(this, wxEVT_SCROLLBAR);
    if (closeOnW)
        GlobalEventManager::registerCatcher(this, wxEVT_KEY_DOWN);
    if (takesOutsideClicks()) {
        // A popup that takes the keyboard (a menu) sees the presses anywhere in the program as
        // they happen (the idle watch below sees those outside it), so that the click that
        // closes it does nothing else; a program that loses the focus closes it, as the
        // toolkit's own menus do. At the back: the catchers that take presses for themselves
        // (the splitters, drags) see them first. Popups shown beside the work (a selection's
        // bar, drop-down lists) let the click through.
        for (wxEventType type : buttonEvents())
            GlobalEventManager::registerCatcher(this, type);
        GlobalEventManager::registerCatcher(this, wxEVT_ACTIVATE_APP);
        // It closes on Escape wherever the keyboard is: without a window manager it is never
        // given the focus.
        if (closeOnEscape)
            GlobalEventManager::registerCatcher(this, wxEVT_CHAR_HOOK, true);
    }
    if (closesAnywhere()) {
        // Beside the work and without the keyboard: the press outside closes it as it happens
        // (the idle watch misses a click whose press and release come between two looks) and
        // goes on; Escape closes it wherever the keyboard is.
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN})
            GlobalEventManager::registerCatcher(this, type);
        if (closeOnEscape)
            GlobalEventManager::registerCatcher(this, wxEVT_CHAR_HOOK, true);
    }
    if (autoCloseOnMove || autoCloseOnClick || autoCloseOnSplitter || autoCloseOnHiddenHierarchy ||
        moveable)
        dialogWindow->Bind(wxEVT_IDLE, &KaDialogBase::onIdle, this);
    if (autoCloseOnClick)
        dialogWindow->Bind(wxEVT_SIZE, &KaDialogBase::onSize, this);
    for (const wxWeakRef<wxWindow>& bar : autoCloseScrollBars) {
        if (wxWindow* window = bar.get()) {
            window->Bind(wxEVT_SCROLLBAR, &KaDialogBase::onScrollBarUpdated, this);
            boundScrollBars.push_back(bar);
        }
    }
}

void KaDialogBase::addAutoCloseOnScrollBar(ScrollBar* bar) {
    if (!bar)
        return;
    for (const wxWeakRef<wxWindow>& listed : autoCloseScrollBars)
        if (listed.get() == bar)
            return;
    autoCloseScrollBars.emplace_back(bar);
}

void KaDialogBase::removeAutoCloseOnScrollBar(ScrollBar* bar) {
    std::erase_if(autoCloseScrollBars, [bar](const wxWeakRef<wxWindow>& listed) {
        return !listed || listed.get() == bar;
    });
}

void KaDialogBase::onScrollBarUpdated(wxCommandEvent& event) {
    event.Skip();
    if (dialogWindow->IsShown())
        autoClose();
}

void KaDialogBase::setAutoCloseOnClick(bool onClick, bool delayed) {
    autoCloseOnClick = onClick;
    delayedClick = delayed;
    updateConnections();
}

void KaDialogBase::setMoveable(bool value) {
    moveable = value;
    updateConnections();
}

void KaDialogBase::onMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN && moveable && !dragging) {
        dragGrab = wxGetMousePosition() - dialogWindow->GetScreenPosition();
        dialogWindow->Bind(wxEVT_MOUSE_CAPTURE_LOST, &KaDialogBase::onMouseCaptureLost, this);
        dialogWindow->CaptureMouse();
        dialogWindow->Bind(wxEVT_MOTION, &KaDialogBase::onMouse, this);
        dialogWindow->Bind(wxEVT_LEFT_UP, &KaDialogBase::onMouse, this);
        dragging = true;
        return;
    }
    if (dragging && type == wxEVT_LEFT_UP) {
        endDrag();
        // The release must not count as the end of a click outside any dialog.
        setSkipNextAutoCloseOnClickForAll(true);
        return;
    }
    if (dragging && type == wxEVT_MOTION &&
        (event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown() || event.Aux1IsDown() ||
         event.Aux2IsDown())) {
        move(wxGetMousePosition() - dragGrab, stayInDisplayWhileMoving);
        return;
    }
    event.Skip();
}

void KaDialogBase::onMouseCaptureLost(wxMouseCaptureLostEvent&) {
    // Another window took the pointer: the drag ends where it is.
    endDrag();
}

void KaDialogBase::endDrag() {
    dragGrab = wxDefaultPosition;
    dialogWindow->Unbind(wxEVT_MOTION, &KaDialogBase::onMouse, this);
    dialogWindow->Unbind(wxEVT_LEFT_UP, &KaDialogBase::onMouse, this);
    if (dialogWindow->HasCapture())
        dialogWindow->ReleaseMouse();
    dialogWindow->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &KaDialogBase::onMouseCaptureLost, this);
    dragging = false;
}

void KaDialogBase::setAutoCloseOnMove(bool value) {
    autoCloseOnMove = value;
    updateConnections();
}

void KaDialogBase::setAutoCloseOnParentMoveOrResize(bool value) {
    autoCloseOnParentMoveOrResize = value;
    updateConnections();
}

void KaDialogBase::setSkipNextAutoCloseOnClickForAll(bool value) {
    for (auto& [id, dialog] : registry())
        dialog->skipNextClick = value;
}

void KaDialogBase::resetLeftDownOnIdle() {
    for (auto& [id, dialog] : registry())
        dialog->leftDown = false;
}

bool KaDialogBase::isChildOpen() const {
    for (const auto& [id, dialog] : registry()) {
        if (dialog != this && dialog->dialogWindow != dialogWindow &&
            dialog->dialogWindow->IsShown() &&
            GuiUtils::isChildOf(dialogWindow, dialog->dialogWindow))
            return true;
    }
    return false;
}

bool KaDialogBase::isMouseOnWindowToIgnoreForAutoCloseOnClick() const {
    if (autoCloseIgnore.empty())
        return false;
    wxPoint pointer;
    wxWindow* under = wxFindWindowAtPointer(pointer);
    return autoCloseIgnore.contains(under);
}

bool KaDialogBase::isParentDialogEventProviderEvent(const wxEvent& event) const {
    auto* object = dynamic_cast<wxWindow*>(event.GetEventObject());
    return object && object != dialogWindow && dynamic_cast<KaDialogEventProvider*>(object) &&
           GuiUtils::isChildOf(object, dialogWindow);
}

bool KaDialogBase::isMouseInRect(const wxPoint& point, const wxRect& rect,
                                 const wxOrientation& orientation) const {
    if (orientation == wxHORIZONTAL)
        return rect.y <= point.y && point.y < rect.y + rect.height;
    if (orientation == wxVERTICAL)
        return rect.x <= point.x && point.x < rect.x + rect.width;
    return false;
}

void KaDialogBase::onIdle(wxIdleEvent& event) {
    event.Skip();
    const bool shown = dialogWindow->IsShown();
    if (autoCloseOnHiddenHierarchy && shown && !GuiUtils::isHierarchicalVisible(dialogWindow)) {
        autoClose();
        return;
    }
    if (autoCloseOnMove && shown) {
        // Only the pointer's own way out counts: from within the margin at the last look to
        // beyond it now, both measured against where the dialog is now. A window manager may
        // report a newly mapped window at the screen's corner for a moment before it lands
        // where it was asked, and a dialog opened by the keyboard may lie away from the
        // pointer: neither is the user leaving it.
        const int margin = *autoCloseMargin;
        wxRect area = dialogWindow->GetScreenRect();
        area.Inflate(margin, margin);
        const wxPoint pointer = wxGetMousePosition();
        const bool left =
            pointerAtLastLook && area.Contains(*pointerAtLastLook) && !area.Contains(pointer);
        pointerAtLastLook = pointer;
        if (left) {
            autoClose();
            return;
        }
    }
    if (takesOutsideClicks() && shown && !wxWindow::GetCapture())
        platform::grabPointerForPopup(*dialogWindow);
    const wxMouseState mouse = wxGetMouseState();
    const bool down = mouse.LeftIsDown();
    const wxPoint pointer = mouse.GetPosition();
    KaInvisibleSplitter* splitter = KaInvisibleSplitter::getActiveSplitter();
    if (autoCloseOnSplitter && down && shown && splitter) {
        // A splitter dragged across the dialog or its trigger; the click watch rests meanwhile.
        const wxOrientation orientation = splitter->getOrientation();
        KaButton* button = getTrigger();
        if (isMouseInRect(pointer, dialogWindow->GetScreenRect(), orientation) ||
            (button && isMouseInRect(pointer, button->GetScreenRect(), orientation))) {
            autoClose();
            return;
        }
    } else if (autoCloseOnClick) {
        if (skipNextClick) {
            if (leftDown && !down)
                skipNextClick = false;
        } else if (!lockAutoCloseOnClick && shown && !isChildOpen()) {
            const bool inside = dialogWindow->GetScreenRect().Contains(pointer);
            if (down) {
                if (!pressOutside && !inside)
                    pressOutside = true;
            } else if (pressOutside) {
                pressOutside = false;
                if (!inside && !resizedWhilePressed &&
                    !isMouseOnWindowToIgnoreForAutoCloseOnClick()) {
                    if (delayedClick) {
                        delayTimer.StartOnce(300);
                    } else {
                        autoClose();
                        return;
                    }
                }
            }
        }
    }
    leftDown = down;
    if (!down)
        resizedWhilePressed = false;
}

bool KaDialogBase::isOutsideClickTarget(const wxWindow* target, const wxPoint& screen) const {
    if (!target)
        return false;
    // The popup's own window also receives the presses outside the program (its grab).
    if (GuiUtils::isChildOf(dialogWindow, target))
        return !dialogWindow->GetScreenRect().Contains(screen);
    for (wxWindow* ignored : autoCloseIgnore.live())
        if (GuiUtils::isChildOf(ignored, target))
            return false;
    // Presses on a splitter or on another dialog go on to them: dragging either has rules of
    // its own, and the idle watch closes this one after such a click as before.
    if (dynamic_cast<const KaInvisibleSplitter*>(target))
        return false;
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(target));
    return !(top && top != dialogWindow && dynamic_cast<const KaDialogBase*>(top));
}

bool KaDialogBase::handleButtonEvent(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    const bool press = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK ||
                       type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_DCLICK ||
                       type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_DCLICK;
    if (swallowingClick) {
        // The rest of a click that began outside: its release decides, as the idle watch
        // would, and nothing of it reaches the window beneath.
        if (!press) {
            swallowingClick = false;
            pressOutside = false;
            if (!dialogWindow->GetScreenRect().Contains(wxGetMousePosition()) &&
                !resizedWhilePressed) {
                if (delayedClick)
                    delayTimer.StartOnce(300);
                else
                    autoClose();
            }
        }
        return false;
    }
    if (!press || lockAutoCloseOnClick || skipNextClick || isChildOpen())
        return true;
    auto* target = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!target || !isOutsideClickTarget(target, target->ClientToScreen(event.GetPosition())))
        return true;
    swallowingClick = true;
    pressOutside = true;
    return false;
}

void KaDialogBase::onSize(wxSizeEvent& event) {
    resizedWhilePressed = true;
    event.Skip();
}

void KaDialogBase::onDelayAutoClose(wxTimerEvent&) {
    // A dialog closed meanwhile (by another rule, a button or the user) is not closed again.
    if (dialogWindow->IsShown())
        autoClose();
}

std::set<KaDialogBase*>& KaDialogBase::ignoreForCancelAll() {
    static std::set<KaDialogBase*> ignored;
    return ignored;
}

void KaDialogBase::addToIgnoreListForCancelAll(KaDialogBase* dialog) {
    ignoreForCancelAll().insert(dialog);
}

void KaDialogBase::cancelAllDialogs(bool evenIgnored) {
    // Each cancel may close or destroy other dialogs: look the set up again every time.
    std::set<KaDialogBase*> done;
    while (true) {
        KaDialogBase* next = nullptr;
        for (KaDialogBase* dialog : openDialogs()) {
            if (!done.count(dialog) && (evenIgnored || !ignoreForCancelAll().count(dialog))) {
                next = dialog;
                break;
            }
        }
        if (!next)
            return;
        done.insert(next);
        next->cancel();
    }
}

void KaDialogBase::onCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        close(escapeCloseAction);
        return;
    }
    event.Skip();
}

void KaDialogBase::onClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        close(closeAction);
        return;
    }
    // A forced close (Close(true), the end of the session) closes: the close action runs for a
    // dialog still open, then the toolkit's own handler destroys a frame or hides a dialog.
    if (isOpen() || dialogWindow->IsShown())
        close(closeAction);
    event.Skip();
}

bool KaDialogBase::handleEvent(wxEvent& event) {
    if (!dialogWindow->IsShown())
        return true;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CLOSE_WINDOW && isParentDialogEventProviderEvent(event)) {
        autoClose();
        return true;
    }
    if (autoCloseOnParentMoveOrResize &&
        (type == wxEVT_MOVE || type == wxEVT_SIZE || type == wxEVT_ICONIZE) &&
        isParentDialogEventProviderEvent(event)) {
        autoClose();
        return true;
    }
    if (autoCloseOnScroll && type == wxEVT_SCROLLBAR &&
        dynamic_cast<ScrollBar*>(event.GetEventObject())) {
        autoClose();
        return true;
    }
    if (takesOutsideClicks()) {
        const auto& buttons = buttonEvents();
        if (std::find(buttons.begin(), buttons.end(), type) != buttons.end())
            return handleButtonEvent(static_cast<wxMouseEvent&>(event));
        if (type == wxEVT_ACTIVATE_APP && !static_cast<wxActivateEvent&>(event).GetActive()) {
            autoClose();
            return true;
        }
        if (type == wxEVT_CHAR_HOOK && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE &&
            !isChildOpen()) {
            close(escapeCloseAction);
            return false;
        }
    }
    if (closesAnywhere()) {
        if (type == wxEVT_CHAR_HOOK && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE &&
            !isChildOpen()) {
            close(escapeCloseAction);
            return false;
        }
        if ((type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) &&
            !lockAutoCloseOnClick && !isChildOpen()) {
            auto* target = dynamic_cast<wxWindow*>(event.GetEventObject());
            const auto& mouse = static_cast<wxMouseEvent&>(event);
            if (target && !GuiUtils::isChildOf(dialogWindow, target) &&
                isOutsideClickTarget(target, target->ClientToScreen(mouse.GetPosition())) &&
                !isMouseOnWindowToIgnoreForAutoCloseOnClick())
                autoClose();
            return true;
        }
    }
    if (type == wxEVT_KEY_DOWN && closeOnW) {
        auto& key = static_cast<wxKeyEvent&>(event);
        if (key.GetUnicodeKey() == 'W' && key.ControlDown()) {
            // From inside the dialog or from its trigger, which usually lies elsewhere.
            auto* target = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (target && (target == trigger.get() || GuiUtils::isChildOf(dialogWindow, target)))
                dialogWindow->Close(false);
        }
    }
    return true;
}

void KaDialogBase::move(wxPoint position, bool stayInDisplay) {
    if (!stayInDisplay) {
        lastMovedTo = position;
        dialogWindow->Move(position);
        return;
    }
    int display = wxDisplay::GetFromPoint(position);
    if (display == wxNOT_FOUND) {
        display = wxDisplay::GetFromPoint(lastMovedTo);
        position.x = std::max(position.x, 0);
        position.y = std::max(position.y, 0);
    } else if (dragging) {
        // A dragged dialog does not cross to another display.
        const int lastDisplay = wxDisplay::GetFromPoint(lastMovedTo);
        if (lastDisplay != wxNOT_FOUND && lastDisplay != display)
            return;
    }
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const wxSize size = dialogWindow->GetSize();
    position.x = std::max(position.x, area.x);
    position.y = std::max(position.y, area.y);
    if (position.x + size.x >= area.x + area.width)
        position.x = area.x + area.width - 1 - size.x;
    if (position.y + size.y >= area.y + area.height)
        position.y = area.y + area.height - 1 - size.y;
    lastMovedTo = position;
    dialogWindow->Move(position);
}

void KaDialogBase::alignTo(const wxRect& rect, int align, int side) {
    const wxSize size = dialogWindow->GetSize();
    int x = rect.x;
    if (align & wxALIGN_RIGHT)
        x = rect.x + rect.width - 1 - size.x;
    else if (align & wxALIGN_CENTER_HORIZONTAL)
        x = rect.x + rect.width / 2;
    const int display = wxDisplay::GetFromPoint(rect.GetTopLeft());
    const wxRect area =
        display == wxNOT_FOUND ? wxRect() : wxDisplay(unsigned(display)).GetClientArea();
    int y;
    if (align & wxALIGN_CENTER_VERTICAL) {
        y = rect.y + rect.height / 2;
    } else if (align & wxALIGN_BOTTOM) {
        y = rect.y + rect.height - 1;
        if (display != wxNOT_FOUND && y + size.y >= area.y + area.height)
            y = rect.y - size.y;
    } else {
        y = (side & wxTOP) ? rect.y - size.y : rect.y;
        if (display != wxNOT_FOUND && y < area.y)
            y = rect.y + rect.height - 1;
    }
    move(wxPoint(x, y), false);
}

void KaDialogBase::alignTo(wxWindow* window, int align, int side) {
    if (window)
        alignTo(window->GetScreenRect(), align, side);
}

void KaDialogBase::alignToTrigger() {
    if (KaButton* button = getTrigger())
        alignTo(button, triggerAlign, triggerSide);
}

void KaDialogBase::setTrigger(KaButton* button, bool alignOnOpenValue, int align, int side) {
    triggerAlign = align;
    alignOnOpen = alignOnOpenValue;
    triggerSide = side;
    removeTrigger();
    if (button) {
        triggerConnection =
            button->connectKaButtonAction(KaButtonAction::PRESSED, &KaDialogBase::onTrigger, this);
        autoCloseIgnore.add(button);
    }
    trigger = button;
}

void KaDialogBase::removeTrigger() {
    triggerConnection.disconnect();
    KaButton* button = getTrigger();
    if (!button || button->IsBeingDeleted())
        return;
    autoCloseIgnore.remove(button);
}

KaButton* KaDialogBase::getTrigger() const {
    return static_cast<KaButton*>(trigger.get());
}

SlotResult KaDialogBase::onTrigger(KaButtonActionSlotData) {
    if (dialogWindow->IsShown())
        close(triggerCloseAction);
    else
        open();
    return SlotResult::NEXT_SLOT;
}

wxTopLevelWindow* KaDialogBase::resolveDialogParent(wxWindow* source) {
    if (!source)
        source = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!source)
        return nullptr;
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(source));
    // A window on its way out, or one whose native window was never made or is gone.
    if (!top || top->IsBeingDeleted() || !top->GetHandle())
        return nullptr;
    return top;
}

LockAutoCloseOnClick::LockAutoCloseOnClick(int windowId) : windowId(windowId) {
    if (KaDialogBase* dialog = findDialogBase(windowId))
        dialog->setLockAutoCloseOnClick(true);
}

LockAutoCloseOnClick::~LockAutoCloseOnClick() {
    if (KaDialogBase* dialog = findDialogBase(windowId))
        dialog->setLockAutoCloseOnClick(false);
    KaDialogBase::resetLeftDownOnIdle();
}

KaDialogBase* LockAutoCloseOnClick::findDialogBase(int id) const {
    return dynamic_cast<KaDialogBase*>(wxWindow::FindWindowById(id));
}
