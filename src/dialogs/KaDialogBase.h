#pragma once

#include "controls/KaButtonActionObserveable.h"
#include "gui/GlobalEventManager.h"
#include "gui/PPISupport.h"
#include "gui/ScrollBarSupport.h"
#include "gui/Themeable.h"
#include "gui/WeakWindowList.h"
#include "gui/scaling/BaseSize.h"
#include "gui/wxDrawingSupport.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

class KaButton;
class MainLocker;
class ScrollBar;
class wxCloseEvent;
class wxEventLoopBase;
class wxCommandEvent;
class wxKeyEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxPanel;
class KaExtendedLabel;
class KaTextCtrl;
class wxIdleEvent;
class wxShowEvent;
class wxSizeEvent;
class wxTopLevelWindow;
class wxSizerItem;

// The signal hub of every dialog: one signal per `KaDialogAction` (CANCELLED, OK, CLOSE, OPEN),
// raised by `open` and `close`.
KA_SIGNAL_HUB(KaDialogAction);

/// Marks windows whose events count as events of a "parent" of a dialog (the main window and
/// the dialogs themselves).
class KaDialogEventProvider {
public:
    virtual ~KaDialogEventProvider() = default;
};

/// The behaviour every dialog, popup and tool frame shares, mixed into its toolkit window (the
/// shell): a content panel to build on, one `open` that shows the window modeless, modal or
/// pseudo-modal (a nested event loop while the main window is locked for the dialog), close
/// codes with hooks and signals, closing by Escape, Ctrl+W and the window's close request.
/// A close request that can be vetoed is vetoed and closes with the close action (the dialog
/// stays for the next opening); one that cannot (`Close(true)`) closes with the close action
/// too and then lets the toolkit destroy a frame or hide a dialog.
///
/// Close codes: `OK_CODE` (wxID_OK) and `CANCEL_CODE` (wxID_CANCEL) run their own hooks and
/// signals; any other code runs only the generic ones. GUI thread only.
class KaDialogBase : public KaDialogEventProvider,
                     public GlobalEventCatcher,
                     public PPISupport,
                     public wxDrawingSupport,
                     public ScrollBarSupport,
                     public KaDialogActionObserveable {
public:
    static constexpr int OK_CODE = wxID_OK;
    static constexpr int CANCEL_CODE = wxID_CANCEL;
    /// The result while no close has happened since the last `open`.
    static constexpr int NO_RESULT = -3;
    /// The close code of an opening that has not been closed yet.
    static constexpr int STILL_OPEN = -1;
    static const wxColour DIALOG_BG_CLR;
    static const wxColour DIALOG_BORDER_CLR;
    /// The theme of the text buttons on the dialogs' dark background.
    static constexpr Theme DARK_BUTTON_THEME = Theme::DARK_DIALOG_BUTTON;

    /// The window, its outer panel and the content panel take the background colour (the
    /// dialogs' dark one unless the dialog has its own: each colour a window takes costs the
    /// toolkit a style sheet, so a dialog passes its colour here instead of setting it after).
    explicit KaDialogBase(wxWindow* dialogWindow, const wxColour& background = DIALOG_BG_CLR);
    ~KaDialogBase() override;
    KaDialogBase(const KaDialogBase&) = delete;
    KaDialogBase& operator=(const KaDialogBase&) = delete;

    bool handleEvent(wxEvent& event) override;
    /// Runs `relayout`.
    void updateSizes() override;
    /// Fills the outer panel with its background and outlines it while the border is on.
    void draw() override;

    /// Shows the dialog (at the position unless it is the default position) and, in the modal
    /// and pseudo-modal modes, returns when it is closed, with the close code. On a shown
    /// dialog it only raises the window and returns the current opening's close code.
    int open(const wxPoint& position = wxDefaultPosition);
    /// Runs the hooks, hides the window, ends a blocking `open` and raises the signals.
    /// Closing a closed dialog runs the hooks and signals again.
    void close(int code);
    void close() { close(closeAction); }
    void ok() { close(OK_CODE); }
    void cancel() { close(CANCEL_CODE); }
    void autoClose() { close(autoCloseAction); }

    /// Modal on a `wxDialog` shell runs the toolkit's modal loop; on other shells it is
    /// pseudo-modal.
    void setModal(bool value);
    void forcePseudoModal();
    bool isModal() const { return modal; }
    bool isPseudoModal() const { return pseudoModal; }
    void setShowWithoutActivating(bool value) { showWithoutActivating = value; }
    /// A menu keeps the click that closes it from the window beneath, closes on Escape wherever
    /// the keyboard is and when the program loses the focus (from the next showing on). Other
    /// popups let the click through: a press beside them starts its own work.
    void setKeepClosingClick(bool value) { keepClosingClick = value; }
    /// A popup beside the work that does not hold the keyboard closes on Escape wherever the
    /// keyboard is, and on a press outside it as the press happens (the press goes on to its
    /// window); from the next showing on.
    void setCloseOnEscapeAndPressAnywhere(bool value) { closeAnywhere = value; }
    void setFocusWindowAfterShow(wxWindow* window) { focusWindowAfterShow = window; }
    void setCloseOnEscape(bool value);
    void setCloseOnW(bool value);
    void setDefaultCloseAction(int code);
    void setEscapeCloseAction(int code) { escapeCloseAction = code; }
    int getCloseAction() const { return closeAction; }
    void setCentreAlways(bool value) { centreAlways = value; }
    void setCentreOnFirstView(bool value) { centreOnFirstView = value; }

    bool isOk() const { return result == OK_CODE; }
    bool isCancelled() const { return result == CANCEL_CODE; }
    int getResult() const { return result; }
    bool isOpenedAtLeastOnce() const { return openedAtLeastOnce; }
    bool isOpen() const;
    int getDialogId() const { return dialogId; }
    wxWindow* getDialogWindow() const { return dialogWindow; }
    wxPanel* getContentPanel() const { return contentPanel; }

    void setBorder(bool value) { border = value; }
    bool hasBorder() const { return border; }
    void setBackgroundColour(const wxColour& colour);
    /// Space on all four sides of the content panel, scaled with the density.
    void setPadding(const BaseSize<int>& padding);
    /// The margin around the dialog used by the mouse-leave rule, scaled.
    int getAutoCloseMargin() const { return *autoCloseMargin; }
    // Factories of controls on the content panel.
    KaButton* createButton(int id, const wxString& label, Theme theme);
    /// A border-less text field that sends Enter, as high as a button.
    KaTextCtrl* createTextCtrl(int id);
    /// A caption; the dialog can be moved by it.
    KaExtendedLabel* createCaptionLabel(const wxString& text);
    /// Windows by which a moveable dialog is dragged (from the next connection step on). Not
    /// owned: an area destroyed before the dialog is forgotten.
    void addToDragArea(wxWindow* window) { dragAreas.add(window); }
    bool isDragArea(const wxWindow* window) const { return dragAreas.contains(window); }
    /// A moveable dialog follows the pointer while the left button, pressed on a drag area,
    /// is held.
    void setMoveable(bool value);
    bool isMoveable() const { return moveable; }
    /// Whether a drag by a drag area is under way.
    bool isBeingDragged() const { return dragging; }
    /// A dragged dialog stays in the work area of its display (the default).
    void setStayInDisplayWhileMoving(bool value) { stayInDisplayWhileMoving = value; }
    static bool isOSSupportingMove() { return true; }

    /// Gives a top-level dialog window the program's icons.
    void addIcon();

    /// Moves a shown dialog at once; for a hidden one the position is kept for its next opening.
    void setPosition(const wxPoint& position, bool stayInDisplay);
    /// Moves the window; with stayInDisplay the position is clamped into the work area of its
    /// display (of the last position when it lies on none).
    void move(wxPoint position, bool stayInDisplay);
    /// Places the dialog against the screen rectangle: the alignment flags choose the edges,
    /// `wxTOP` in the side puts it above; it flips when it would leave the work area.
    void alignTo(const wxRect& rect, int align, int side);
    void alignTo(wxWindow* window, int align, int side);
    /// Aligns to the trigger with the trigger's settings; nothing without a trigger.
    virtual void alignToTrigger();
    /// The button that opens and closes the dialog (null clears it); a toggle button shows the
    /// dialog's visibility.
    void setTrigger(KaButton* button, bool alignOnOpen = true, int align = wxALIGN_CENTER,
                    int side = wxBOTTOM);
    void removeTrigger();
    KaButton* getTrigger() const;
    SlotResult onTrigger(KaButtonActionSlotData data);
    /// The windows whose presses never count as clicks outside the dialog, those alive now.
    std::vector<wxWindow*> getAutoCloseIgnoreList() const { return autoCloseIgnore.live(); }

    // Automatic closing: every rule closes with the auto-close action.
    /// A click outside closes the dialog, at once or 300 ms after the release.
    void setAutoCloseOnClick(bool onClick, bool delayed = false);
    bool isAutoCloseOnClick() const { return autoCloseOnClick; }
    /// The pointer leaving the dialog by more than the margin closes it: moved from within the
    /// margin to beyond it. The dialog's own place changing under a resting pointer (a window
    /// manager placing it in steps) and a pointer still away from a dialog opened elsewhere do
    /// not count.
    void setAutoCloseOnMove(bool value);
    /// A parent window (the main window or a dialog holding this one) moving, resizing or
    /// being minimised closes the dialog.
    void setAutoCloseOnParentMoveOrResize(bool value);
    /// A splitter dragged across the dialog (or its trigger) closes it (from the next showing
    /// on).
    void setAutoCloseOnSplitter(bool value) { autoCloseOnSplitter = value; }
    /// Any scroll bar of the program scrolling closes the dialog (from the next showing on).
    void setAutoCloseOnScroll(bool value) { autoCloseOnScroll = value; }
    /// A listed scroll bar scrolling closes the dialog, whatever the switch (bound from the
    /// next connection step on; a bar destroyed meanwhile is skipped).
    void addAutoCloseOnScrollBar(ScrollBar* bar);
    /// Drops the bar and every bar destroyed meanwhile.
    void removeAutoCloseOnScrollBar(ScrollBar* bar);
    /// An ancestor window being hidden closes the dialog (from the next showing on).
    void setAutoCloseOnHiddenHierarchy(bool value) { autoCloseOnHiddenHierarchy = value; }
    void setLockAutoCloseOnClick(bool value) { lockAutoCloseOnClick = value; }
    void setSkipNextAutoCloseOnClick(bool value) { skipNextClick = value; }
    static void setSkipNextAutoCloseOnClickForAll(bool value);
    static void resetLeftDownOnIdle();
    /// Not owned: a window destroyed meanwhile is forgotten.
    void addToIgnoreListForAutoClose(wxWindow* window) { autoCloseIgnore.add(window); }
    void removeFromIgnoreListForAutoClose(wxWindow* window) { autoCloseIgnore.remove(window); }
    /// Whether another dialog whose window lies inside this one is shown.
    bool isChildOpen() const;
    /// Whether the innermost window under the pointer is on the ignore list.
    bool isMouseOnWindowToIgnoreForAutoCloseOnClick() const;
    /// Whether the event comes from a dialog or the main window that contains this dialog.
    bool isParentDialogEventProviderEvent(const wxEvent& event) const;
    /// Whether the point lies in the rectangle's band for the orientation: its rows for
    /// `wxHORIZONTAL`, its columns for `wxVERTICAL`; false for any other value.
    bool isMouseInRect(const wxPoint& point, const wxRect& rect,
                       const wxOrientation& orientation) const;
    bool isDelayedClosePending() const { return delayTimer.IsRunning(); }
    /// The connection step for the window's current visibility.
    void updateConnections() { updateConnections(dialogWindow->IsShown()); }
    void updateConnections(bool connect);
    /// Cancels every open dialog that is not in the ignore set (with `evenIgnored`, those too:
    /// the end of the session).
    static void cancelAllDialogs(bool evenIgnored = false);
    static void addToIgnoreListForCancelAll(KaDialogBase* dialog);

    /// The top-level window that should own a popup or frame opened from the source window.
    static wxTopLevelWindow* resolveDialogParent(wxWindow* source);

    /// Number of dialogs constructed so far (ids are 1, 2, ... and never reused).
    static int getCreatedCount() { return nextDialogId; }
    /// All existing dialogs by id.
    static const std::map<int, KaDialogBase*>& dialogs() { return registry(); }
    /// The dialogs shown by `open` and not closed since.
    static const std::set<KaDialogBase*>& getOpenDialogs() { return openDialogs(); }
    /// Whether some dialog is shown and its screen rectangle contains the point.
    static bool isDialogOpen(const wxPoint& screenPoint);

protected:
    /// A press on a drag area starts a drag; while dragging, motion moves the dialog and the
    /// release ends the drag (and the next click of every dialog is not watched).
    virtual void onMouse(wxMouseEvent& event);
    // Hooks of subclasses, empty in the base.
    virtual void onShow(wxShowEvent& event);
    virtual void onCharHook(wxKeyEvent& event);
    virtual void onClose(wxCloseEvent& event);
    virtual void beforeCancel() {}
    virtual void beforeOpen() {}
    virtual void beforeOk() {}
    virtual void beforeClose() {}
    /// Sizes the window from its styles: nothing without a width; a fixed client size with a
    /// height; else the height follows the sizers' minimum, at most five rounds.
    virtual void relayout();
    /// Under a window manager the toolkit marks a window shown when its mapping arrives, also
    /// when the window was closed before the window manager got to map it; such a window would
    /// count as shown, and only the next opening would raise it. With this, a window marked
    /// shown while it is not open is hidden again. For windows that open and close quickly
    /// (the pin board, its popup).
    void hideWhenMappedAfterClose();

    int autoCloseAction = CANCEL_CODE;

private:
    /// One pseudo-modal `open` in progress. It lives on the stack of `open`, so that a dialog
    /// destroyed while its loop runs leaves `open` enough to return without touching it.
    struct PseudoModalRun {
        wxEventLoopBase* loop = nullptr;
        MainLocker* locker = nullptr;
        bool exitRequested = false;
        bool dialogDestroyed = false;
        int closeCode = STILL_OPEN;
    };

    int openPseudoModal();
    void disconnectAll();
    void onIdle(wxIdleEvent& event);
    /// A press of any button on a window of the program outside the dialog (and off the
    /// ignore list) is kept from its window and starts a click outside; its release closes
    /// the dialog when the pointer is still outside. False: the event is consumed.
    bool handleButtonEvent(wxMouseEvent& event);
    /// Whether the click-outside rule keeps the closing click from the window beneath: for
    /// menus that close on a click outside and take the keyboard.
    bool closesAnywhere() const { return closeAnywhere && !takesOutsideClicks(); }
    bool takesOutsideClicks() const {
        return keepClosingClick && autoCloseOnClick && !showWithoutActivating;
    }
    /// Whether a press on the window at the screen point is a click outside the dialog that
    /// the dialog keeps from its window.
    bool isOutsideClickTarget(const wxWindow* target, const wxPoint& screen) const;
    void onSize(wxSizeEvent& event);
    void onDelayAutoClose(wxTimerEvent& event);
    void onMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void onScrollBarUpdated(wxCommandEvent& event);
    /// Ends a drag: the handlers of the drag go, the capture is released when still held.
    void endDrag();
    static std::set<KaDialogBase*>& ignoreForCancelAll();
    void endPseudoModalLoop();
    /// Ends the loop of the run: at once when it is the running loop, else as soon as the
    /// loops nested in it have returned.
    static void requestExit(PseudoModalRun& run);
    static std::map<int, KaDialogBase*>& registry();
    static std::set<KaDialogBase*>& openDialogs();

    static int nextDialogId;

    int result = NO_RESULT;
    bool openedAtLeastOnce = false;
    bool modalLoopRunning = false;
    wxPanel* outerPanel = nullptr;
    wxPanel* contentPanel = nullptr;
    bool border = true;
    bool centreAlways = false;
    bool centreOnFirstView = false;
    bool closeOnEscape = false;
    bool closeOnW = false;
    int* autoCloseMargin = nullptr;
    wxTimer delayTimer;
    bool leftDown = false;
    bool pressOutside = false;
    /// Where the leave rule last saw the pointer while the dialog was shown; none before the
    /// first look after each showing.
    std::optional<wxPoint> pointerAtLastLook;
    /// A click that began outside is under way: its events are consumed until its release.
    bool swallowingClick = false;
    bool keepClosingClick = false;
    bool closeAnywhere = false;
    bool lockAutoCloseOnClick = false;
    bool skipNextClick = false;
    bool delayedClick = false;
    bool resizedWhilePressed = false;
    bool autoCloseOnParentMoveOrResize = false;
    bool autoCloseOnClick = false;
    bool autoCloseOnMove = false;
    bool autoCloseOnHiddenHierarchy = false;
    bool autoCloseOnSplitter = false;
    bool autoCloseOnScroll = false;
    std::vector<wxWeakRef<wxWindow>> autoCloseScrollBars;
    /// The listed scroll bars bound now.
    std::vector<wxWeakRef<wxWindow>> boundScrollBars;
    /// Not owned: a window destroyed meanwhile is forgotten.
    wxWeakRef<wxWindow> focusWindowAfterShow;
    WeakWindowList<> dragAreas;
    /// The drag areas whose press is bound now (weakly: an area may die before the dialog).
    std::vector<wxWeakRef<wxWindow>> boundDragAreas;
    bool moveable = false;
    bool stayInDisplayWhileMoving = true;
    wxPoint dragGrab = wxDefaultPosition;
    /// The trigger button (a KaButton).
    wxWeakRef<wxWindow> trigger;
    /// The trigger's PRESSED signal, ended when the trigger is removed or replaced.
    ScopedHubConnection triggerConnection;
    int triggerAlign = wxALIGN_CENTER;
    bool alignOnOpen = true;
    int triggerSide = wxBOTTOM;
    WeakWindowList<> autoCloseIgnore;
    wxPoint lastMovedTo{0, 0};
    bool dragging = false;
    wxPoint openPosition = wxDefaultPosition;
    bool openPositionStayInDisplay = false;
    wxWindow* dialogWindow;
    wxSizerItem* contentSizerItem = nullptr;
    /// Pseudo-modal openings whose `open` has not returned, innermost last.
    std::vector<PseudoModalRun*> runs;
    bool modal = false;
    bool pseudoModal = false;
    int closeCode = STILL_OPEN;
    bool showWithoutActivating = false;
    int escapeCloseAction = CANCEL_CODE;
    int triggerCloseAction = CANCEL_CODE;
    int closeAction = CANCEL_CODE;
    int dialogId;
};

/// Suspends the click-outside rule of one dialog while alive (around work that opens other
/// windows from inside the dialog). The dialog is found by its window's id, again at the end,
/// so a dialog gone meanwhile is simply not found.
class LockAutoCloseOnClick {
public:
    explicit LockAutoCloseOnClick(int windowId);
    virtual ~LockAutoCloseOnClick();
    LockAutoCloseOnClick(const LockAutoCloseOnClick&) = delete;
    LockAutoCloseOnClick& operator=(const LockAutoCloseOnClick&) = delete;

    /// The dialog whose window has the id, or null.
    KaDialogBase* findDialogBase(int windowId) const;

private:
    int windowId;
};
