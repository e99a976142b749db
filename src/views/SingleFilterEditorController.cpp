/*
 * Refills an editor with the first text of a filter whenever that filter changes, and carries the
 * reading place of each text across refills. A refill saves the caret and top of the text being
 * left, clears the editor, adds the new text and then restores that text's own place, which also
 * makes it the current text. The current text's id ties the two halves together: the next save
 * files its positions under that id. Deleting a document removes the entries that depend on it.
 */
#include "views/SingleFilterEditorController.h"

#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "gui/CursorManager.h"
#include "prefs/FeatureController.h"
#include "utils/StreamFormatGuard.h"

#include <chrono>
#include <iomanip>
#include <iostream>

SingleFilterEditorController::SingleFilterEditorController()
    : documentRegistration(DocumentRegistry::enregisterObserver(this, false)) {}

SingleFilterEditorController::~SingleFilterEditorController() = default;

void SingleFilterEditorController::setEditor(Editor* newEditor) {
    editor = newEditor;
}

void SingleFilterEditorController::setFilter(FilterBase<FilterData, FilterState>* newFilter) {
    // Ends the connection to the previous filter, whose changes would otherwise go on refilling
    // the editor.
    connections.clear();
    filter = newFilter;
    if (newFilter)
        connections += newFilter->connectFilterAction(
            FilterAction::FILTER_CHANGED, &SingleFilterEditorController::onFilterChange, this);
}

SlotResult SingleFilterEditorController::onFilterChange(FilterActionSlotData) {
    if (enabled)
        updateEditorFromFilter();
    return SlotResult::NEXT_SLOT;
}

void SingleFilterEditorController::updateEditorFromFilter() {
    Editor* target = editor.get();
    if (!target || !filter)
        return;
    const bool logging =
        FeatureController::getInstance()->isFeatureEnabled(FeatureId::DIAGNOSTIC_LOGGING);
    const auto start = std::chrono::steady_clock::now();
    const ScopedCursor busy(nullptr, this);

    // Must come before the clearing, which takes away the caret and scroll position that are read
    // here.
    saveCaretAndScrollPos();
    target->clear();
    target->setEditorStyle(TEXT_VIEW_EDITOR_STYLE);

    const FilterData data = filter->getData();
    int texts = 0;
    int chars = 0;
    if (!data.textsEmpty()) {
        const std::shared_ptr<Text> text = data.getTexts().front().lock();
        if (!text)
            return;
        chars = text->getContentLength();
        target->addText(text);
        // What the window shows is laid out now, the rest while the program is idle; the memo
        // switch then lays out only the blocks it changes (its own layout would lay out all).
        target->getModel().renderVisibleFirst();
        target->getModel().updateShowMemos();
        resetCaretAndScrollPos(text);
        // A window not yet on the screen (a project opened while the program starts) cannot
        // take the focus; its view's activation gives it later.
        if (target->IsShownOnScreen())
            target->SetFocus();
        texts = 1;
    }
    if (!logging)
        return;
    // The time covers saving, clearing, layout and restoring, but not the output itself.
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    const StreamFormatGuard format(std::cerr);
    std::cerr << "[EditorCompare] mode=classic build=" << std::fixed << std::setprecision(3)
              << elapsed.count() << "ms texts=" << texts << " chars=" << chars << '\n';
}

void SingleFilterEditorController::saveCaretAndScrollPos() {
    Editor* target = editor.get();
    // Nothing is saved before the first fill, or once the current text is gone, so the id of a
    // vanished text does not get back into the maps.
    if (!target || currentTextId < 0 || currentText.expired())
        return;
    // The caret may stand in a memo shown with the text, so its document is kept beside the
    // position while the key remains the text's id. A caret at 12 in a memo of text 7 is stored as
    // entry 7 with that memo and 12.
    if (std::optional<CaretLocation> caret = target->getCaretLocation(); caret && caret->document)
        savedCarets[currentTextId] = SavedCaret{caret->document, caret->position};
    ScrollPos top = target->getModel().getScrollPos();
    // The block belongs to the layout that the next fill discards.
    top.block = nullptr;
    savedScrollPositions[currentTextId] = top;
}

void SingleFilterEditorController::resetCaretAndScrollPos(const std::shared_ptr<Text>& text) {
    Editor* target = editor.get();
    if (!target || !text)
        return;
    EditorModel& model = target->getModel();
    const int id = text->getId();
    if (auto saved = savedScrollPositions.find(id); saved != savedScrollPositions.end())
        model.scrollToCaret(saved->second, 1);
    else
        model.scrollTo(0, 1);
    std::shared_ptr<Document> caretDocument;
    int caretPosition = 0;
    // The position is taken over only together with its document. If the memo that held the caret
    // is gone, the caret goes to 0 in the text itself, not to the memo's old offset.
    if (auto saved = savedCarets.find(id); saved != savedCarets.end())
        if ((caretDocument = saved->second.document.lock()))
            caretPosition = saved->second.position;
    if (!caretDocument)
        caretDocument = text;
    target->setCaretPosition(caretPosition, caretDocument, false);
    // From here on saveCaretAndScrollPos files positions under this text's id.
    currentText = text;
    currentTextId = id;
}

void SingleFilterEditorController::reset() {
    currentText.reset();
    currentTextId = -1;
    savedCarets.clear();
    savedScrollPositions.clear();
}

void SingleFilterEditorController::beforeDeleteDocument(Document* document) {
    if (!document)
        return;
    // First the entries keyed by the document's own id are dropped, which matters when it is a
    // text; the passes below find entries of other texts that point into it.
    const int id = document->getId();
    savedCarets.erase(id);
    savedScrollPositions.erase(id);
    // A saved caret in a deleted memo names nothing any more.
    std::erase_if(savedCarets, [document](const auto& entry) {
        // Entries whose document has already expired are cleared out in the same pass.
        const std::shared_ptr<Document> held = entry.second.document.lock();
        return !held || held.get() == document;
    });
    std::erase_if(savedScrollPositions,
                  [document](const auto& entry) { return entry.second.document == document; });
    // Without this the next refill could save positions under the deleted id again, right after
    // they were erased.
    if (id == currentTextId) {
        currentText.reset();
        currentTextId = -1;
    }
}
