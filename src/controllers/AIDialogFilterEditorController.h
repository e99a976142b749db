#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

#include <functional>
#include <memory>

class AIDialog;
class AIDialogClient;
class Editor;
class FilterData;
struct FilterActionSlotData;
struct FilterState;
template <class Data, class State> class FilterBase;

/// Fills the three editors of the AI dialog view from the dialog its filter holds: the chat
/// editor shows the dialog's text, the source editor its excerpt and the prompt editor its user
/// prompt, in which the next request is written. After every refill it calls the view back so
/// that the view can choose its pages.
///
/// Before the chat is shown, the status messages that earlier answers left in it are removed by
/// the ranges that placed them (`DocMessageUtil::removeTemporaryMessage`), with the paragraph
/// breaks placed with them, never by their words: the chat then holds what it held before them,
/// the same words typed by the user or written by a model stay, and nothing is removed while the
/// dialog's request sequence runs (its live status line belongs to the answer streaming in).
///
/// The editors and the filter are not owned; the filter connection ends with the controller.
/// GUI thread only.
class AIDialogFilterEditorController {
public:
    AIDialogFilterEditorController();
    virtual ~AIDialogFilterEditorController();
    AIDialogFilterEditorController(const AIDialogFilterEditorController&) = delete;
    AIDialogFilterEditorController& operator=(const AIDialogFilterEditorController&) = delete;

    /// Connects the filter's FILTER_CHANGED; null only disconnects.
    void setFilter(FilterBase<FilterData, FilterState>* filter);
    void setChatEditor(Editor* editor) { chatEditor = editor; }
    void setInitTextEditor(Editor* editor) { initTextEditor = editor; }
    /// Must be set before the first filter change.
    void setPromptEditor(Editor* editor) { promptEditor = editor; }
    /// Called after each refill (not when the shown dialog was found deleted).
    void setUpdateCallback(std::function<void()> callback) { updateCallback = std::move(callback); }
    /// The client whose running sequences keep their status lines (null: the process-wide one).
    void setDialogClient(AIDialogClient* dialogClient) { client = dialogClient; }

    /// True when the prompt editor shows a first block whose document is not empty (whitespace
    /// counts).
    bool hasPromptContent() const;

    /// Refills the editors from the filter's first dialog; NEXT_SLOT.
    SlotResult onFilterChange(FilterActionSlotData data);
    /// Empties the editors and shows the current dialog's prompt again (without layout).
    void reset();

    /// The first dialog of the filter, when it still exists.
    std::shared_ptr<AIDialog> currentDialog() const;

private:
    bool filterHoldsDialog() const;

    std::function<void()> updateCallback;
    wxWeakRef<Editor> chatEditor;
    wxWeakRef<Editor> initTextEditor;
    wxWeakRef<Editor> promptEditor;
    FilterBase<FilterData, FilterState>* filter = nullptr;
    AIDialogClient* client = nullptr;
    ScopedConnections filterConnections;
};
