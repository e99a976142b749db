/*
 * Builds the window around one pinned item and carries its view state. A kind's create runs init,
 * which sets up the header canvas, editor and hidden player, scales them, connects them and lets
 * the kind fill the editor. Clicks in the header come back through a canvas slot and either toggle
 * the pinned state or queue a removal request to the parent. Search term, origin and pinned state
 * are read and applied as one PinViewState, which lets a pin be destroyed and built again
 * elsewhere without losing them.
 */
#include "pinboard/Pin.h"

#include "controllers/EditorActionPauseController.h"
#include "controllers/PlaybackEditorController.h"
#include "controls/KaButton.h"
#include "data/Document.h"
#include "editor/Editor.h"
#include "editor/ToolBarEditorController.h"
#include "editorcore/EditorModel.h"
#include "entityrows/PaintedEntity.h"
#include "gui/GuiSizes.h"
#include "gui/ImageResources.h"
#include "gui/ScrollBar.h"
#include "gui/Styles.h"
#include "mediagui/MediaPlayer.h"
#include "pgf/KaCanvas.h"
#include "pgf/LayoutSupport.h"
#include "pgf/Painted.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedSizer.h"
#include "pinboard/PinEntityFactory.h"
#include "utils/SafeCallAfter.h"

#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <exception>

wxDEFINE_EVENT(PIN_CLOSE_REQUEST, wxCommandEvent);

namespace {

/// The scaled top margin of a pin's editor.
const BaseSize<int> EDITOR_MARGIN_TOP{25};

bool hasDocument(const DocRange& range) {
    return !isNullDocument(range.getDocument().get());
}

} // namespace

Pin::Pin(wxWindow* parent, const Pinable& item)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this), std::make_unique<Styles>()), pinable(item),
      origin(nullptr, Range::NULL_RANGE) {
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
}

Pin::~Pin() {
    // Nothing reaches the pin from here on: the header's slot, the controllers, the memo switch;
    // the editor leaves inactive, then the child windows go with the panel.
    connections.clear();
    playbackController.reset();
    pauseController.reset();
    if (editor) {
        if (ToolBarEditorController* memos = ToolBarEditorController::existing())
            memos->removeEditor(editor);
        editor->activate(false);
    }
    if (canvas)
        canvas->Unbind(wxEVT_SIZE, &Pin::onSelectionCanvasSize, this);
}

void Pin::init(PaintedSizer* entity) {
    // The icon has to join the entity before createComponents hands the entity to the canvas as
    // its root sizer; setPinned later finds it there.
    PinEntityFactory::addPinStateIcon(entity, pinned);
    createComponents(entity);
    // Added after createComponents, so a kind that sets its own editor style there still gets the
    // flag: 0x72C becomes 0x7AC, and 0x700 becomes 0x780.
    editor->setEditorStyle(editor->getEditorStyle() | PIN_EDITOR_STYLE);
    canvas->setAutoLayout(false);
    updatePPI();
    canvas->setAutoLayout(true);
    connectComponents();
    buildContent();
}

void Pin::createComponents(PaintedSizer* entity) {
    canvas = new KaCanvas(this, wxID_ANY, 0, "Pin tab", true);
    canvas->SetBackgroundColour(GetBackgroundColour());
    canvas->setVirtualToClientSize(true);
    addScalablePanel(canvas, toWxBaseSize(DEFAULT_INT_BASE_SIZE, ITEM_HEIGHT_BASE));
    canvas->setSizer(entity);

    pinPopupButton = KaButton::createImageButton(
        this, PIN_POPUP_BUTTON_ID, ImageResources::DOTS_WHITE, FILTER_ITEM_IMAGE_SIZE_BASE);
    pinPopupButton->getStyles()->setScaledWidth(ITEM_HEIGHT_BASE);
    pinPopupButton->getStyles()->setScaledHeight(ITEM_HEIGHT_BASE);
    // Hidden until the board calls showPinPopupButton, which it does while items wait in its
    // popup.
    pinPopupButton->Hide();

    editor = new Editor(this, EDITOR_ID, Theme::TRANSCRIPT_EDITOR);
    editor->setEditorStyle(EDITOR_STYLE);
    editor->setMarginTopBase(EDITOR_MARGIN_TOP);
    editor->getScrollBar()->setWidth(ITEM_HEIGHT_BASE, ITEM_HEIGHT_BASE / 5);

    mediaPlayer = MediaPlayer::create(this, "PinPlayer");
    mediaPlayer->Hide();

    playbackController = std::make_unique<PlaybackEditorController>();
    pauseController = std::make_unique<EditorActionPauseController>();

    // The canvas takes the width the button leaves, and the editor takes the height below the
    // header. The player is in no sizer because it stays hidden.
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(canvas, 1);
    header->Add(pinPopupButton, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(header, 0, wxEXPAND);
    sizer->Add(editor, 1, wxEXPAND);
    SetSizer(sizer);
}

void Pin::connectComponents() {
    connections +=
        canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &Pin::onSelectionItem, this);
    canvas->Bind(wxEVT_SIZE, &Pin::onSelectionCanvasSize, this);
    ToolBarEditorController::getInstance().addEditor(editor);
    playbackController->setEditor(editor);
    playbackController->setMediaPlayer(mediaPlayer);
    pauseController->addEditor(editor);
    pauseController->setMediaPlayer(mediaPlayer);
}

void Pin::close() {
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    // Queued instead of handled at once, because the caller may be the header's own click slot:
    // the slot returns before the owner destroys the pin. wxQueueEvent takes ownership of the
    // event, so it is not deleted here.
    auto* event = new wxCommandEvent(PIN_CLOSE_REQUEST, CLOSE_REQUEST_ID);
    event->SetEventObject(this);
    event->ResumePropagation(wxEVENT_PROPAGATE_MAX);
    wxQueueEvent(parent->GetEventHandler(), event);
}

void Pin::setPinned(bool value) {
    if (value == pinned)
        return;
    pinned = value;
    if (canvas) {
        PinEntityFactory::updatePinStateIcon(canvas->getSizer(), pinned);
        canvas->Refresh();
    }
}

void Pin::showPinPopupButton(bool show) {
    if (!pinPopupButton)
        return;
    pinPopupButton->Show(show);
    // The button and the canvas share the header row, so showing or hiding one changes the width
    // of the other; the header is laid out first, then the whole pin.
    if (wxSizer* sizer = pinPopupButton->GetContainingSizer())
        sizer->Layout();
    Layout();
}

void Pin::setActive(bool active) {
    if (editor)
        editor->activate(active);
}

void Pin::setSearchString(const kastr& term, SearchMode mode) {
    if (editor)
        editor->getModel().setSearchString(term, mode);
}

PinViewState Pin::getViewState() const {
    PinViewState state;
    state.origin = origin;
    state.pinned = pinned;
    if (editor) {
        state.searchString = editor->getModel().getSearchString();
        state.searchMode = static_cast<SearchMode>(editor->getModel().getSearchMode());
    }
    return state;
}

void Pin::applyViewState(const PinViewState& state) {
    setPinned(state.pinned);
    if (!state.searchString.empty())
        setSearchString(state.searchString, state.searchMode);
    scrollToOrigin(state.origin);
}

void Pin::scrollToOrigin(const DocRange& range) {
    if (!hasDocument(range))
        return;
    origin = range;
    scrollToOrigin();
}

void Pin::scrollToOrigin() {
    if (!editor || !hasDocument(origin))
        return;
    // The origin is read when the call runs, not when it is queued: after two quick calls with
    // different ranges, both runs go to the second one. Hence the repeated check for the editor
    // and the document.
    SafeCallAfter(wxWeakRef<Pin>(this), [](Pin& pin) {
        if (!pin.editor || !hasDocument(pin.origin))
            return;
        try {
            pin.editor->getModel().scrollToCaret(
                pin.origin.getStart(), pin.origin.getDocument().get(), 0, ORIGIN_SCROLL_FLAGS);
        } catch (const std::exception& error) {
            // A position the editor cannot show any more leaves the view where it is.
            wxLogDebug("Pin: scroll to origin dropped: %s", error.what());
        }
    });
}

SlotResult Pin::onSelectionItem(KaCanvasActionSlotData data) {
    if (!canvas || data.sender != canvas)
        return SlotResult::NEXT_SLOT;
    const PaintedScope& scope = canvas->getLeftClickScope();
    if (scope.isEmpty())
        return SlotResult::NEXT_SLOT;
    if (scope.getId() == PaintedEntity::CLOSE_SCOPE)
        close();
    else if (scope.getId() == PinEntityFactory::PIN_STATE_SCOPE)
        setPinned(!pinned);
    // Returned after a handled click too, so that later slots still see it; the pin still exists
    // here even after close.
    return SlotResult::NEXT_SLOT;
}

void Pin::onSelectionCanvasSize(wxSizeEvent& event) {
    // Without Skip the event would end in this handler and the canvas's own size handling would
    // not run.
    event.Skip();
}

void Pin::updateSizes() {
    Layout();
}

void Pin::useAfterHighlightChanged(bool on) {
    if (editor)
        editor->setHighlighted(on);
    // Visits the direct items of the root sizer; those without a painted element are passed over.
    if (canvas)
        if (PaintedSizer* root = canvas->getSizer())
            for (const PaintedSizerItem& item : *root)
                if (Painted* element = item.getReference().getPainted()) {
                    // An element applies its stored theme at its first layout, which would undo
                    // a highlight set before: the theme goes first.
                    element->applyThemeOnce();
                    element->setHighlighted(on);
                    // The editor was switched above, so the colour asked for here is the one it
                    // has after its highlight ended, and header and editor match again.
                    if (!on && editor)
                        element->setBackgroundColour(editor->determineBackgroundColor());
                }
    Refresh();
}

void Pin::useApplyTheme(Theme theme) {
    // Only the editor takes the theme; the header's elements keep the themes they were made with.
    if (editor)
        editor->applyTheme(theme);
}
