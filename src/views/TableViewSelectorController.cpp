/*
 * Carries out a tab change: it switches the tables, restores the tab's editor and adjusts the code
 * manager's mode. The selector's SELECTED signal reaches onSelector, which calls setActive with
 * the tab id; that records the table through switchTo and then lays out and repaints. The editors'
 * focus signals feed the focus memory that switchTo reads to choose the editor.
 */
#include "views/TableViewSelectorController.h"

#include "controls/KaGroupedButton.h"
#include "editor/Editor.h"
#include "gui/GuiUtils.h"
#include "managers/CodeManager.h"
#include "views/Table.h"

namespace {

// Repaints the window and its visible descendants. A hidden child is skipped with its whole
// subtree, and so are top-level children such as dialogs.
void refreshShown(wxWindow* window) {
    window->Refresh();
    for (wxWindow* child : window->GetChildren())
        if (child->IsShown() && !child->IsTopLevel())
            refreshShown(child);
}

} // namespace

void TableViewSelectorController::setSelector(TabSelector* value) {
    // Drops the old connection first, so that a replaced selector no longer calls onSelector.
    selectorConnections.clear();
    selector = value;
    if (value)
        selectorConnections += value->connectSelectorAction(
            SelectorAction::SELECTED, &TableViewSelectorController::onSelector, this);
}

void TableViewSelectorController::setCodeManager(CodeManager* manager) {
    codeManager = manager;
}

void TableViewSelectorController::addEditor(int tab, Editor* editor) {
    if (!editor)
        return;
    // The multimap takes several editors for one tab and keeps their order, which decides the
    // fallback editor in switchTo.
    editors.emplace(tab, editor);
    if (!focus.getLastEditor())
        focus.setLastEditor(editor);
    for (EditorAction action : {EditorAction::FOCUS_SET, EditorAction::FOCUS_KILL})
        editorConnections +=
            editor->connectEditorAction(action, &TableViewSelectorController::onEditorFocus, this);
}

void TableViewSelectorController::addTable(int tab, Table* table) {
    if (table)
        tables[tab] = table;
}

Table* TableViewSelectorController::tableOf(int tab) const {
    auto it = tables.find(tab);
    return it != tables.end() ? it->second.get() : nullptr;
}

Table* TableViewSelectorController::getLastActiveTable() const {
    // Searches from the newest entry back and skips tables that have been destroyed meanwhile.
    for (auto it = activeTables.rbegin(); it != activeTables.rend(); ++it)
        if (Table* table = it->get())
            return table;
    return nullptr;
}

void TableViewSelectorController::setActive(bool active) {
    if (active) {
        const TabSelector* source = selector.get();
        if (const SelectorElement* element = source ? source->getSelection() : nullptr)
            setActive(element->getId());
        return;
    }
    for (const wxWeakRef<Table>& table : activeTables)
        if (table)
            table->setActive(false);
    activeTables.clear();
    // With the memory empty, the next activation falls back to the tab's first editor.
    focus.setLastEditor(nullptr);
}

void TableViewSelectorController::setActive(int tab) {
    Table* chosen = tableOf(tab);
    if (!chosen)
        return;
    // switchTo only appends, so the list is emptied here to hold just the new table. This comes
    // after the test above, so an unknown tab leaves the old record as it was.
    activeTables.clear();
    switchTo(tab);
    GuiUtils::ReLayoutParent(chosen, 1);
    // The table's canvases are windows of their own that a refresh of its parent leaves as
    // they were: without this, the pixels of the table hidden just now stay on the display.
    refreshShown(chosen);
}

void TableViewSelectorController::switchTo(int tab) {
    Table* chosen = tableOf(tab);
    if (!chosen)
        return;
    // The other tables first: a table switched off stops its calculation before the chosen
    // one starts its own.
    for (const auto& [id, table] : tables) {
        if (!table || id == tab)
            continue;
        table->setActive(false);
        table->Show(false);
    }
    chosen->setActive(true);
    chosen->Show(true);
    activeTables.emplace_back(chosen);

    auto [first, last] = editors.equal_range(tab);
    Editor* firstEditor = nullptr;
    bool remembered = false;
    for (auto it = first; it != last; ++it) {
        Editor* editor = it->second.get();
        if (!editor)
            continue;
        if (!firstEditor)
            firstEditor = editor;
        // The remembered editor counts only if it belongs to this tab; an editor of the other tab
        // is replaced below by this tab's first one.
        if (editor == focus.getLastEditor())
            remembered = true;
    }
    if (firstEditor) {
        if (!remembered)
            focus.setLastEditor(firstEditor);
        activateLastEditor();
    }

    if (CodeManager* manager = codeManager.get()) {
        // Changes the one flag and keeps the other mode bits: mode 5 becomes 37 on the
        // intersections tab (5 | 32) and 5 again on another tab.
        int mode = manager->getMode();
        if (tab == INTERSECTIONS_TAB)
            mode |= NO_MEMO_CODE_SELECTION;
        else
            mode &= ~NO_MEMO_CODE_SELECTION;
        manager->setMode(static_cast<CodeManagerMode>(mode));
    }
}

void TableViewSelectorController::activateLastEditor() {
    focus.activateLastEditor();
}

void TableViewSelectorController::noteFocus() {
    focus.noteFocus();
}

SlotResult TableViewSelectorController::onSelector(SelectorActionSlotData data) {
    const TabSelector* source = selector.get();
    // Acts only on the selector stored now. The cast makes both sides the same base type, as the
    // sender is compared by address.
    if (!source || data.sender != static_cast<const SelectorActionObserveable*>(source))
        return SlotResult::NEXT_SLOT;
    focus.switchKeepingSearchFocus([this, source] {
        if (const SelectorElement* element = source->getSelection())
            setActive(element->getId());
    });
    return SlotResult::NEXT_SLOT;
}

SlotResult TableViewSelectorController::onEditorFocus(EditorActionSlotData data) {
    // Finds the editor behind the sender by comparing base-class addresses; entries whose editor
    // is gone are skipped.
    for (const auto& [tab, editor] : editors)
        if (editor && static_cast<EditorActionObserveable*>(editor.get()) == data.sender) {
            focus.setLastEditor(editor.get());
            break;
        }
    return SlotResult::NEXT_SLOT;
}
