#pragma once

#include "analysis/FilterBase.h"
#include "analysis/FilterData.h"
#include "data/DocumentRegistryObserver.h"
#include "editorcore/EditorRecords.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

#include <map>
#include <memory>

class Document;
class Editor;
class Text;
struct FilterState;

/// Fills the text view's editor with the first own text of the view's single filter, and keeps
/// per text where the caret and the view's top were when the user left it, so that coming back
/// to a text restores both; a text shown for the first time opens at the top with the caret at
/// its start.
///
/// The saved positions are keyed by the text's id and forgotten when the text is deleted (it
/// observes the document registry): a text made later can never open at a deleted text's
/// place. The editor is held weakly; the filter must outlive the controller (the text view
/// declares it first), and the connection to it ends with the controller. GUI thread only.
class SingleFilterEditorController : public DocumentRegistryObserver {
public:
    /// The editor style the text view's editor gets on every fill (memos, playback, coding).
    static constexpr int TEXT_VIEW_EDITOR_STYLE = 0x700;

    SingleFilterEditorController();
    ~SingleFilterEditorController() override;
    SingleFilterEditorController(const SingleFilterEditorController&) = delete;
    SingleFilterEditorController& operator=(const SingleFilterEditorController&) = delete;

    void setEditor(Editor* editor);
    /// Reads the filter's data on every fill and refills on its FILTER_CHANGED; null ends that.
    void setFilter(FilterBase<FilterData, FilterState>* filter);
    /// While disabled, filter changes leave the editor alone (the painted preview is shown).
    void setEnabled(bool enabled) { this->enabled = enabled; }
    bool isEnabled() const { return enabled; }

    /// Refills when enabled; NEXT_SLOT always.
    SlotResult onFilterChange(FilterActionSlotData data);
    /// Refills regardless of the enabled flag.
    void refreshEditorFromFilter() { updateEditorFromFilter(); }
    /// Saves the current text's positions, clears the editor and adds the filter's first own
    /// text, laid out, at its saved positions, and focuses the editor. No text: the editor stays
    /// empty; a first text that no longer exists: empty, and no log line. With diagnostic
    /// logging (feature 9) one "[EditorCompare]" line goes to the standard error stream, whose
    /// number format is left as it was. The busy cursor is shown meanwhile.
    void updateEditorFromFilter();

    /// The caret (unless the editor has none) and the view's top of the current text.
    void saveCaretAndScrollPos();
    /// Scrolls to the text's saved top (else the top) and puts the caret at its saved place
    /// (else its start); the text becomes the current one.
    void resetCaretAndScrollPos(const std::shared_ptr<Text>& text);
    /// Forgets the current text and every saved position.
    void reset();

    /// The text last put into the editor; null when none or when it is gone.
    std::shared_ptr<Text> getCurrentText() const { return currentText.lock(); }
    /// Whether a caret, respectively a scroll position, is saved for the text id.
    bool hasSavedCaret(int textId) const { return savedCarets.count(textId) > 0; }
    bool hasSavedScrollPos(int textId) const { return savedScrollPositions.count(textId) > 0; }

    void beforeDeleteDocument(Document* document) override;

private:
    /// A caret held without keeping its document alive.
    struct SavedCaret {
        std::weak_ptr<Document> document;
        int position = 0;
    };

    wxWeakRef<Editor> editor;
    FilterBase<FilterData, FilterState>* filter = nullptr;
    bool enabled = true;
    std::weak_ptr<Text> currentText;
    int currentTextId = -1;
    std::map<int, SavedCaret> savedCarets;
    std::map<int, ScrollPos> savedScrollPositions;
    ScopedConnections connections;
    ObserverRegistration documentRegistration;
};
