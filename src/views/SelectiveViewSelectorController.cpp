/*
 * Keeps the filters, a media player and the remembered editor in step with the selected tab. Both
 * a SELECTED signal and the activation of the view end in setActive(int), which picks one of three
 * switches; each sets the filters, then a player, and finally activates the remembered editor.
 * Focus signals from the four editors update that memory between switches, so a tab change can
 * return to where the user was.
 */
#include "views/SelectiveViewSelectorController.h"

#include "controls/KaGroupedButton.h"
#include "editor/Editor.h"
#include "filters/SelectiveFilter.h"
#include "mediagui/MediaPlayer.h"

// Clearing first keeps a repeated call from connecting twice; null only disconnects. The current
// selection is not applied until a SELECTED signal or setActive(true) arrives.
void SelectiveViewSelectorController::setSelector(TabSelector* value) {
    selectorConnections.clear();
    selector = value;
    if (value)
        selectorConnections += value->connectSelectorAction(
            SelectorAction::SELECTED, &SelectiveViewSelectorController::onSelector, this);
}

// Each setter passes its own connection set, so replacing one editor leaves the other three
// connected.
void SelectiveViewSelectorController::follow(Editor* editor, ScopedConnections& connections) {
    connections.clear();
    if (!editor)
        return;
    for (EditorAction action : {EditorAction::FOCUS_SET, EditorAction::FOCUS_KILL})
        connections += editor->connectEditorAction(
            action, &SelectiveViewSelectorController::onEditorFocus, this);
}

void SelectiveViewSelectorController::setEditorA(Editor* editor) {
    editorA = editor;
    // The other three setters leave the remembered editor alone; null here clears it.
    focus.setLastEditor(editor);
    follow(editor, editorAConnections);
}

void SelectiveViewSelectorController::setEditorB(Editor* editor) {
    editorB = editor;
    follow(editor, editorBConnections);
}

void SelectiveViewSelectorController::setCommentEditorA(Editor* editor) {
    commentEditorA = editor;
    follow(editor, commentEditorAConnections);
}

void SelectiveViewSelectorController::setCommentEditorB(Editor* editor) {
    commentEditorB = editor;
    follow(editor, commentEditorBConnections);
}

void SelectiveViewSelectorController::setActive(bool active) {
    if (active) {
        const TabSelector* source = selector.get();
        if (const SelectorElement* element = source ? source->getSelection() : nullptr)
            setActive(element->getId());
        return;
    }
    for (SelectiveFilter* filter : {filterA.get(), filterB.get()})
        if (filter && filter->isActive())
            filter->setActive(false);
    // With nothing remembered, the next activation starts at the text editor of the tab's side, or
    // at editor A for the comparison.
    focus.setLastEditor(nullptr);
}

void SelectiveViewSelectorController::setActive(int tab) {
    switch (tab) {
    case COMPARISON_TAB:
        switchToAB();
        break;
    case SIDE_B_TAB:
        switchToB();
        break;
    case SIDE_A_TAB:
        switchToA();
        break;
    default:
        break;
    }
}

// The remembered editor survives only if it belongs to this side. Going to side B with editor A
// remembered selects editor B, while comment editor B would stay.
void SelectiveViewSelectorController::switchToSide(SelectiveFilter* own, SelectiveFilter* other,
                                                   MediaPlayer* player, Editor* editor,
                                                   Editor* commentEditor) {
    if (other && other->isActive())
        other->setActive(false);
    if (player) {
        player->setActive(true);
        // The comparison reuses this player: after side B it activates player B, and player A only
        // if none was recorded.
        lastPlayer = player;
    }
    if (own) {
        own->setActive(true);
        own->enablePassagesAsCodings(true);
    }
    Editor* last = focus.getLastEditor();
    if (!last || (last != editor && last != commentEditor))
        focus.setLastEditor(editor);
    activateLastEditor();
}

void SelectiveViewSelectorController::switchToA() {
    switchToSide(filterA.get(), filterB.get(), mediaPlayerA.get(), editorA.get(),
                 commentEditorA.get());
}

void SelectiveViewSelectorController::switchToB() {
    switchToSide(filterB.get(), filterA.get(), mediaPlayerB.get(), editorB.get(),
                 commentEditorB.get());
}

void SelectiveViewSelectorController::switchToAB() {
    MediaPlayer* player = lastPlayer ? lastPlayer.get() : mediaPlayerA.get();
    if (player) {
        player->setActive(true);
        lastPlayer = player;
    }
    // Both filters get their switches before either is activated, hence two loops.
    for (SelectiveFilter* filter : {filterA.get(), filterB.get()}) {
        if (!filter)
            continue;
        filter->enablePassagesAsCodings(false);
        filter->enableTextsAsGroup(false);
    }
    for (SelectiveFilter* filter : {filterA.get(), filterB.get()})
        if (filter)
            filter->setActive(true);
    // Both sides are shown, so a remembered editor of either one is kept.
    if (!focus.getLastEditor())
        focus.setLastEditor(editorA.get());
    activateLastEditor();
}

void SelectiveViewSelectorController::activateLastEditor() {
    focus.activateLastEditor();
}

void SelectiveViewSelectorController::noteFocus() {
    focus.noteFocus();
}

SlotResult SelectiveViewSelectorController::onSelector(SelectorActionSlotData data) {
    const TabSelector* source = selector.get();
    // Compared as the observable base, the type the signal carries; signals from another selector
    // are ignored.
    if (!source || data.sender != static_cast<const SelectorActionObserveable*>(source))
        return SlotResult::NEXT_SLOT;
    focus.switchKeepingSearchFocus([this, source] {
        if (const SelectorElement* element = source->getSelection())
            setActive(element->getId());
    });
    return SlotResult::NEXT_SLOT;
}

SlotResult SelectiveViewSelectorController::onEditorFocus(EditorActionSlotData data) {
    for (Editor* editor :
         {editorA.get(), editorB.get(), commentEditorA.get(), commentEditorB.get()})
        if (editor && static_cast<EditorActionObserveable*>(editor) == data.sender) {
            focus.setLastEditor(editor);
            break;
        }
    return SlotResult::NEXT_SLOT;
}
