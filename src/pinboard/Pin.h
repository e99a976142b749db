#pragma once

#include "analysis/Pinable.h"
#include "data/SearchMode.h"
#include "gui/PPISupport.h"
#include "gui/Themeable.h"
#include "utils/SignalHub.h"
#include "utils/kastr.h"

#include <wx/event.h>
#include <wx/panel.h>

#include <memory>

class DocRange;
class Editor;
class EditorActionPauseController;
class KaButton;
class KaCanvas;
class MediaPlayer;
class PaintedSizer;
class PlaybackEditorController;
class wxSizeEvent;
struct KaCanvasActionSlotData;

/// The request of a pin to be removed: a command event of its own type with the id
/// `Pin::CLOSE_REQUEST_ID` and the pin as event object, queued to the pin's parent and climbing
/// the parents until the board takes it. A type of its own, never the close event's: a frame's
/// close handler up the chain would take it for a close event.
wxDECLARE_EVENT(PIN_CLOSE_REQUEST, wxCommandEvent);

/// The window of one pinned item on the pin board: a header row with the item's painted entity
/// (its close icon and pin-state icon) and a popup button at its right end, and below it an
/// editor in which the kind shows the item. A hidden player of its own plays the editor's time
/// stamps; typing and clicks in the editor pause it. The pin follows the board's search,
/// highlight, activation and pinned state, and keeps the view state that travels with it
/// between the board's row and the popup.
///
/// Abstract: each kind fills the editor (`buildContent`) and has a static `create` that
/// constructs the pin, runs `init` with the entity the factory makes for the item and applies
/// the pin's theme. A pin never deletes itself: `close` asks its owner to remove it. GUI thread
/// only.
class Pin : public wxPanel, public PPISupport, public Themeable {
public:
    static constexpr int CLOSE_REQUEST_ID = 297;
    static constexpr int PIN_POPUP_BUTTON_ID = 328;
    static constexpr int EDITOR_ID = 168;
    /// Added to the editor's style flags by `init`.
    static constexpr int PIN_EDITOR_STYLE = 0x80;
    /// The editor's style flags at creation.
    static constexpr int EDITOR_STYLE = 0x72C;
    /// The flags of the deferred scroll to the origin: centred, only when not visible.
    static constexpr int ORIGIN_SCROLL_FLAGS = 10;

    Pin(wxWindow* parent, const Pinable& item);
    ~Pin() override;
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

    /// The fixed construction sequence: the entity's unpinned pin-state icon, the components
    /// (the entity becomes the header canvas's root sizer), the pin flag of the editor style,
    /// the scaling, the connections and the content. Run once, by the kind's `create`.
    void init(PaintedSizer* entity);

    /// Builds the components; kinds extend it and call the base first.
    virtual void createComponents(PaintedSizer* entity);
    /// Wires the components; kinds extend it and call the base first.
    virtual void connectComponents();
    /// Fills the editor with what the kind shows.
    virtual void buildContent() = 0;
    /// Asks the owner to remove the pin: queues a `PIN_CLOSE_REQUEST` to the parent and returns;
    /// the pin stays until its owner removes it. Nothing without a parent.
    virtual void close();

    const Pinable& getPinable() const { return pinable; }
    bool isPinned() const { return pinned; }
    /// Shows the state on the pin-state icon and repaints the header; nothing when it is the
    /// current state.
    void setPinned(bool value);

    KaButton* getPinPopupButton() const { return pinPopupButton; }
    void showPinPopupButton(bool show);
    Editor* getEditor() const { return editor; }
    MediaPlayer* getMediaPlayer() const { return mediaPlayer; }
    KaCanvas* getCanvas() const { return canvas; }
    const DocRange& getOrigin() const { return origin; }

    /// Activates or deactivates the editor.
    void setActive(bool active);
    /// Marks the term in the editor; nothing without an editor.
    void setSearchString(const kastr& term, SearchMode mode);

    /// The origin, the editor's search term and mode (empty and 0 without an editor) and the
    /// pinned flag.
    PinViewState getViewState() const;
    /// The pinned flag; the search, unless the state's term is empty; the origin, unless it has
    /// no document (the pin then keeps its own and does not scroll).
    void applyViewState(const PinViewState& state);
    /// Makes the range the origin and scrolls to it; a range without document changes nothing.
    void scrollToOrigin(const DocRange& range);
    /// Scrolls the editor to the origin, later on the GUI thread (centred, unless it is
    /// visible); a pin destroyed, or an origin that lost its document, meanwhile does nothing.
    void scrollToOrigin();

    /// The left-click slot of the header: the close icon closes, the pin-state icon toggles.
    SlotResult onSelectionItem(KaCanvasActionSlotData data);
    void onSelectionCanvasSize(wxSizeEvent& event);

protected:
    void updateSizes() override;
    void useHighlight() override {}
    void useAfterHighlightChanged(bool on) override;
    void useApplyTheme(Theme theme) override;

    Pinable pinable;
    DocRange origin;
    bool pinned = false;
    KaButton* pinPopupButton = nullptr;
    Editor* editor = nullptr;
    MediaPlayer* mediaPlayer = nullptr;
    KaCanvas* canvas = nullptr;
    std::unique_ptr<PlaybackEditorController> playbackController;
    std::unique_ptr<EditorActionPauseController> pauseController;

private:
    ScopedConnections connections;
};
