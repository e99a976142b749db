#pragma once

#include "commands/CustomProjectElement.h"
#include "editor/EditorActionObserveable.h"
#include "editorcore/EditorRecords.h"
#include "editorcore/Geometry.h"
#include "gui/CursorManager.h"
#include "gui/ExtendedMouseEvents.h"
#include "gui/GlobalEventManager.h"
#include "gui/PPISupport.h"
#include "gui/ScrollBar.h"
#include "gui/Themeable.h"
#include "gui/wxDrawingSupport.h"
#include "uihooks/EditorCaret.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Block;
class Comment;
class DataItem;
class Memo;
class Passage;
class DcTextMeasurer;
class Document;
class EditorModel;
class EditorStyles;
class TokenRenderer;
class BitmapTokenRenderer;
struct StyleLayerState;
class Project;
class EditorInputPolicy;
class QuotePolicy;
class SelectionOptionPanel;
class PersonsDropDownCtrl;
class CodeAssignmentDlg;
class AIComment;
class AIImpuls;
class AIQueryClient;
struct AIEventData;
class Conversation;
class DocRange;
struct CodeAssignmentDlgActionSlotData;
struct FeatureActionSlotData;
class wxFocusEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxMouseCaptureLostEvent;
class wxSizeEvent;
class wxTimerEvent;
enum class SelectionCopyType;

/// The transcript editor window: one owner-drawn window (no native text control) that shows the
/// blocks of its `EditorModel`, paints them through the device context, keeps its own vertical
/// scroll bar and follows the screen density. The model holds the content and the algorithms;
/// the window supplies measuring, painting, timers, focus and activation, and raises the
/// editor's actions on its hub.
///
/// Created disabled, empty, inactive and without focus; filling enables it, `clear` disables it.
/// It joins the live-editor list and the active-editor tracking in `connectComponents` and
/// leaves both in `disconnectComponents` (run by the destructor at the latest), and registers
/// with the editor preferences controller for the timestamp format and, unless it keeps its own
/// zoom, the global zoom. With the focus it reports its used project active (application undo
/// and redo then act on a custom project's stack). GUI thread only; never deleted from inside a
/// nested event loop.
class Editor : public wxWindow,
               public EditorActionObserveable,
               public Scrollable,
               public PPISupport,
               public wxDrawingSupport,
               public Themeable,
               public CustomProjectElement,
               public CursorAwareness,
               public GlobalEventCatcher,
               public ExtendedMouseEventObserver {
public:
    static constexpr int WRITE_BUFFER_TIMER_ID = 124;
    static constexpr int CARET_TIMER_ID = 156;
    static constexpr int RENDER_TIMER_ID = 158;
    static constexpr int SCROLL_BAR_ID = 950;
    /// The speaker drop-down at the caret (the selection option panel's speakers share it).
    static constexpr int PERSON_DROP_DOWN_ID = 296;
    static constexpr int WRITE_BUFFER_INTERVAL_MS = 50;
    static constexpr int CARET_INTERVAL_MS = 500;
    /// The caret blinks this many times after the last key, click or focus and then stays shown:
    /// an editor nobody touches costs nothing (a blinking caret repaints twice a second, more
    /// than the rest of an idle window together).
    static constexpr int CARET_BLINKS = 2;
    /// How far beyond the part to paint a line is still drawn: every line whose box meets the
    /// part is drawn anyway, this is for ink reaching out of a line's box (a glyph's overhang).
    /// Each line more costs its text and timestamps while the clip hides all of it.
    static constexpr int CLIP_OVERLAP = 6;
    static constexpr int RENDER_DELAY_MS = 200;
    /// The theme of the text editors.
    static constexpr Theme DEFAULT_THEME = Theme::TRANSCRIPT_EDITOR;
    /// The paragraph numbers' colour while the pointer is not on them.
    static const wxColour PARAGRAPH_NUMBER_CLR;

    /// A paragraph number drawn by the last paint: its block, its number counted from 0 and
    /// its hit rectangle (window coordinates).
    struct ParagraphNumber {
        Block* block = nullptr;
        int number = 0;
        wxRect rect;
    };

    Editor(wxWindow* parent, wxWindowID id, Theme theme = DEFAULT_THEME);
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    EditorModel& getModel() { return *model; }
    const EditorModel& getModel() const { return *model; }

    // --- component -----------------------------------------------------------------------------
    void setData(const EditorData& data);
    EditorData getData() const;
    /// Joins the live-editor list, the active-editor tracking, the registries (through the
    /// model) and the person registry's changes. Run by the constructor.
    void connectComponents();
    /// Leaves them again; safe to run twice.
    void disconnectComponents();
    /// Adds the document range (length below 1: the whole content) as blocks; enables the
    /// window. Does not render.
    void addText(const std::shared_ptr<Document>& document, int start = 0, int length = -1);
    void clear();

    // --- actions, style and state --------------------------------------------------------------
    /// Raises the action to the subscribers in connection order; returns their combined result.
    SlotResult notifyEditorAction(EditorAction action) override;
    /// Stores the flags, applies the combined zoom again and keeps the global zoom registration
    /// in step with `EDITOR_STYLE_OWN_ZOOM`.
    void setEditorStyle(int style);
    int getEditorStyle() const;
    /// Registered for the global zoom exactly while the style follows it.
    void syncGlobalZoomRegistration();
    bool isDirty() const;
    EditorState& getState();
    /// The memo display switch (see `EditorModel::setShowMemos`); the window is repainted.
    void setShowMemos(bool show);
    bool isShowMemos() const;
    /// The selection option panel's memo button: a comment with its memo on the handled
    /// passage, the caret in the memo and the keyboard focus here; the selections cleared, the
    /// play range reset and the panel hidden.
    void onMemoButton(wxCommandEvent& event);

    // --- activation and focus ------------------------------------------------------------------
    /// On: shows the caret and raises ACTIVE. Off: removes the selections (SELECTIONS_CLEARED
    /// when there were any), closes the popup, hides the caret and raises INACTIVE.
    void activate(bool on);
    bool isActive() const { return active; }
    bool hasEditorFocus() const { return hasFocus; }
    bool isCaretShown() const { return caretShown; }
    /// Shows or hides the caret (while a search bar is open its field has the caret).
    void showCaret(bool on);
    bool AcceptsFocus() const override { return IsEnabled(); }
    void SetFocus() override { wxWindow::SetFocus(); }
    bool SetBackgroundColour(const wxColour& colour) override;
    /// Keeps the box of what was asked for since the last paint (`getRequestedRepaint`).
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

    // --- caret ---------------------------------------------------------------------------------
    std::optional<CaretLocation> getCaretLocation() const;
    /// Commits the typing buffer and places the caret at the document position (beyond the end
    /// or negative: the end); byUser raises CARET_MOVED_BY_USR. Returns the position used.
    int setCaretPosition(int position, const std::shared_ptr<Document>& document, bool byUser);
    void setCaretPositionAndScroll(int position, const std::shared_ptr<Document>& document,
                                   int scrollFlags);
    /// The caret rectangle stored by the last paint (window coordinates); empty when none.
    wxRect getPaintedCaretRect() const { return paintedCaretRect; }
    /// Whether the caret is in its visible blink phase.
    bool isCaretVisible() const { return caretShown && blinkOn; }
    /// Whether the caret still blinks (it stops shown a moment after the last key, click or
    /// focus).
    bool isCaretBlinking() const { return caretTimer.IsRunning() && caretShown && hasFocus; }
    std::optional<RelativeCaretPos> getRelativeCaretPos() const;
    bool setRelativeCaretPos(const RelativeCaretPos& value);

    // --- typing --------------------------------------------------------------------------------
    /// Commits the typing buffer at the caret as one undo step (see `EditorModel::writeBuffer`).
    void writeBuffer();
    /// The same from a destructor: a failure is logged, never thrown.
    void commitBufferQuietly() noexcept;
    /// Whether the editor holds any selection (the Edit menu's copy and cut ask it).
    bool hasSelections() const;
    /// Selects the whole content (the Edit menu's and the keyboard's select all); returns the
    /// number of selections.
    int selectAll();
    /// Plain Return breaks no line (the prompt editors): it only raises ENTER_PRESSED.
    void setSuppressEnter(bool value);
    void setInputPolicy(std::shared_ptr<EditorInputPolicy> policy);
    /// The quote lines' policy (`EditorModel::createTextViewQuotePolicy` and others): every
    /// shown block takes it at the next render; an empty pointer keeps the current one.
    void setQuotePolicy(std::shared_ptr<QuotePolicy> policy);
    /// Text typed at the caret as the character handler takes it (nothing without a caret, in a
    /// read-only document or on a speaker label): cleaned as text from outside,
    /// asked of the input policy with the pending buffer, then buffered; EDITOR_TYPING. False
    /// when nothing was taken.
    bool typeText(const kastr& text);
    /// The code point typed as one character (Alt with keypad digits): only U+0001..U+10FFFF
    /// outside the surrogates.
    bool typeCodePoint(int codePoint);
    /// The keypad digits collected while Alt is held.
    const std::vector<int>& getAltNumpadCodes() const { return altNumpadCodes; }

    // --- clipboard (EditorClipboard.cpp) -------------------------------------------------------
    /// Copies the selections to the process-wide program clipboard (a refusal is logged; the
    /// selections stay).
    void copySelectionsToClipboard(SelectionCopyType type);
    /// The Edit menu's and the keys' copies; each raises EDITOR_TYPING afterwards.
    void copyWithoutReference();
    void copyWithReference();
    void copyOnlyReference();
    /// Copies the selections without reference, then deletes their text in one undo step
    /// (read-only documents are copied, not deleted); EDITOR_TYPING.
    void cut();
    /// Pastes the process-wide program clipboard's content or the system clipboard's text in
    /// place of the selections or at the caret, one undo step; EDITOR_TYPING.
    void paste();
    /// The copy-type preference: true (the default) copies with reference on Ctrl+C.
    static bool isCopyTypeWithReference();
    /// The hint that Ctrl+C copies the source too, naming the key that copies without it;
    /// nothing once the user silenced it.
    static void showCopyHint();

    // --- selection options -----------------------------------------------------------------------
    /// The bar beside the handled passage (memo, AI, speakers, play); built, hidden, on the
    /// first call (or the first time a passage is handled): an editor without one is built
    /// several times faster, the bar being a top-level window.
    SelectionOptionPanel* getSelectionOptionPanel();
    /// Refreshes the bar beside the handled passage; builds it only when there is a passage for
    /// it to stand beside.
    void showSelectionButtons();
    /// A plain Tab (or keypad Tab) refreshes the bar and moves the focus into it; true when it
    /// did. Any other key, or a bar without a focusable control: false.
    bool focusSelectionOptionPanelByKey(const wxKeyEvent& event);
    /// Whether a memo may be created on the handled passage (the memo button shows only then).
    bool canCreateMemo() const;
    /// The editor's switches for the two AI actions; each set refreshes the bar at once.
    void setAiImpulseCreationEnabled(bool on);
    bool isAiImpulseCreationEnabled() const;
    void setAiDialogCreationEnabled(bool on);
    bool isAiDialogCreationEnabled() const;

    /// The selection option panel's play button (see `EditorModel::onPlayButton`).
    void onPlayButton(wxCommandEvent& event);

    // --- AI comments and dialogs (EditorAIComments.cpp) ----------------------------------------
    /// The AI menu of the bar: `SelectionOptionPanel::ID_AI_IMPULSE` asks for the impulse's
    /// prompt on the handled passage and creates the impulse after Submit;
    /// `SelectionOptionPanel::ID_AI_DIALOG` starts an AI dialog on it (through
    /// `AIDialogRequests`). Each ends silently unless the availability allows the action; other
    /// ids are ignored. Bound only while an AI creation feature is on.
    void onAIMenuButton(wxCommandEvent& event);
    /// Binds or unbinds the AI menu's ids after the features.
    SlotResult onFeature(FeatureActionSlotData data);
    bool isAIMenuBound() const { return aiMenuBound; }
    /// An AI comment with its impulse on the range (one undo step) when the availability
    /// allows it, the question ("You: " in bold, the prompt, a line break) written into the
    /// impulse outside the undo history unless the prompt is empty, the source conversation
    /// with the user's prompt sent, and the impulse shown. The new impulse, or null.
    std::shared_ptr<AIImpuls> createAIComment(const DocRange& range, const wxString& prompt,
                                              const Conversation& source);
    /// The same on the handled passage, its source conversation built from a copy of it.
    std::shared_ptr<AIImpuls> createAIComment(const wxString& prompt);
    /// An impulse on the handled passage without a prompt: the passage itself, its paragraphs
    /// numbered, is the query.
    std::shared_ptr<AIImpuls> createAIComment();
    /// Shows the new impulse below its commented line with the caret behind its answer's range
    /// (at its start when no answer is pending) and the keyboard focus here, and scrolls to the
    /// caret.
    void showCreatedImpuls(const std::shared_ptr<AIComment>& comment,
                           const std::shared_ptr<AIImpuls>& impulse);
    /// The client the impulses' queries go to (null: the process-wide one). It must outlive
    /// the editor.
    void setQueryClient(AIQueryClient* client) { queryClient = client; }
    /// Escape in an impulse whose answer is still streaming: the query is cancelled; what
    /// arrived of the answer stays, marked as the model's. False when no query was pending.
    bool cancelAIQueryAtCaret();

    // --- speakers (EditorSpeakerDropDown.cpp) --------------------------------------------------
    /// The speaker drop-down shown under the speaker label at the caret; built, hidden, on the
    /// first call or the first time it is to be shown.
    PersonsDropDownCtrl* getPersonDropDown();
    /// Shows the drop-down under (or above) the label the user moved the caret onto, sized
    /// like the label and with the speaker at the caret selected; hides it otherwise; leaves
    /// it alone while its list is open. Run by every paint.
    void updatePersonDropDown();
    /// A plain Tab (or keypad Tab) opens the shown drop-down's list; true when it did. Offered
    /// every key first by the key handlers.
    bool openPersonDropDownPopupByKey(const wxKeyEvent& event);
    /// A committed choice of a speaker drop-down (this one or the selection option panel's):
    /// the speaker of that name is assigned (see `EditorModel::assignPersonByName`) and the
    /// focus comes back here; nothing applied leaves the focus where it is. Other handlers see
    /// the event too.
    void onPersonPopup(wxCommandEvent& event);

    // --- code assignment popup (EditorCodeAssignmentPopup.cpp) ---------------------------------
    /// The popup of the codings and comments under a click; built on the first call or the
    /// first click that opens it.
    CodeAssignmentDlg* getCodeAssignmentPopup();
    /// A click's release at the window point: in the underline band of a line, with no
    /// selection, the popup opens with the codings and comments there (an unambiguous one gets
    /// the handles at once); anywhere else it closes.
    void openCodeAssignmentPopupAt(const wxPoint& point);
    void closeCodeAssignmentPopup();
    /// Places the popup centred below the click's line (content caret rectangle) and its lanes.
    void setCodeAssignmentDlgPos(const CoreRect& contentCaret, int passages);
    /// The popup changed: a deleted coding's text is selected, a picked passage gets the
    /// handles and closes the popup.
    SlotResult onCodeAssignmentChanged(CodeAssignmentDlgActionSlotData data);

    // --- keys and mouse ------------------------------------------------------------------------
    /// The character handler (bound to the window; public for the key tests).
    void onChar(wxKeyEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    /// A left-button release anywhere while a drag of the editor runs ends the drag.
    bool handleEvent(wxEvent& event) override;

    // --- mouse (EditorMouse.cpp) ---------------------------------------------------------------
    // The press is the window's own; counted clicks, drags and plain moves come from the mouse
    // watcher. Public for the tests that drive them.
    void onClickDown(wxMouseEvent& event);
    /// A click series: the release's work, then a double or triple click's; EDITOR_CLICKED.
    void onClick(int count, const wxMouseEvent& event) override;
    /// A click's release: paragraph numbers select, the modifiers keep or clear the
    /// selections, a timestamp raises TIMESTAMP_CLICKED with its media time.
    void onClickUp(const wxMouseEvent& event);
    /// The word at the caret becomes the selection (with Ctrl one more).
    void onDoubleClick(const wxMouseEvent& event);
    /// The block under the pointer becomes the selection (with Ctrl one more).
    void onTrippleClick(const wxMouseEvent& event);
    void onDragBegin(wxMouseEvent& event) override;
    void onDrag(wxMouseEvent& event) override;
    /// One drag step to the window point (half a line lower: the underline band belongs to
    /// its line); also run while the view scrolls under a held button.
    void onDragging(const wxPoint& point);
    /// A drag step of the held passage handle.
    void dragHandle(const wxPoint& point);
    void onDragEnd(wxMouseEvent& event) override;
    void onMouseMove(wxMouseEvent& event) override;
    /// Whether a press of the editor waits for its release or drag.
    bool isClickPending() const { return clickDownPoint != wxPoint(-1, -1); }
    /// Whether the editor holds the mouse for a drag.
    bool isDragRunning() const { return dragRunning; }
    /// The I-beam is shown (between the margins, off the paragraph numbers and the handles).
    bool isTextCursorShown() const { return textCursorShown; }
    /// The passages under the lanes at the pointer (hand cursor), from the last move.
    const std::vector<std::shared_ptr<Passage>>& getHoveredPassages() const {
        return hoveredPassages;
    }
    /// The comments of the marker under the pointer, from the last move.
    const std::vector<std::weak_ptr<Comment>>& getHoveredMarkerComments() const {
        return hoveredMarkerComments;
    }
    /// The hover's tool tip ("Collapse" or "Expand" over a marker), empty when none.
    const wxString& getHoverToolTip() const { return hoverToolTip; }
    /// The hand is shown (over a clickable quote line or a play button).
    bool isHandCursorShown() const { return pointerCursor == PointerCursor::HAND; }
    /// The memo whose delete icon is under the pointer (null: none) and whether the pointer is
    /// on the icon's square, from the last move.
    std::shared_ptr<Memo> getHoveredDeleteTarget() const { return hoveredDeleteTarget.lock(); }
    bool isDeleteIconHovered() const { return deleteIconHovered; }

    // --- rendering, fonts and zoom -------------------------------------------------------------
    void renderAll(bool onlyDirty, const kastr& progressText);
    void delayedRenderAll(bool onlyDirty, const kastr& progressText);
    int getRenderCount() const;
    /// The editor font (its monospaced state follows from its face name).
    void setFont(const wxFont& font);
    const wxFont& getEditorFont() const { return editorFont; }
    bool isMonoEnabled() const;
    void setFixedWidth(int chars);
    int getFixedWidth() const;
    void setMaxUnderlines(int lanes);
    /// A scalable top margin that outlasts theme changes (a memo editor's gap below its tabs).
    void setMarginTopBase(const BaseSize<int>& base);
    /// The memo blocks' paddings (horizontal: their background; vertical: their background and
    /// every block's memo bottom padding) in place of the standard ones, scaled like them; the
    /// blocks are laid out again.
    void setHorizontalMemoPaddingBase(const BaseSize<int>& base);
    void setVerticalMemoPaddingBase(const BaseSize<int>& base);
    /// The passage handles' unscaled size (editors embedded in dialogs use a smaller one).
    void setPassageHandlerRectBase(const BaseSize<int>& base);
    /// The colour of the scroll bar's position marker.
    void setScrollBarPickerClr(const wxColour& colour);
    void setShowUnderlines(bool show);
    void setZoom(double z);
    void doZoom(double delta);
    double getZoom() const;
    void setGlobalZoomFactor(double factor, bool resetLocal);
    /// The text shown as large as in the text fields.
    void resetZoomToKaTextCtrl();

    // --- placeholder and paragraph numbers -----------------------------------------------------
    void setPlaceholder(const wxString& text);
    const wxString& getPlaceholder() const { return placeholder; }
    bool shouldShowPlaceholder() const;
    const std::vector<ParagraphNumber>& getParagraphNumbers() const { return paragraphNumbers; }
    std::optional<ParagraphNumber> getParagraphNumberOn(const wxPoint& point) const;

    // --- painting ------------------------------------------------------------------------------
    void draw() override;
    /// A repaint after the view scrolled over unchanged content: the window's last picture
    /// moves with the scroll at the next paint and only what it uncovered is drawn anew.
    void refreshScrolled();
    /// The rows from `top` down (window coordinates) move by `shift` as painted: the window's
    /// last picture is moved at once, and what waited to be drawn there, what lies under the
    /// pointer and the rows uncovered at the bottom are drawn at the next paint. Without a
    /// picture the rows are repainted.
    void moveRows(int top, int shift);
    /// The content above the view grew by `shift` rows with the scroll position: the picture
    /// still shows the view's text, now at the moved scroll position.
    void followContentAbove(int shift);
    /// The moves of `moveRows` made on the picture since the last paint, each as its top and
    /// shift.
    const std::vector<std::pair<int, int>>& getRequestedMoves() const { return requestedMoves; }
    /// The box around the repaints asked for since the last paint, in window coordinates
    /// (empty when none waits).
    const wxRect& getRequestedRepaint() const { return requestedRepaint; }
    /// The background colour of the styles (the highlighted one while highlighted), else the
    /// window's own.
    wxColour determineBackgroundColor() const;
    /// The pointer position painting uses instead of the real pointer (null: the real one).
    /// Hover effects follow it.
    void overridePointer(std::optional<wxPoint> point);
    /// Renders token images in the window's fonts for the blocks' paints.
    TokenRenderer& getTokenRenderer();

    // --- lines kept between paints -------------------------------------------------------------
    // Each block keeps what its paint needs (its tokens' sizes and images) until its text,
    // style, width, zoom or font changes. While the program is idle after a paint, the blocks
    // within a quarter of the window's height above the view and half of it below get theirs
    // too, nearest first, so a wheel step or the scroll of a Return draws the rows it uncovers
    // from kept images; the band grows while the images kept stay under 1.6 times those of the
    // visible blocks. Past twice those, the blocks farthest from the view give theirs up until
    // the kept ones are under 1.6 times again.
    /// The memory of every token image the editor keeps (all blocks).
    std::size_t getKeptImageBytes() const;
    /// The memory of the token images of the blocks the window shows.
    std::size_t getVisibleImageBytes() const;
    /// One step of that idle work (one block prepared or dropped); whether work remains.
    /// Nothing while a paint waits.
    bool keepLinesAroundView();
    /// Drops every kept token image: the next paint makes them anew.
    void dropKeptLines();
    DcTextMeasurer& getMeasurer() { return *measurer; }
    ScrollBar* getScrollBar() const { return scrollBar; }

    // --- scrolling and sizes -------------------------------------------------------------------
    wxSize getScrollViewSize() override;
    wxSize getScrollSize() override;
    void scroll(int position) override;
    void updateSizes() override;
    void afterPPIChanged() override;
    /// The scroll bar's arrow step: the font's point size times the zoom.
    void updateScrollBarLineHeight();
    int getParagraphNumberGap() const { return *paragraphNumberGap; }
    int getUnderlineMarkHeight() const { return *underlineMarkHeight; }

    // --- custom project ------------------------------------------------------------------------
    /// Works on the project instead of the active one (null: the active one again); raises
    /// PROJECT_CHANGED when the used project changes.
    void setCustomProject(const std::shared_ptr<Project>& project);
    bool usesCustomProject() const;
    /// The custom project when one is set, else the active project.
    std::shared_ptr<Project> getUsedProject() override;

protected:
    void useApplyTheme(Theme theme) override;
    void useHighlight() override;

private:
    class View;
    enum class PointerCursor { NONE, TEXT, HAND, ARROW };

    void createCodeAssignmentPopup();
    void destroyCodeAssignmentPopup();
    void onSize(wxSizeEvent& event);
    /// Paints through the window's last picture (`frame`): what was asked for since the last
    /// paint is drawn into it, moved first by the scroll since then, and the part the toolkit
    /// exposes is copied from it onto the window.
    void onPaint(wxPaintEvent& event);
    /// Moves the last picture by the scroll since it was painted and returns what must be drawn
    /// anew: the uncovered strip, and where the parts held in place rather than moved with the
    /// text (the number of the paragraph above the top, what lies under the pointer) were and
    /// are.
    wxRegion moveFrame(int shift);
    /// The rows around the window row where hover states under the pointer are drawn: the line
    /// there, a comment marker's size or a paragraph number's padded box from it.
    wxRect pointerBand(int y) const;
    /// Whether a paint with the pointer at the window point draws anything there in a hover
    /// look (a timestamp, a speaker, a quote line or play button, a follow-up link, a memo's
    /// surface or delete icon); the columns beside the text (paragraph numbers, comment
    /// markers) and a layout not yet known always count. Where nothing reacts, the text
    /// moving under a resting pointer needs no band drawn anew around it.
    bool hoverReactsAt(const wxPoint& point) const;
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onWriteBufferTimer(wxTimerEvent& event);
    void onCursorRefresh(wxTimerEvent& event);
    /// Starts the caret's blinking anew (the next `CARET_BLINKS` blinks).
    void startCaretBlink();
    /// Asks for the caret's rectangle to be shown again (shown or hidden by its blink).
    void refreshCaret();
    /// After a paint that showed the picture or drew onto the window: draws the caret onto the
    /// window when `draw` (over what the picture showed), and asks for the parts of the caret
    /// as last drawn and as it stands now that the paint's update region did not cover.
    void followCaretOnWindow(wxDC& window, bool draw, bool pictureKept);
    void onRenderTimer(wxTimerEvent& event);
    /// Lays out a slice of the blocks that stand with estimated heights, while asked to.
    void onIdleLayout(wxIdleEvent& event);
    void onScrollEvent(wxCommandEvent& event);
    void onWheel(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    /// Ends the editor's side of a drag: the selections announced, the catcher and the
    /// capture released.
    void finishDrag();
    /// The handles' knobs and stems, after the blocks.
    void drawPassageHandles();
    /// The comment markers of the visible lines (recalculated when dirty), left of the scroll
    /// bar: filled while all their comments' memos unfold, more opaque under the pointer.
    void drawCommentMarkers(const wxColour& background, const wxPoint& mouse);
    /// The surfaces behind the visible memo blocks in their colours (hovered ones lighter), a
    /// code's memo with a colour bar in the code's colour.
    void drawMemoSurfaces(Block* first, int firstTop, const std::shared_ptr<DataItem>& caretTarget);
    /// A memo of a hovered marker's comment, of the popup's hovered comment, or under its
    /// hovered delete icon.
    bool isMemoHovered(const std::shared_ptr<Document>& document) const;
    /// The delete icon of the memo under the pointer: 50 % opaque, 70 % over its square.
    void drawMemoDeleteIcon(const wxColour& background, const wxPoint& mouse);
    /// Follows the delete target under the window point; true when what is painted changed.
    bool updateMemoDeleteTargetAt(const wxPoint& point);
    void clearMemoDeleteHover();
    /// A release inside a delete icon's square deletes its memo (the only memo of a comment
    /// with the comment); false when none was hit.
    bool deleteMemoFromIconAt(const wxPoint& point);
    /// The release over a comment marker toggles its comments' memos; false when none is hit.
    bool toggleCommentMarkerAt(const wxPoint& point);
    /// The cursor of the place under the pointer, set only when it changes.
    void setPointerCursor(PointerCursor cursor);
    /// The hover's tool tip (empty: none), set only when it changes.
    void setHoverToolTip(const wxString& tip);
    static bool sameOwners(const std::vector<std::weak_ptr<Comment>>& a,
                           const std::vector<std::weak_ptr<Comment>>& b);
    /// The window point moved down by half the line space, clamped to the content.
    wxPoint withLineOffset(const wxPoint& point) const;
    /// The block under the window point with the point local to it; null when none.
    Block* blockUnder(const wxPoint& point, wxPoint& local) const;
    /// Ctrl+Return: the focus to the next (backward: previous) control of the parent.
    void moveFocus(bool backward);
    bool handleHotkey(wxKeyEvent& event);
    bool handleFixedKey(wxKeyEvent& event);
    /// A movement key: with Shift the keyboard selection follows the caret, without it the
    /// selections are cleared.
    void moveCaretByKey(int code, bool ctrl, bool shift);
    void createPersonDropDown();
    /// The AI menu's ids bound exactly while an AI creation feature is on.
    void updateAIMenuBinding();
    /// The handled passage trimmed; an empty range on the null document without one.
    std::shared_ptr<Passage> trimmedHandledPassage() const;
    void drawBackground(const wxColour& colour);
    void drawPlaceholder();
    /// Draws the number when it meets the parts to paint; its hit area is kept either way.
    void drawParagraphNumber(int number, const wxString& text, const wxPoint& point,
                             const wxSize& extent, Block* block, const wxPoint& mouse);
    /// The part of the window the running paint covers: the device context's clipping box and,
    /// in a paint of the window, its update region's box; the whole window otherwise.
    wxRect paintArea();
    /// The rectangle meets one of the parts the running paint draws.
    bool meetsPaint(const wxRect& rect) const;
    void applyMargins();
    /// The blocks' scalable sizes at the current density and the handles' scale.
    void applyBlockSizes();
    EditorStyles& editorStyles() const;
    void updateMeasurerDc();
    std::optional<wxPoint> pointerPosition() const;
    /// The style layers of the blocks' paints as they stand (selections, search, hovers).
    void fillPaintLayers(StyleLayerState& layers,
                         const std::shared_ptr<DataItem>& caretTarget) const;

    std::unique_ptr<DcTextMeasurer> measurer;
    std::unique_ptr<BitmapTokenRenderer> tokenRenderer;
    std::unique_ptr<View> view;
    std::unique_ptr<EditorModel> model;

    wxTimer writeBufferTimer;
    wxTimer caretTimer;
    wxTimer renderTimer;
    /// The model asked for its estimated blocks to be laid out while the program is idle.
    bool idleLayoutAsked = false;
    /// A paint ran since the lines around the view were last prepared.
    bool keptLinesAsked = false;
    /// The kept images passed the allowance: blocks give theirs up until the band's mark.
    bool dropping = false;
    ScrollBar* scrollBar = nullptr;
    // The three popups, each built on first use (null until then).
    SelectionOptionPanel* selectionOptionPanel = nullptr;
    CodeAssignmentDlg* codeAssignmentPopup = nullptr;
    ScopedConnections codeAssignmentConnections;
    ScopedConnections featureConnections;
    AIQueryClient* queryClient = nullptr;
    bool aiMenuBound = false;
    ScopedConnections answerPieceConnections;
    /// A caret that a piece of a streaming answer left inside the answer goes behind it, so
    /// that what the user types there goes on after the answer (and is never refused).
    SlotResult onAnswerPiece(AIEventData data);
    /// The impulse whose query was still opening when it was shown: once the query starts, a
    /// caret still where its answer goes is put behind the answer's label.
    std::weak_ptr<Document> openingImpulse;
    ScopedConnections queryStartConnections;
    SlotResult onQueryStarted(AIEventData data);

    bool active = false;
    bool hasFocus = false;
    bool caretShown = false;
    bool blinkOn = true;
    int blinksLeft = 0;
    bool connected = false;
    wxRect paintedCaretRect;
    /// The window's kept picture is being drawn: it never holds the caret, which goes onto the
    /// window after it (rows moved within the picture would carry a caret along).
    bool drawingPicture = false;
    /// Where the caret stands on the window as the last paint drew it (empty: nowhere).
    wxRect caretOnWindow;
    wxFont editorFont;
    wxString placeholder;
    std::vector<ParagraphNumber> paragraphNumbers;
    wxRect requestedRepaint;
    /// The window's picture as the last paint left it, the scroll position it shows, and what
    /// has been asked to repaint since, each part with the scroll position of its request (the
    /// text it covered has moved with the scroll since). Without a picture, or with
    /// `frameWhole`, the next paint draws all.
    wxBitmap frame;
    wxBitmap spareFrame;
    int framePosition = 0;
    bool frameWhole = true;
    std::vector<std::pair<wxRect, int>> frameDirty;
    std::vector<std::pair<int, int>> requestedMoves;
    /// Where the pointer stood (window coordinates) at the last paint, if over the window.
    std::optional<wxPoint> framePointer;
    /// The parts of the window the picture's paint draws in one pass (empty: the paint area).
    std::vector<wxRect> paintParts;
    /// The parts the running draw covers, each within the paint area.
    std::vector<wxRect> drawnParts;
    /// The last paint drew something under `framePointer` in its hover look.
    bool frameHoverShown = false;
    /// Rows moved under the pointer since the last paint: what now lies there may be hovered.
    bool rowsMovedUnderPointer = false;
    std::optional<wxPoint> pointerOverride;
    std::vector<int> altNumpadCodes;
    /// A drag's release is caught anywhere while this lives.
    ObserverRegistration releaseCatcher;
    wxPoint clickDownPoint{-1, -1};
    wxPoint dragOffset{0, 0};
    int lastDragCaret = -1;
    bool dragRunning = false;
    bool timestampHover = false;
    bool paragraphNumberHover = false;
    bool textCursorShown = false;
    /// The pointer is over coding or comment lanes, over a comment marker.
    bool underlineHover = false;
    bool commentMarkerHover = false;
    /// The passages under the lanes at the pointer, painted in their hover colours.
    std::vector<std::shared_ptr<Passage>> hoveredPassages;
    /// The comments of the marker under the pointer, their memos and passages emphasised.
    std::vector<std::weak_ptr<Comment>> hoveredMarkerComments;
    PointerCursor pointerCursor = PointerCursor::NONE;
    /// The memo whose surface lies under the pointer (its comment emphasised in the text).
    std::weak_ptr<Memo> hoveredMemoSurface;
    /// The delete target under the pointer with its square and icon (zero: none), and whether
    /// the pointer is inside the square.
    std::weak_ptr<Memo> hoveredDeleteTarget;
    CoreRect hoveredDeleteSquare{0, 0, 0, 0};
    CoreRect hoveredDeleteIcon{0, 0, 0, 0};
    bool deleteIconHovered = false;
    /// The press went down on a delete icon: it starts no selection.
    bool pressOnDeleteIcon = false;
    wxString hoverToolTip;
    /// What of a quote line lies under the pointer (drawn highlighted): its block and part.
    std::pair<const Block*, int> quoteHover{nullptr, 0};
    wxSize lastWindowSize;

    int* commentMarkerSize = nullptr;
    int* underlineMarkHeight = nullptr;
    int* paragraphNumberGap = nullptr;
    /// The top margin set by setMarginTopBase; null: the theme's.
    int* marginTopOverride = nullptr;
    std::optional<BaseSize<int>> passageHandlerRectBase;
    int* paragraphNumberPadding = nullptr;
    int* memoHorizontalPadding = nullptr;
    int* memoVerticalPadding = nullptr;
    int* quoteSpaceHeight = nullptr;
    int* memoDocumentSpaceHeight = nullptr;
    int* colorBarWidth = nullptr;
    PersonsDropDownCtrl* personDropDown = nullptr;
    /// The height base last given to the drop-down (-1: none yet).
    int personDropDownHeightBase = -1;
};
