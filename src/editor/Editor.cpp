#include "editor/Editor.h"

#include "controls/KaButton.h"
#include "data/Code.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/Memo.h"
#include "data/Passage.h"
#include "editor/CodeAssignmentDlg.h"
#include "editor/DcBlockPainter.h"
#include "editor/DcTextMeasurer.h"
#include "editor/EditorSyncController.h"
#include "editor/LiveEditors.h"
#include "editor/PreferenceEditorController.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorView.h"
#include "editorcore/PassageHandles.h"
#include "editorcore/StyleLayers.h"
#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/DrawingSupport.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiConverter.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/ImageResources.h"
#include "pgf/ButtonStyles.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "utils/MainLoopGate.h"
#include "utils/PrefIds.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/region.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>

namespace {

/// Whether nothing waits in the toolkit's loop: no input, paint or timer, and no queued call.
/// False outside a running loop.
bool nothingWaits() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop && !loop->Pending() && !(wxTheApp && wxTheApp->HasPendingEvents());
}

} // namespace

const wxColour Editor::PARAGRAPH_NUMBER_CLR(128, 132, 135, 255);

/// The model's window: repaints, sizes, the pointer, the measurer, the actions, the scroll bar,
/// the render timer and enabling, all on the editor window.
class Editor::View final : public EditorView {
public:
    explicit View(Editor& editor) : editor(editor) {}

    void repaint() override { editor.Refresh(false); }
    void repaintScrolled() override { editor.refreshScrolled(); }
    void moveRows(int top, int shift) override { editor.moveRows(top, shift); }
    void repaintRect(const CoreRect& rect) override {
        editor.RefreshRect(wxRect(rect.x, rect.y, rect.width, rect.height), false);
    }
    CoreSize getWindowSize() const override {
        const wxSize size = editor.GetClientSize();
        return {size.x, size.y};
    }
    std::optional<CorePoint> getPointerPosition() const override {
        const std::optional<wxPoint> point = editor.pointerPosition();
        if (!point)
            return std::nullopt;
        return CorePoint{point->x, point->y};
    }
    EditorTextMeasurer& getMeasurer() override { return *editor.measurer; }
    TokenRenderer* getTokenRenderer() override { return editor.tokenRenderer.get(); }
    // The hub alone: the model refreshes the input limit state after EDITOR_TYPING itself.
    void notifyEditorAction(EditorAction action) override {
        editor.EditorActionObserveable::notifyEditorAction(action);
    }
    void closePopup() override { editor.closeCodeAssignmentPopup(); }
    void updateScrollBar(int position, int, int lineHeight) override {
        ScrollBar* bar = editor.scrollBar;
        if (!bar)
            return;
        bar->setLineHeight(lineHeight);
        bar->getScrollLength();
        // Drawn with the editor's own repaint, which follows every scroll: painted at once, the
        // bar's update drew every window waiting for a paint (the editor too) in between, and a
        // memo loaded and then scrolled to its stored place paid that twice.
        if (bar->getScrollPosition() != position)
            bar->setCurScrollPos(position, false);
        bar->autoShowHide();
        // The content's height changes with edits too, and the picker's length with it.
        bar->followContent();
    }
    void startRenderTimer() override { editor.renderTimer.StartOnce(RENDER_DELAY_MS); }
    void requestIdleLayout() override {
        editor.idleLayoutAsked = true;
        wxWakeUpIdle();
    }
    void contentMovedAbove(int shift) override { editor.followContentAbove(shift); }
    void startWriteBufferTimer() override {
        if (!editor.writeBufferTimer.IsRunning())
            editor.writeBufferTimer.StartOnce(WRITE_BUFFER_INTERVAL_MS);
    }
    void setEnabled(bool enabled) override { editor.Enable(enabled); }
    bool isSelectionModifierDown() const override {
        return wxGetKeyState(WXK_CONTROL) || wxGetKeyState(WXK_SHIFT);
    }
    void showSelectionButtons() override { editor.showSelectionButtons(); }
    void setPlayButtonSelected(bool selected) override {
        if (editor.selectionOptionPanel)
            if (KaButton* button = editor.selectionOptionPanel->getPlayButton())
                button->setSelected(selected);
    }
    void yieldForProgress() override {
        editor.Update();
        // Input waits in the queue until the operation is over: a key or click handled now
        // could change the text the operation is working through.
        // No document operation starts in here either.
        MainLoopGate::NestedWait yield;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
    }

private:
    Editor& editor;
};

Editor::Editor(wxWindow* parent, wxWindowID id, Theme theme)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE,
               "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<EditorStyles>(Theme::NO_THEME)),
      wxDrawingSupport(this), ExtendedMouseEventObserver(this),
      writeBufferTimer(this, WRITE_BUFFER_TIMER_ID), caretTimer(this, CARET_TIMER_ID),
      renderTimer(this, RENDER_TIMER_ID) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    initCursorAwareness(this);

    commentMarkerSize = addScalableSize(BaseSize<int>(24));
    underlineMarkHeight = addScalableSize(BaseSize<int>(3));
    paragraphNumberGap = addScalableSize(BaseSize<int>(13));
    paragraphNumberPadding = addScalableSize(BaseSize<int>(10));
    memoHorizontalPadding = addScalableSize(BaseSize<int>(14));
    memoVerticalPadding = addScalableSize(BaseSize<int>(9));
    quoteSpaceHeight = addScalableSize(BaseSize<int>(16));
    memoDocumentSpaceHeight = addScalableSize(BaseSize<int>(25));
    colorBarWidth = addScalableSize(COLOR_BAR_WIDTH_BASE);

    if (const wxFont* font = Fonts::getFont(FontName::EDITOR))
        editorFont = *font;
    measurer = std::make_unique<DcTextMeasurer>(getSilentDc(), editorFont);
    tokenRenderer = std::make_unique<BitmapTokenRenderer>(*measurer);
    view = std::make_unique<View>(*this);
    model = std::make_unique<EditorModel>(*view);
    model->setFont(editorFont.IsOk() ? editorFont.GetPointSize() : 10, false);

    scrollBar = new ScrollBar(this, SCROLL_BAR_ID);
    scrollBar->setScrollObject(this, true);
    scrollBar->setVerticalPadding(5);
    // The text scrolls within the bar's own move: both are drawn in the same frame, where a
    // queued scroll event came after the toolkit had drawn the bar and waited a frame.
    scrollBar->setUseSynchronousScrollEvents(true);
    // The selection option panel, the speaker drop-down and the code assignment popup are
    // built on first use: each asks the display for its size, most of an editor's build.

    // The editor paints through its last picture instead of the drawing support's plain paint.
    bindPainting(nullptr);
    Bind(wxEVT_PAINT, &Editor::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, &Editor::onSize, this);
    Bind(wxEVT_SET_FOCUS, &Editor::onSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &Editor::onKillFocus, this);
    Bind(wxEVT_MOUSEWHEEL, &Editor::onWheel, this);
    Bind(wxEVT_CHAR, &Editor::onChar, this);
    Bind(wxEVT_KEY_DOWN, &Editor::onKeyDown, this);
    Bind(wxEVT_KEY_UP, &Editor::onKeyUp, this);
    Bind(wxEVT_LEFT_DOWN, &Editor::onClickDown, this);
    // A quick second press comes as a double click only; it places the caret like any press.
    Bind(wxEVT_LEFT_DCLICK, &Editor::onClickDown, this);
    Bind(wxEVT_LEAVE_WINDOW, &Editor::onLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &Editor::onCaptureLost, this);
    Bind(wxEVT_TIMER, &Editor::onWriteBufferTimer, this, WRITE_BUFFER_TIMER_ID);
    Bind(wxEVT_TIMER, &Editor::onCursorRefresh, this, CARET_TIMER_ID);
    Bind(wxEVT_TIMER, &Editor::onRenderTimer, this, RENDER_TIMER_ID);
    Bind(wxEVT_IDLE, &Editor::onIdleLayout, this);
    Bind(wxEVT_BUTTON, &Editor::onMemoButton, this, SelectionOptionPanel::ID_MEMO);
    Bind(wxEVT_BUTTON, &Editor::onPlayButton, this, SelectionOptionPanel::ID_PLAY);
    Bind(wxEVT_TEXT, &Editor::onPersonPopup, this, PERSON_DROP_DOWN_ID);

    // No timer runs while the editor is idle: the write-buffer timer starts with the first
    // buffered character, the caret blinks only while the editor has the focus.

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->AddStretchSpacer(1);
    sizer->Add(scrollBar, 0, wxEXPAND);
    SetSizer(sizer);

    connectComponents();

    model->setMaxUnderlines(4);
    model->setFixedWidth(-1);
    applyTheme(theme);
    updatePPI();

    PreferenceEditorController::getInstance().registerFor(this, PREFID_TIMESTAMP_FORMAT);
    syncGlobalZoomRegistration();
    Disable();
}

Editor::~Editor() {
    // Characters typed within the last tick are part of the document, also when the editor
    // goes before its timer came.
    commitBufferQuietly();
    destroyCodeAssignmentPopup();
    // The bar reads the model: it goes first.
    delete selectionOptionPanel;
    selectionOptionPanel = nullptr;
    releaseCatcher = ObserverRegistration();
    if (HasCapture())
        ReleaseMouse();
    // The watcher goes before the window it is bound to; it ends a drag it began.
    removeExtendedMouseEvents();
    auto& preferences = PreferenceEditorController::getInstance();
    preferences.deregisterFor(this, PREFID_EDITOR_GLOBAL_ZOOM_PERCENT);
    preferences.deregisterFor(this, PREFID_TIMESTAMP_FORMAT);
    disconnectComponents();
    writeBufferTimer.Stop();
    caretTimer.Stop();
    renderTimer.Stop();
    model.reset();
    // The scroll bar scrolls this window: it goes while the window is still whole.
    DestroyChildren();
    scrollBar = nullptr;
    selectionOptionPanel = nullptr;
}

EditorStyles& Editor::editorStyles() const {
    return *static_cast<EditorStyles*>(getStyles());
}

// --- component ---------------------------------------------------------------------------------

void Editor::setData(const EditorData& data) {
    model->setData(data);
}

EditorData Editor::getData() const {
    return model->getData();
}

void Editor::connectComponents() {
    if (connected)
        return;
    connected = true;
    LiveEditors::getInstance().add(this);
    EditorSyncController::getInstance().addEditor(this);
    model->connectPersonChanges();
    scrollBar->Bind(wxEVT_SCROLLBAR, &Editor::onScrollEvent, this, SCROLL_BAR_ID);
    FeatureController* features = FeatureController::getInstance();
    featureConnections +=
        features->connectFeatureAction(FeatureAction::FEATURE_ENABLED, &Editor::onFeature, this);
    featureConnections +=
        features->connectFeatureAction(FeatureAction::FEATURE_DISABLED, &Editor::onFeature, this);
    updateAIMenuBinding();
}

void Editor::disconnectComponents() {
    if (!connected)
        return;
    connected = false;
    featureConnections.clear();
    if (aiMenuBound) {
        for (const int id :
             {SelectionOptionPanel::ID_AI_IMPULSE, SelectionOptionPanel::ID_AI_DIALOG})
            Unbind(wxEVT_BUTTON, &Editor::onAIMenuButton, this, id);
        aiMenuBound = false;
    }
    if (scrollBar)
        scrollBar->Unbind(wxEVT_SCROLLBAR, &Editor::onScrollEvent, this, SCROLL_BAR_ID);
    EditorSyncController::getInstance().removeEditor(this);
    LiveEditors::getInstance().remove(this);
    model->disconnectPersonChanges();
}

void Editor::addText(const std::shared_ptr<Document>& document, int start, int length) {
    model->addText(document, start, length);
}

void Editor::clear() {
    model->clear();
}

// --- actions, style and state ------------------------------------------------------------------

SlotResult Editor::notifyEditorAction(EditorAction action) {
    const SlotResult result = EditorActionObserveable::notifyEditorAction(action);
    if (action == EditorAction::EDITOR_TYPING)
        model->refreshInputLimitState();
    return result;
}

void Editor::setEditorStyle(int style) {
    model->setEditorStyle(style);
    syncGlobalZoomRegistration();
}

int Editor::getEditorStyle() const {
    return model->getEditorStyle();
}

void Editor::syncGlobalZoomRegistration() {
    auto& preferences = PreferenceEditorController::getInstance();
    const bool registered = preferences.isRegisteredFor(this, PREFID_EDITOR_GLOBAL_ZOOM_PERCENT);
    if (!registered && model->usesGlobalZoom())
        preferences.registerFor(this, PREFID_EDITOR_GLOBAL_ZOOM_PERCENT);
    else if (registered && !model->usesGlobalZoom())
        preferences.deregisterFor(this, PREFID_EDITOR_GLOBAL_ZOOM_PERCENT);
}

bool Editor::isDirty() const {
    return model->isDirty();
}

EditorState& Editor::getState() {
    return model->getState();
}

// --- activation and focus ----------------------------------------------------------------------

void Editor::setShowMemos(bool show) {
    model->setShowMemos(show);
    Refresh();
}

bool Editor::isShowMemos() const {
    return model->isShowMemos();
}

void Editor::onMemoButton(wxCommandEvent&) {
    if (model->createComment())
        SetFocus();
    model->clearSelections();
    model->resetPlayRange();
    if (selectionOptionPanel)
        selectionOptionPanel->Hide();
    Refresh();
}

void Editor::activate(bool on) {
    active = on;
    model->setActive(on);
    if (on) {
        showCaret(true);
        notifyEditorAction(EditorAction::ACTIVE);
    } else {
        // Typed text goes in while the selections it may replace still stand.
        model->writeBuffer();
        // The selections belong to the editor the user works in: another one taking over
        // leaves none behind here.
        model->clearSelections();
        view->closePopup();
        showCaret(false);
        notifyEditorAction(EditorAction::INACTIVE);
    }
}

void Editor::showCaret(bool on) {
    if (caretShown == on)
        return;
    caretShown = on;
    blinkOn = true;
    refreshCaret();
}

void Editor::refreshCaret() {
    if (paintedCaretRect.IsEmpty()) {
        Refresh(false);
        return;
    }
    const wxRect caret = wxRect(paintedCaretRect).Inflate(1, 1);
    // The kept picture holds no caret: the window shows it again there, with or without it.
    if (frame.IsOk())
        wxWindow::Refresh(false, &caret);
    else
        Refresh(false, &caret);
}

void Editor::onSetFocus(wxFocusEvent& event) {
    event.Skip();
    if (!IsEnabled())
        return;
    hasFocus = true;
    startCaretBlink();
    activate(true);
    setCustomProjectActive(true);
    notifyEditorAction(EditorAction::FOCUS_SET);
}

void Editor::onKillFocus(wxFocusEvent& event) {
    event.Skip();
    // What was typed goes in before anything else can act on the document.
    model->writeBuffer();
    writeBufferTimer.Stop();
    hasFocus = false;
    caretTimer.Stop();
    showCaret(false);
    setCustomProjectActive(false);
    notifyEditorAction(EditorAction::FOCUS_KILL);
}

void Editor::Refresh(bool eraseBackground, const wxRect* rect) {
    const wxRect client(GetClientSize());
    const wxRect asked = rect ? rect->Intersect(client) : client;
    requestedRepaint = requestedRepaint.IsEmpty() ? asked : requestedRepaint.Union(asked);
    // Many small requests within one frame (the pointer's hovers) are not worth keeping apart.
    constexpr std::size_t MOST_PARTS = 32;
    if (!rect || frameDirty.size() >= MOST_PARTS)
        frameWhole = true;
    else if (!frameWhole && !asked.IsEmpty())
        frameDirty.emplace_back(asked, model ? model->getScrollPosition() : 0);
    wxWindow::Refresh(eraseBackground, rect);
}

void Editor::refreshScrolled() {
    requestedRepaint = wxRect(GetClientSize());
    wxWindow::Refresh(false);
}

void Editor::moveRows(int top, int shift) {
    const wxSize size = GetClientSize();
    const int from = std::max(0, std::min(top, top + shift));
    if (shift == 0 || from >= size.y)
        return;
    const wxRect below(0, from, size.x, size.y - from);
    // Without a picture to move, or when the next paint draws all anyway, the rows are drawn.
    if (!frame.IsOk() || frame.GetSize() != size || frameWhole) {
        Refresh(false, &below);
        return;
    }
    // The picture shows the text at its own scroll position; the rows move there.
    const int position = model->getScrollPosition();
    const int frameTop = top + position - framePosition;
    if (!spareFrame.IsOk() || spareFrame.GetSize() != size)
        spareFrame = wxBitmap(size.x, size.y, 24);
    {
        wxMemoryDC from(frame);
        wxMemoryDC to(spareFrame);
        to.Blit(0, 0, size.x, size.y, &from, 0, 0);
        // Rows starting above the picture move from its top edge on.
        const int cut = std::max({0, -frameTop, -(frameTop + shift)});
        const int source = frameTop + cut;
        const int rows = size.y - std::max(source, source + shift);
        if (rows > 0)
            to.Blit(0, source + shift, size.x, rows, &from, 0, source);
    }
    std::swap(frame, spareFrame);
    // What waited to be drawn there has moved along; what lies under the pointer stays where
    // the pointer is.
    const wxRect client(size);
    const auto ask = [&](const wxRect& part, int asked) {
        frameDirty.emplace_back(part, asked);
        wxRect shown = part;
        shown.Offset(0, asked - position);
        shown.Intersect(client);
        if (!shown.IsEmpty())
            requestedRepaint = requestedRepaint.IsEmpty() ? shown : requestedRepaint.Union(shown);
    };
    const std::size_t waiting = frameDirty.size();
    for (std::size_t i = 0; i < waiting; ++i) {
        const auto [part, asked] = frameDirty[i];
        if (part.GetBottom() + asked >= frameTop + framePosition) {
            wxRect moved = part;
            moved.Offset(0, shift);
            ask(moved, asked);
        }
    }
    // What the pointer hovered moved away from it; what moved under it may be hovered now
    // (decided again at the paint, on the layout it draws).
    if (framePointer && frameHoverShown)
        ask(pointerBand(framePointer->y + shift), framePosition);
    if (const std::optional<wxPoint> pointer = pointerPosition();
        pointer && hoverReactsAt(*pointer))
        ask(pointerBand(pointer->y), position);
    rowsMovedUnderPointer = true;
    // Moved up, the rows at the picture's bottom are uncovered.
    if (shift < 0)
        ask(wxRect(0, size.y + shift, size.x, -shift), framePosition);
    requestedMoves.emplace_back(top, shift);
    // Many moves within one frame are not worth following part by part.
    constexpr std::size_t MOST_MOVED_PARTS = 64;
    if (frameDirty.size() > MOST_MOVED_PARTS)
        frameWhole = true;
    wxWindow::Refresh(false, &below);
}

void Editor::followContentAbove(int shift) {
    // The text the picture shows moved down the content with the scroll position; so did the
    // text of each part waiting to be drawn.
    framePosition += shift;
    for (auto& part : frameDirty)
        part.second += shift;
}

bool Editor::SetBackgroundColour(const wxColour& colour) {
    if (scrollBar)
        scrollBar->SetBackgroundColour(colour);
    const bool changed = wxWindow::SetBackgroundColour(colour);
    Refresh(false);
    return changed;
}

// --- caret -------------------------------------------------------------------------------------

std::optional<CaretLocation> Editor::getCaretLocation() const {
    Block* holder = Block::getBlockWithCaret(model->getStartBlock());
    if (!holder || !holder->getDocument())
        return std::nullopt;
    return CaretLocation{holder->getDocument(), holder->getCaretPos()};
}

int Editor::setCaretPosition(int position, const std::shared_ptr<Document>& document, bool byUser) {
    const int used = model->setCaretPosition(position, document.get(), byUser);
    Refresh(false);
    return used;
}

void Editor::setCaretPositionAndScroll(int position, const std::shared_ptr<Document>& document,
                                       int scrollFlags) {
    const int used = model->setCaretPosition(position, document.get(), false);
    if (scrollFlags)
        model->scrollToCaret(used, document.get(), 0, scrollFlags);
    Refresh(false);
}

std::optional<RelativeCaretPos> Editor::getRelativeCaretPos() const {
    return model->getRelativeCaretPos();
}

bool Editor::setRelativeCaretPos(const RelativeCaretPos& value) {
    const bool placed = model->setRelativeCaretPos(value);
    Refresh(false);
    return placed;
}

void Editor::writeBuffer() {
    model->writeBuffer();
}

void Editor::commitBufferQuietly() noexcept {
    if (!model)
        return;
    try {
        model->writeBuffer();
    } catch (const std::exception& e) {
        wxLogWarning("Typed text could not be committed: %s", e.what());
    } catch (...) {
        wxLogWarning("Typed text could not be committed");
    }
}

bool Editor::hasSelections() const {
    return model->hasSelections();
}

int Editor::selectAll() {
    model->writeBuffer();
    const int count = model->selectAll();
    Refresh(false);
    return count;
}

void Editor::setSuppressEnter(bool value) {
    model->setSuppressEnter(value);
}

void Editor::setInputPolicy(std::shared_ptr<EditorInputPolicy> policy) {
    model->setInputPolicy(std::move(policy));
}

void Editor::setQuotePolicy(std::shared_ptr<QuotePolicy> policy) {
    model->setQuotePolicy(std::move(policy));
    Refresh(false);
}

// --- rendering, fonts and zoom -----------------------------------------------------------------

void Editor::renderAll(bool onlyDirty, const kastr& progressText) {
    // The model asks for the repaint of what it rendered.
    model->renderAll(onlyDirty, progressText);
}

void Editor::delayedRenderAll(bool onlyDirty, const kastr& progressText) {
    model->delayedRenderAll(onlyDirty, progressText);
}

int Editor::getRenderCount() const {
    return model->getRenderCount();
}

void Editor::setFont(const wxFont& font) {
    if (!font.IsOk())
        return;
    editorFont = font;
    measurer->setBaseFont(font);
    const wxFont* mono = Fonts::getFont(FontName::EDITOR_MONO);
    model->setFont(font.GetPointSize(), mono && font.GetFaceName() == mono->GetFaceName());
    updateScrollBarLineHeight();
    Refresh(false);
}

bool Editor::isMonoEnabled() const {
    return model->isMonoEnabled();
}

void Editor::setFixedWidth(int chars) {
    model->setFixedWidth(chars);
    Refresh(false);
}

int Editor::getFixedWidth() const {
    return model->getFixedWidth();
}

void Editor::setMaxUnderlines(int lanes) {
    model->setMaxUnderlines(lanes);
}

void Editor::setShowUnderlines(bool show) {
    model->setShowUnderlines(show);
}

void Editor::setZoom(double z) {
    model->setZoom(z);
    updateScrollBarLineHeight();
}

void Editor::doZoom(double delta) {
    model->doZoom(delta);
    updateScrollBarLineHeight();
}

double Editor::getZoom() const {
    return model->getZoom();
}

void Editor::setGlobalZoomFactor(double factor, bool resetLocal) {
    model->setGlobalZoomFactor(factor, resetLocal);
    updateScrollBarLineHeight();
}

void Editor::resetZoomToKaTextCtrl() {
    const wxFont* text = Fonts::getFont(FontName::TEXT);
    if (editorFont.IsOk() && editorFont.GetPointSize() > 0 && text)
        setZoom(static_cast<double>(text->GetPointSize()) / editorFont.GetPointSize());
}

void Editor::updateScrollBarLineHeight() {
    if (scrollBar)
        scrollBar->setLineHeight(model->getScrollLineHeight());
}

// --- placeholder and paragraph numbers ---------------------------------------------------------

void Editor::setPlaceholder(const wxString& text) {
    placeholder = text;
    Refresh(false);
}

bool Editor::shouldShowPlaceholder() const {
    if (placeholder.empty())
        return false;
    const Block* first = model->getStartBlock();
    if (!first || first->hasNoDocument() || !first->getDocument())
        return true;
    return !first->getNextBlock() && first->isEmpty();
}

std::optional<Editor::ParagraphNumber> Editor::getParagraphNumberOn(const wxPoint& point) const {
    for (const ParagraphNumber& number : paragraphNumbers)
        if (number.rect.Contains(point))
            return number;
    return std::nullopt;
}

// --- painting ----------------------------------------------------------------------------------

wxColour Editor::determineBackgroundColor() const {
    const EditorStyles& styles = editorStyles();
    if (isHighlighted() && styles.getBackgroundColorHighlighted().IsOk())
        return styles.getBackgroundColorHighlighted();
    if (styles.getBackgroundColor().IsOk())
        return styles.getBackgroundColor();
    return GetBackgroundColour();
}

void Editor::overridePointer(std::optional<wxPoint> point) {
    pointerOverride = point;
    Refresh(false);
}

std::optional<wxPoint> Editor::pointerPosition() const {
    if (pointerOverride)
        return pointerOverride;
    const wxPoint point = ScreenToClient(wxGetMousePosition());
    if (!GetClientRect().Contains(point))
        return std::nullopt;
    return point;
}

TokenRenderer& Editor::getTokenRenderer() {
    return *tokenRenderer;
}

void Editor::drawBackground(const wxColour& colour) {
    wxDC* dc = getDc();
    if (!dc || !colour.IsOk())
        return;
    wxRect rect(GetClientSize());
    const int radius = editorStyles().getScaledBorderRadius();
    if (radius < 1) {
        // Filled without an outline: every pixel is covered whole, also at a part's corners
        // (an outline of the same colour blends into the window's corner pixel).
        dc->SetPen(*wxTRANSPARENT_PEN);
        dc->SetBrush(CachedBrushList::getInstance().findOrCreateBrush(colour, wxBRUSHSTYLE_SOLID));
        dc->DrawRectangle(rect);
        return;
    }
    if (scrollBar && scrollBar->IsShown() && scrollBar->GetBackgroundColour() != colour)
        rect.width -= scrollBar->GetSize().x;
    drawRoundedRectangle(rect, colour, radius);
}

void Editor::drawPlaceholder() {
    wxDC* dc = getDc();
    if (!dc)
        return;
    const EditorModel::Margins& margins = model->getMargins();
    const int width = model->getViewRect().width;
    wxFont font = editorFont.IsOk() ? editorFont : *wxNORMAL_FONT;
    double zoom = model->getZoom();
    if (model->getFixedWidth() > 0 && width > 0) {
        int rest = 0;
        zoom = Block::getZoomForWidth(width, rest, *measurer, TextFont{}, model->getFixedWidth());
    }
    font.SetPointSize(DcTextMeasurer::pointSizeAt(font.GetPointSize(), zoom));
    dc->SetFont(font);
    dc->SetTextForeground(EDITOR_PLACEHOLDER_CLR);
    const DrawingSupport::TokenInfo info =
        DrawingSupport::tokenizeText(*dc, placeholder, std::max(1, width), 0);
    DrawingSupport::drawText(*dc, info, false, wxPoint(margins.left, margins.top), wxALIGN_LEFT,
                             wxNullColour);
}

void Editor::drawParagraphNumber(int number, const wxString& text, const wxPoint& point,
                                 const wxSize& extent, Block* block, const wxPoint& mouse) {
    wxDC* dc = getDc();
    wxRect hit(point, extent);
    hit.Inflate(*paragraphNumberPadding);
    if (meetsPaint(wxRect(point, extent))) {
        dc->SetTextForeground(hit.Contains(mouse) ? EDITOR_TXT_CLR : PARAGRAPH_NUMBER_CLR);
        dc->DrawText(text, point);
    }
    paragraphNumbers.push_back({block, number, hit});
}

wxRect Editor::paintArea() {
    wxRect area(GetClientSize());
    wxDC* dc = getDc();
    if (!dc)
        return area;
    wxRect box;
    if (dc->GetClippingBox(box))
        area.Intersect(box);
    // A paint of the window covers its update region only.
    if (dynamic_cast<wxPaintDC*>(dc)) {
        const wxRect update = GetUpdateRegion().GetBox();
        if (!update.IsEmpty())
            area.Intersect(update);
    }
    return area;
}

bool Editor::meetsPaint(const wxRect& rect) const {
    return std::any_of(drawnParts.begin(), drawnParts.end(),
                       [&](const wxRect& part) { return part.Intersects(rect); });
}

void Editor::onPaint(wxPaintEvent&) {
    wxPaintDC window(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    struct Reset {
        Editor& self;
        ~Reset() { self.setDrawingContext(nullptr); }
    };
    DrawingSupportContext context;
    context.dpiScale = GuiUtils::getDPIScale(this, &window);
    // Rounded corners show what lies below the window, and a denser display than the picture's
    // pixels would blur: those paint straight onto the window.
    if (editorStyles().getScaledBorderRadius() >= 1 || context.dpiScale != 1.0 ||
        GetContentScaleFactor() != 1.0) {
        frame = wxBitmap();
        spareFrame = wxBitmap();
        frameWhole = true;
        frameDirty.clear();
        Reset reset{*this};
        context.dc = &window;
        setDrawingContext(&context);
        draw();
        followCaretOnWindow(window, false, false);
        return;
    }
    const wxRect client(size);
    if (!frame.IsOk() || frame.GetSize() != size) {
        frame = wxBitmap(size.x, size.y, 24);
        spareFrame = wxBitmap();
        frameWhole = true;
    }
    const int position = model->getScrollPosition();
    wxRegion redraw;
    if (frameWhole) {
        redraw = wxRegion(client);
    } else {
        const int shift = position - framePosition;
        if (std::abs(shift) >= size.y)
            redraw = wxRegion(client);
        else if (shift != 0)
            redraw = moveFrame(shift);
        // The text moved under a resting pointer: what lies there now is drawn in its hover
        // look, when anything there has one.
        if (shift != 0 || rowsMovedUnderPointer)
            if (const std::optional<wxPoint> pointer = pointerPosition();
                pointer && hoverReactsAt(*pointer))
                redraw.Union(pointerBand(pointer->y));
        // Each part where it was asked for and where its text has moved since.
        for (const auto& [part, asked] : frameDirty) {
            redraw.Union(part);
            if (asked != position) {
                wxRect moved = part;
                moved.Offset(0, asked - position);
                redraw.Union(moved);
            }
        }
        redraw.Intersect(client);
    }
    frameWhole = false;
    frameDirty.clear();
    rowsMovedUnderPointer = false;
    framePosition = position;
    framePointer = pointerPosition();

    wxMemoryDC memory(frame);
    if (!redraw.IsEmpty()) {
        Reset reset{*this};
        context.dc = &memory;
        setDrawingContext(&context);
        // All parts in one pass, each starting from a cleared picture as a whole paint does
        // (the background's outline blends into its corners).
        memory.SetDeviceClippingRegion(redraw);
        memory.SetPen(*wxTRANSPARENT_PEN);
        memory.SetBrush(*wxBLACK_BRUSH);
        for (wxRegionIterator part(redraw); part; ++part) {
            paintParts.push_back(part.GetRect());
            memory.DrawRectangle(part.GetRect());
        }
        drawingPicture = true;
        draw();
        drawingPicture = false;
        paintParts.clear();
        memory.DestroyClippingRegion();
    }
    // Decided on the layout just drawn.
    frameHoverShown = framePointer && hoverReactsAt(*framePointer);
    keptLinesAsked = true;
    const wxRegion& update = GetUpdateRegion();
    const wxRect box = update.IsEmpty() ? client : update.GetBox().Intersect(client);
    memory.SelectObject(wxNullBitmap);
    window.SetClippingRegion(box);
    window.DrawBitmap(frame, 0, 0);
    followCaretOnWindow(window, true, true);
}

void Editor::followCaretOnWindow(wxDC& window, bool draw, bool pictureKept) {
    const wxRect caret = caretShown && blinkOn ? paintedCaretRect : wxRect();
    if (draw && !caret.IsEmpty()) {
        window.SetPen(*wxBLACK_PEN);
        window.DrawLine(caret.GetTopLeft(), wxPoint(caret.x, caret.GetBottom() + 1));
    }
    // The window shows only what lies in the update region (not in its box): where the caret
    // was or now is outside it, the window still shows the caret as it stood before.
    if (caret != caretOnWindow) {
        const wxRegion& update = GetUpdateRegion();
        for (const wxRect& part : {caretOnWindow, caret}) {
            if (part.IsEmpty())
                continue;
            const wxRect drawn = wxRect(part).Inflate(1, 1).Intersect(wxRect(GetClientSize()));
            if (drawn.IsEmpty() || update.IsEmpty() || update.Contains(drawn) == wxInRegion)
                continue;
            if (pictureKept)
                wxWindow::Refresh(false, &drawn);
            else
                Refresh(false, &drawn);
        }
    }
    caretOnWindow = caret;
}

wxRegion Editor::moveFrame(int shift) {
    const wxSize size = frame.GetSize();
    if (!spareFrame.IsOk() || spareFrame.GetSize() != size)
        spareFrame = wxBitmap(size.x, size.y, 24);
    {
        wxMemoryDC from(frame);
        wxMemoryDC to(spareFrame);
        // The text moves up by the shift when it is positive.
        if (shift > 0)
            to.Blit(0, 0, size.x, size.y - shift, &from, 0, shift);
        else
            to.Blit(0, -shift, size.x, size.y + shift, &from, 0, 0);
    }
    std::swap(frame, spareFrame);
    const wxRect client(size);
    // The uncovered strip, with the row above it that was the window's bottom row: the
    // background's outline blends into its corners.
    wxRegion redraw(shift > 0 ? wxRect(0, size.y - shift - 1, size.x, shift + 1)
                              : wxRect(0, 0, size.x, -shift));
    // The number of a paragraph begun above the view stays at the top (where numbers show).
    // Once its first line has left the view it stands at the paragraph's next line anywhere
    // below, where the picture moved in a row without it: the numbers' column is drawn anew
    // down the whole window. Narrower than the text's margin by the clip's overlap, that column
    // draws no block.
    if (!(model->getEditorStyle() & EDITOR_STYLE_NO_PARAGRAPH_NUMBERS)) {
        const int numberBand = std::max(40, 2 * model->getScrollLineHeight()) + CLIP_OVERLAP;
        redraw.Union(wxRect(0, 0, size.x, numberBand));
        redraw.Union(wxRect(0, -shift, size.x, numberBand));
        const int column = model->getMargins().left - CLIP_OVERLAP;
        if (column > 0)
            redraw.Union(wxRect(0, 0, column, size.y));
    }
    // Hovered parts follow the pointer, not the text: what lay under it at the last paint,
    // where it has moved to, when it was drawn hovered (what lies under the pointer now the
    // paint adds). A hovered token lies in the line under the pointer, a comment marker or a
    // paragraph number's padded box within a marker's size or a line and the padding from it.
    if (framePointer && frameHoverShown)
        redraw.Union(pointerBand(framePointer->y - shift));
    redraw.Intersect(client);
    return redraw;
}

wxRect Editor::pointerBand(int y) const {
    const int position = model->getScrollPosition();
    int top = 0;
    int lineHeight = 2 * model->getScrollLineHeight();
    if (const Block* block = model->getBlockAt(position + y, top)) {
        const int inBlock = position + y - top;
        for (const auto& [start, line] : block->getLineStarts())
            if (line.y <= inBlock && inBlock < line.y + line.height)
                lineHeight = std::max(lineHeight, line.height);
    }
    const int reach =
        std::max(*commentMarkerSize, *paragraphNumberPadding + lineHeight) + CLIP_OVERLAP;
    return wxRect(0, y - reach, GetClientSize().x, 2 * reach);
}

bool Editor::hoverReactsAt(const wxPoint& point) const {
    if (model->isDirty())
        return true;
    const EditorModel::Margins& margins = model->getMargins();
    const int textWidth = model->getViewRect().width;
    const int markers = GetClientSize().x - (scrollBar ? scrollBar->GetSize().x : 0) -
                        *commentMarkerSize - CLIP_OVERLAP;
    if (point.x < margins.left || point.x >= std::min(margins.left + textWidth, markers))
        return true;
    if (!hoveredDeleteTarget.expired() || model->getMemoSurfaceAt({point.x, point.y}))
        return true;
    // The blocks as the paint places them.
    const int scrollPosition = model->getScrollPosition();
    const int memoIndent = model->getMemoIndent();
    const int height = GetClientSize().y;
    int top = 0;
    for (Block* b = model->getBlockAt(scrollPosition, top); b && top - scrollPosition < height;
         top += b->getSize().height, b = b->getNextBlock()) {
        const int y = top - scrollPosition;
        if (point.y < y || point.y >= y + b->getSize().height)
            continue;
        const int x = margins.left + std::max(0, textWidth - model->getBlockWidth(*b, memoIndent));
        if (b->reactsToPointerAt({point.x - x, point.y - y}))
            return true;
    }
    return false;
}

void Editor::draw() {
    wxDC* dc = getDc();
    if (!dc)
        return;
    requestedRepaint = wxRect();
    requestedMoves.clear();
    const wxColour background = determineBackgroundColor();
    if (model->isDirty()) {
        drawBackground(background);
        return;
    }
    const wxSize size = GetClientSize();
    // What lies outside the part to paint is laid out (the handles, the hit areas) but not drawn.
    const wxRect area = paintArea();
    drawnParts.clear();
    for (wxRect part : paintParts)
        if (!part.Intersect(area).IsEmpty())
            drawnParts.push_back(part);
    if (paintParts.empty())
        drawnParts.push_back(area);
    const int memoIndent = model->getMemoIndent();
    paragraphNumbers.clear();
    paintedCaretRect = wxRect();
    const wxPoint mouse = pointerPosition().value_or(wxPoint(-1, -1));
    drawBackground(background);
    if (shouldShowPlaceholder())
        drawPlaceholder();

    const EditorModel::Margins& margins = model->getMargins();
    const int scrollPosition = model->getScrollPosition();
    const int textWidth = model->getViewRect().width;
    const int style = model->getEditorStyle();
    int firstTop = 0;
    Block* first = model->getBlockAt(scrollPosition, firstTop);

    // Pass 1: memo surfaces, then paragraph numbers.
    const std::shared_ptr<DataItem> caretTarget = model->getMemoCaretHighlightTarget();
    if (!(style & EDITOR_STYLE_MEMO_CONTENT))
        drawMemoSurfaces(first, firstTop, caretTarget);
    if (!(style & EDITOR_STYLE_NO_PARAGRAPH_NUMBERS)) {
        const wxFont* numberFont = Fonts::getFont(FontName::EDITOR_LIGHT);
        dc->SetFont(numberFont ? *numberFont : *wxNORMAL_FONT);
        const Document* lastDocument = nullptr;
        int lastNumber = -1;
        int top = firstTop;
        for (Block* b = first; b && top - scrollPosition < size.y;
             top += b->getSize().height, b = b->getNextBlock()) {
            const int y = top - scrollPosition;
            if (y + b->getSize().height <= 0 || b->isEmpty())
                continue;
            if (b->getDocType() != 1 && !(style & EDITOR_STYLE_MEMO_CONTENT))
                continue;
            const int number = b->getParNum();
            if (number == lastNumber && b->getDocument().get() == lastDocument)
                continue;
            const wxString text = wxString::Format("%d", number + 1);
            const wxSize extent = dc->GetTextExtent(text);
            const int firstLineHeight =
                b->getLineStarts().empty() ? extent.y : b->getLineStarts().begin()->second.height;
            int numberY = y + (firstLineHeight - extent.y) / 2;
            if (y < 0) {
                int lastLineBottom = b->getSize().height;
                if (!b->getLineEnds().empty()) {
                    const CoreRect& last = b->getLineEnds().rbegin()->second;
                    lastLineBottom = last.y + last.height;
                }
                if (y + lastLineBottom <= 0)
                    continue;
                numberY = 0;
            }
            const int x = margins.left - *paragraphNumberGap - extent.x;
            drawParagraphNumber(number, text, wxPoint(x, numberY), extent, b, mouse);
            lastNumber = number;
            lastDocument = b->getDocument().get();
        }
    }

    // Pass 2: the blocks, with their style layers.
    StyleLayerState layers;
    fillPaintLayers(layers, caretTarget);
    const GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
    DcBlockPainter painter(*dc, *measurer,
                           globalSwitch && globalSwitch->getMode() == GlobalMode::TRANSCRIPTION);
    // A line reaching into a part to paint from above or below is drawn with it: each block
    // draws the lines of the parts that meet it, in one pass.
    const auto blockClip = [&](int y, int height, int x, CoreRect& clip) {
        bool met = false;
        for (const wxRect& part : drawnParts) {
            const int from = part.y - CLIP_OVERLAP;
            const int to = part.GetBottom() + 1 + CLIP_OVERLAP;
            if (from >= y + height || to <= y || part.GetRight() + CLIP_OVERLAP < x)
                continue;
            const int top = met ? std::min(clip.y, from) : from;
            const int bottom = met ? std::max(clip.y + clip.height, to) : to;
            clip = CoreRect{0, top, size.x, bottom - top};
            met = true;
        }
        return met;
    };
    PassageHandles& handles = *model->getPassageHandler();
    handles.clearRects();
    bool endHandleLaidOut = false;
    int top = firstTop;
    for (Block* b = first; b && top - scrollPosition < size.y;
         top += b->getSize().height, b = b->getNextBlock()) {
        const int width = model->getBlockWidth(*b, memoIndent);
        const int x = margins.left + std::max(0, textWidth - width);
        const int y = top - scrollPosition;
        model->updateQuoteLinkMode(*b);
        // A part left of the text (the paragraph numbers' column) draws no block.
        CoreRect clip;
        if (blockClip(y, b->getSize().height, x, clip))
            b->draw(StyleLayers::getStyledTextForBlock(*b, width, layers), width, painter, {x, y},
                    {mouse.x - x, mouse.y - y}, clip);
        handles.layoutOnBlock(*b, {x, y}, model->getLineSpace(), endHandleLaidOut);
    }
    if (handles.isPassageSet() && handles.hasRects())
        drawPassageHandles();
    drawCommentMarkers(background, mouse);
    drawMemoDeleteIcon(background, mouse);

    // Pass 3: the caret.
    if (caretShown && blinkOn)
        model->resetToggleStyleIfCaretLeft();
    if (Block* holder = Block::getBlockWithCaret(model->getStartBlock())) {
        const int holderTop = model->getBlockTop(holder);
        const CoreRect caret = holder->getCaretRect();
        if (holderTop >= 0 && !(caret == NULL_RECT)) {
            const int width = model->getBlockWidth(*holder, memoIndent);
            const int x = margins.left + std::max(0, textWidth - width) + caret.x;
            paintedCaretRect = wxRect(x, holderTop - scrollPosition + caret.y, 1, caret.height);
            if (caretShown && blinkOn && !drawingPicture) {
                dc->SetPen(*wxBLACK_PEN);
                dc->DrawLine(paintedCaretRect.GetTopLeft(),
                             wxPoint(paintedCaretRect.x, paintedCaretRect.GetBottom() + 1));
            }
        }
    }
    // The bar follows the handles just laid out (their end rectangle places it), the speaker
    // drop-down the caret just painted.
    showSelectionButtons();
    updatePersonDropDown();
}

void Editor::fillPaintLayers(StyleLayerState& layers,
                             const std::shared_ptr<DataItem>& caretTarget) const {
    layers.zoom = model->getZoom();
    layers.selections = model->getSelections();
    layers.searchTerm = model->getPaintedSearchString();
    layers.searchMode = model->getSearchMode();
    const EditorState& editorState = model->getState();
    layers.highlightRange = {editorState.highlightRange.getDocument().get(),
                             editorState.highlightRange.getRange()};
    layers.coreHighlightRange = {editorState.coreHighlightRange.getDocument().get(),
                                 editorState.coreHighlightRange.getRange()};
    const PassageHandles& handled = *model->getPassageHandler();
    layers.handledPassage = handled.getPassage();
    if (handled.hasWorkingRange())
        layers.handledRange = handled.getRange();
    layers.hoveredPassages.assign(hoveredPassages.begin(), hoveredPassages.end());
    layers.markerComments = hoveredMarkerComments;
    layers.hoveredMemo = hoveredMemoSurface;
    layers.highlightTarget = caretTarget;
    // The row under the pointer in the open popup shows where its passage lies.
    if (codeAssignmentPopup && codeAssignmentPopup->isOpen())
        layers.popupPassage = codeAssignmentPopup->getMouseOverSelection();
}

// --- lines kept between paints -----------------------------------------------------------------

std::size_t Editor::getKeptImageBytes() const {
    return tokenRenderer ? tokenRenderer->getHeldBytes() : 0;
}

std::size_t Editor::getVisibleImageBytes() const {
    const int position = model->getScrollPosition();
    const int height = GetClientSize().y;
    std::size_t bytes = 0;
    int top = 0;
    for (Block* b = model->getBlockAt(position, top); b && top - position < height;
         top += b->getSize().height, b = b->getNextBlock())
        bytes += b->getImageBytes();
    return bytes;
}

bool Editor::keepLinesAroundView() {
    const wxSize size = GetClientSize();
    // A paint waiting goes first: it asks for this work again when it has run.
    if (!tokenRenderer || size.y <= 0 || !IsShownOnScreen() || model->isDirty() ||
        !requestedRepaint.IsEmpty())
        return false;
    const std::size_t visible = getVisibleImageBytes();
    // Before the first paint made images there is nothing to measure the allowance by.
    if (visible == 0)
        return false;
    const std::size_t kept = getKeptImageBytes();
    const int position = model->getScrollPosition();
    const int bottom = position + size.y;
    // How far a block lies from the view, in pixels (0: it is shown). The text below the view
    // counts as nearer: a wheel step down and a Return at the window's bottom (the view then
    // follows the caret by half the window) uncover it.
    const auto distance = [&](int top, int height) {
        if (top + height <= position)
            return 2 * (position - top - height) + 1;
        return top >= bottom ? top - bottom + 1 : 0;
    };
    // The block farthest from the view that keeps images.
    const auto farthestHolder = [&](int& far) {
        Block* farthest = nullptr;
        far = 0;
        // Block tops as `getBlockAt` counts them, from the top margin on.
        int top = model->getMargins().top;
        for (Block* b = model->getStartBlock(); b;
             top += b->getSize().height, b = b->getNextBlock())
            if (b->holdsImages())
                if (const int d = distance(top, b->getSize().height); d > far) {
                    far = d;
                    farthest = b;
                }
        return farthest;
    };
    // Past twice the images of the visible blocks, the block farthest from the view gives its
    // images up, one a call, until the kept ones are back under the mark the band grows to:
    // a wheel step to and fro does not drop and make the same blocks again.
    constexpr double KEEP_AT_MOST = 2.0;
    constexpr double BAND_GROWS_TO = 1.6;
    if (kept > KEEP_AT_MOST * double(visible) ||
        (dropping && kept > BAND_GROWS_TO * double(visible))) {
        int far = 0;
        Block* farthest = farthestHolder(far);
        dropping = farthest != nullptr;
        if (farthest)
            farthest->clearCache();
        return dropping;
    }
    dropping = false;
    // The nearest block of the band without its images gets them: a quarter of the window
    // above the view, half of it below.
    const int from = std::max(0, position - size.y / 4);
    const int to = bottom + size.y / 2;
    Block* nearest = nullptr;
    int near = 0;
    int top = 0;
    for (Block* b = model->getBlockAt(from, top); b && top < to;
         top += b->getSize().height, b = b->getNextBlock()) {
        const int d = distance(top, b->getSize().height);
        if (d == 0 || b->hasPaintedText() || b->isDirty() || b->isEstimated() || b->isEmpty())
            continue;
        if (!nearest || d < near) {
            nearest = b;
            near = d;
        }
    }
    if (!nearest)
        return false;
    // With the band at its mark, a block the view left behind makes room for it, when it lies
    // farther by a quarter of the window (so that two blocks do not take turns).
    if (kept >= BAND_GROWS_TO * double(visible)) {
        int far = 0;
        Block* farthest = farthestHolder(far);
        if (!farthest || far <= near + size.y / 4)
            return false;
        farthest->clearCache();
        return true;
    }
    StyleLayerState layers;
    fillPaintLayers(layers, model->getMemoCaretHighlightTarget());
    const int width = model->getBlockWidth(*nearest, model->getMemoIndent());
    nearest->prepareTokenImages(StyleLayers::getStyledTextForBlock(*nearest, width, layers));
    // A block past the allowance on its own gives its images up again, and the band ends.
    if (getKeptImageBytes() > KEEP_AT_MOST * double(visible)) {
        nearest->clearCache();
        return false;
    }
    // A block that cannot be prepared (no renderer) ends the work instead of being tried again.
    return nearest->hasPaintedText();
}

void Editor::dropKeptLines() {
    for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
        b->clearCache();
}

void Editor::drawCommentMarkers(const wxColour& background, const wxPoint& mouse) {
    VisibleComments& markers = model->getVisibleComments();
    markers.setSize(*commentMarkerSize);
    model->calcVisibleComments(scrollBar ? scrollBar->GetSize().x : 0);
    wxDC* dc = getDc();
    if (!dc)
        return;
    DrawingSupportContext context;
    context.dc = dc;
    DrawingSupport support;
    support.setDrawingContext(&context);
    const int size = markers.getSize();
    for (const CommentMarker& marker : markers.getMarkers()) {
        if (marker.isEmpty())
            continue;
        // Only the left 0.625 of the square is painted; the whole square is hit.
        const wxRect painted(marker.markerRect.x, marker.markerRect.y,
                             static_cast<int>(size * 0.625), size);
        if (!meetsPaint(painted))
            continue;
        dc->SetBrush(
            CachedBrushList::getInstance().findOrCreateBrush(background, wxBRUSHSTYLE_SOLID));
        dc->SetPen(*wxTRANSPARENT_PEN);
        dc->DrawRectangle(painted);
        KaImageResource* image = marker.allExpanded ? ImageResources::MEMO_GREY.get()
                                                    : ImageResources::MEMO_GREY_OUTLINE.get();
        support.drawBitmap(image, painted.GetSize(), painted.Contains(mouse) ? 70 : 50,
                           painted.GetTopLeft());
    }
}

void Editor::drawMemoSurfaces(Block* first, int firstTop,
                              const std::shared_ptr<DataItem>& caretTarget) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    const int scrollPosition = model->getScrollPosition();
    const int height = GetClientSize().y;
    const int barWidth = std::max(1, *colorBarWidth / 2);
    dc->SetPen(*wxTRANSPARENT_PEN);
    int top = firstTop;
    for (Block* b = first; b && top - scrollPosition < height;
         top += b->getSize().height, b = b->getNextBlock()) {
        if (!isMemoDocumentBlock(b) || top + b->getSize().height <= scrollPosition)
            continue;
        const CoreRect r = model->getMemoBackgroundRect(b, top);
        if (r.width <= 0 || r.height <= 0)
            continue;
        CoreColour colour =
            EditorModel::determineMemoBackgroundColour(b->getDocument(), caretTarget);
        if (isMemoHovered(b->getDocument()))
            colour = EditorModel::memoHoverColour(colour);
        dc->SetBrush(CachedBrushList::getInstance().findOrCreateBrush(
            GuiConverter::toWxColour(colour), wxBRUSHSTYLE_SOLID));
        dc->DrawRectangle(r.x, r.y, r.width, r.height);
        if (const auto code = EditorModel::getMemoCode(b)) {
            dc->SetBrush(CachedBrushList::getInstance().findOrCreateBrush(
                GuiConverter::toWxColour(code->getColour()), wxBRUSHSTYLE_SOLID));
            dc->DrawRectangle(r.x, r.y, barWidth, r.height);
        }
    }
}

bool Editor::isMemoHovered(const std::shared_ptr<Document>& document) const {
    const auto memo = std::dynamic_pointer_cast<Memo>(document);
    if (!memo)
        return false;
    const auto ownedBy = [&](const Passage* passage) {
        const auto* comment = dynamic_cast<const Comment*>(passage);
        return comment && comment->hasMemo(memo.get());
    };
    for (const auto& weak : hoveredMarkerComments)
        if (const auto comment = weak.lock(); comment && ownedBy(comment.get()))
            return true;
    if (codeAssignmentPopup && codeAssignmentPopup->isOpen())
        if (const auto passage = codeAssignmentPopup->getMouseOverSelection();
            passage && ownedBy(passage.get()))
            return true;
    return deleteIconHovered && hoveredDeleteTarget.lock() == memo;
}

void Editor::drawMemoDeleteIcon(const wxColour& background, const wxPoint& mouse) {
    const auto memo = hoveredDeleteTarget.lock();
    if (!memo || hoveredDeleteIcon.width <= 0 || hoveredDeleteIcon.height <= 0)
        return;
    wxDC* dc = getDc();
    if (!dc)
        return;
    const wxRect square(hoveredDeleteSquare.x, hoveredDeleteSquare.y, hoveredDeleteSquare.width,
                        hoveredDeleteSquare.height);
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(CachedBrushList::getInstance().findOrCreateBrush(background, wxBRUSHSTYLE_SOLID));
    dc->DrawRectangle(square);
    DrawingSupportContext context;
    context.dc = dc;
    DrawingSupport support;
    support.setDrawingContext(&context);
    support.drawBitmap(ImageResources::DELETE_DARK.get(),
                       wxSize(hoveredDeleteIcon.width, hoveredDeleteIcon.height),
                       square.Contains(mouse) ? 70 : 50,
                       wxPoint(hoveredDeleteIcon.x, hoveredDeleteIcon.y));
}

bool Editor::updateMemoDeleteTargetAt(const wxPoint& point) {
    const auto target = model->getMemoDeleteTargetOn({point.x, point.y}, *commentMarkerSize,
                                                     scrollBar ? scrollBar->GetSize().x : 0);
    const auto memo = target ? target->targetMemo.lock() : nullptr;
    const CoreRect square = target ? target->hitSquare : CoreRect{0, 0, 0, 0};
    const CoreRect icon = target ? target->iconRect : CoreRect{0, 0, 0, 0};
    const bool hovered = target && square.contains({point.x, point.y});
    bool changed = memo != hoveredDeleteTarget.lock() || !(square == hoveredDeleteSquare) ||
                   !(icon == hoveredDeleteIcon);
    changed = changed || hovered != deleteIconHovered;
    hoveredDeleteTarget = memo;
    hoveredDeleteSquare = square;
    hoveredDeleteIcon = icon;
    deleteIconHovered = hovered;
    return changed;
}

void Editor::clearMemoDeleteHover() {
    hoveredDeleteTarget.reset();
    hoveredDeleteSquare = {0, 0, 0, 0};
    hoveredDeleteIcon = {0, 0, 0, 0};
    deleteIconHovered = false;
}

bool Editor::deleteMemoFromIconAt(const wxPoint& point) {
    const auto target = model->getMemoDeleteTargetOn({point.x, point.y}, *commentMarkerSize,
                                                     scrollBar ? scrollBar->GetSize().x : 0);
    if (!target || !target->hitSquare.contains({point.x, point.y}))
        return false;
    const auto memo = target->targetMemo.lock();
    if (!model->canDeleteMemoFromIcon(memo))
        return false;
    closeCodeAssignmentPopup();
    clearMemoDeleteHover();
    setHoverToolTip(wxString());
    model->deleteMemoFromIcon(memo);
    Refresh();
    return true;
}

bool Editor::toggleCommentMarkerAt(const wxPoint& point) {
    const CommentMarker marker = model->getVisibleComments().getCommentMarkerOn({point.x, point.y});
    if (marker.isEmpty())
        return false;
    model->toggleMemo(marker.markerBlock, marker.markerComments, false);
    Refresh();
    return true;
}

void Editor::drawPassageHandles() {
    const PassageHandles& handles = *model->getPassageHandler();
    const auto passage = handles.getPassage();
    if (!passage)
        return;
    const wxColour colour = GuiConverter::toWxColour(PassageHandles::determineColour(*passage));
    const int r = handles.getKnobRadius();
    const int w = handles.getLineWidth();
    if (!(handles.getStartRect() == NULL_RECT)) {
        const CoreRect& caret = handles.getStartCaretRect();
        const int x = caret.x + caret.width + w / 2;
        const wxPoint knob(x, caret.y - r - handles.scaled(2));
        drawLine(knob, wxPoint(x, caret.y), colour, w);
        drawCircle(knob, r, colour);
    }
    if (!(handles.getEndRect() == NULL_RECT)) {
        const CoreRect& caret = handles.getEndCaretRect();
        const int x = caret.x + caret.width;
        const int bottom = caret.y + caret.height - 1;
        const wxPoint knob(x, bottom + r + handles.scaled(5));
        drawLine(wxPoint(x, bottom), knob, colour, w);
        drawCircle(knob, r, colour);
    }
}

// --- timers, scrolling and sizes ---------------------------------------------------------------

void Editor::onWriteBufferTimer(wxTimerEvent&) {
    model->writeBuffer();
}

void Editor::startCaretBlink() {
    blinksLeft = CARET_BLINKS;
    caretTimer.Start(CARET_INTERVAL_MS);
}

void Editor::onCursorRefresh(wxTimerEvent&) {
    if (!caretShown || !hasFocus)
        return;
    // Done blinking: the caret stays shown until the next key, click or focus.
    if (--blinksLeft <= 0) {
        caretTimer.Stop();
        if (blinkOn)
            return;
    }
    blinkOn = !blinkOn;
    if (!paintedCaretRect.IsEmpty())
        refreshCaret();
}

void Editor::onRenderTimer(wxTimerEvent&) {
    model->onRenderTimer();
}

void Editor::onIdleLayout(wxIdleEvent& event) {
    event.Skip();
    if (!idleLayoutAsked) {
        // The lines around the view once the layout is done, one block a call: input that
        // arrives meanwhile waits for one block's images at most.
        if (keptLinesAsked) {
            if (keepLinesAroundView())
                event.RequestMore();
            else
                keptLinesAsked = false;
        }
        return;
    }
    // A slice short enough that a key or a click waiting behind it is not felt. While nothing
    // else waits, further slices follow in the same round: a round of idle events through every
    // window of the program costs about a third of a slice, so a round of one slice would spend
    // a quarter of the layout's time on the rounds.
    constexpr double SLICE_MS = 6.0;
    constexpr std::chrono::milliseconds ROUND{48};
    const int height = model->getContentSize().height;
    const auto start = std::chrono::steady_clock::now();
    bool more = model->layOutEstimatedSlice(SLICE_MS);
    while (more && std::chrono::steady_clock::now() - start < ROUND && nothingWaits())
        more = model->layOutEstimatedSlice(SLICE_MS);
    if (more)
        event.RequestMore();
    else
        idleLayoutAsked = false;
    // The bar's thumb settles as the content's height does.
    if (scrollBar && scrollBar->IsShown() && model->getContentSize().height != height)
        scrollBar->Refresh();
}

void Editor::onScrollEvent(wxCommandEvent& event) {
    model->scrollToBarPosition(event.GetInt());
    // A view rectangle that no longer fits the window is set anew (and repaints all); the
    // scroll alone moves the picture.
    const EditorModel::Margins& margins = model->getMargins();
    const CoreRect& view = model->getViewRect();
    const wxSize window = GetClientSize();
    if (view.x != margins.left || view.width != window.x - margins.left - margins.right ||
        view.height != window.y)
        model->resetViewRect();
    // The text moved under the pointer: the delete icon follows the memo now under it.
    const wxPoint pointer = ScreenToClient(wxGetMousePosition());
    if (GetClientRect().Contains(pointer) && updateMemoDeleteTargetAt(pointer))
        Refresh(false);
    // A running drag follows the text that scrolls under the still pointer.
    if (dragRunning && wxGetMouseState().LeftIsDown())
        onDragging(ScreenToClient(wxGetMousePosition()));
}

void Editor::onWheel(wxMouseEvent& event) {
    event.Skip();
}

wxSize Editor::getScrollViewSize() {
    return GetClientSize();
}

wxSize Editor::getScrollSize() {
    const CoreSize content = model ? model->getContentSize() : CoreSize{0, 0};
    return wxSize(content.width, content.height);
}

void Editor::scroll(int position) {
    model->scrollTo(position, ScrollBar::SCROLL_PLAIN);
}

void Editor::onSize(wxSizeEvent& event) {
    event.Skip();
    Layout();
    model->onSize();
    lastWindowSize = GetClientSize();
}

void Editor::applyMargins() {
    const EditorStyles& styles = editorStyles();
    EditorModel::Margins margins;
    margins.top = marginTopOverride ? *marginTopOverride : styles.getScaledMarginTop();
    margins.bottom = styles.getScaledMarginBottom();
    margins.left = styles.getScaledMarginLeft();
    margins.right = styles.getScaledMarginRight();
    model->setMargins(margins);
}

void Editor::setMarginTopBase(const BaseSize<int>& base) {
    if (marginTopOverride)
        updateScalableSize(marginTopOverride, base);
    else
        marginTopOverride = addScalableSize(base);
    if (model) {
        applyMargins();
        model->recalcCurSize();
    }
    Refresh(false);
}

void Editor::setHorizontalMemoPaddingBase(const BaseSize<int>& base) {
    updateScalableSize(memoHorizontalPadding, base);
    if (model)
        applyBlockSizes();
}

void Editor::setVerticalMemoPaddingBase(const BaseSize<int>& base) {
    updateScalableSize(memoVerticalPadding, base);
    if (model)
        applyBlockSizes();
}

void Editor::setPassageHandlerRectBase(const BaseSize<int>& base) {
    passageHandlerRectBase = base;
    if (model)
        model->getPassageHandler()->setPassageHandlerRectBase(base.get(getElementStyle()));
    Refresh(false);
}

void Editor::setScrollBarPickerClr(const wxColour& colour) {
    if (!scrollBar)
        return;
    scrollBar->setPickerClr(colour);
    scrollBar->Refresh(false);
}

void Editor::updateMeasurerDc() {
    measurer->setDc(getSilentDc());
}

void Editor::applyBlockSizes() {
    PassageHandles& handles = *model->getPassageHandler();
    if (passageHandlerRectBase)
        handles.setPassageHandlerRectBase(passageHandlerRectBase->get(getElementStyle()));
    handles.setScale(getScaleFactor());
    EditorModel::BlockSizes sizes;
    sizes.markHeight = *underlineMarkHeight;
    sizes.quoteSpace = *quoteSpaceHeight;
    sizes.memoDocumentSpace = *memoDocumentSpaceHeight;
    sizes.memoBottomPadding = *memoVerticalPadding;
    sizes.scale = getScaleFactor();
    sizes.memoHorizontalPadding = *memoHorizontalPadding;
    model->setBlockSizes(sizes);
    Refresh(false);
}

void Editor::afterPPIChanged() {
    // The silent device context was deleted: the measurer must not keep it.
    if (measurer)
        measurer->setDc(nullptr);
}

void Editor::updateSizes() {
    if (!model)
        return;
    updateMeasurerDc();
    applyMargins();
    // One full layout: the view rectangle first, then the blocks with their new sizes.
    model->resetViewRect();
    applyBlockSizes();
    lastWindowSize = GetClientSize();
    Layout();
    Refresh(false);
    model->recalcCurSize();
}

// --- theme -------------------------------------------------------------------------------------

void Editor::useApplyTheme(Theme theme) {
    editorStyles().applyTheme(theme);
    if (model)
        applyMargins();
    if (scrollBar) {
        scrollBar->SetBackgroundColour(determineBackgroundColor());
        scrollBar->applyTheme(theme);
    }
    Refresh(false);
}

void Editor::useHighlight() {
    const wxColour& highlighted = editorStyles().getBackgroundColorHighlighted();
    if (scrollBar && highlighted.IsOk())
        scrollBar->SetBackgroundColour(highlighted);
    Refresh(false);
}

// --- custom project ----------------------------------------------------------------------------

void Editor::setCustomProject(const std::shared_ptr<Project>& project) {
    const std::shared_ptr<Project> before = model->getUsedProject();
    model->setCustomProject(project);
    if (model->getUsedProject() != before)
        customProjectChanged();
}

bool Editor::usesCustomProject() const {
    return model->usesCustomProject();
}

std::shared_ptr<Project> Editor::getUsedProject() {
    return model->getUsedProject();
}
