/*
 * Keeps a list of editors without duplicates and signals each change once it is made.
 */
#include "editor/LiveEditors.h"

#include <algorithm>

LiveEditors& LiveEditors::getInstance() {
    static LiveEditors instance;
    return instance;
}

void LiveEditors::add(Editor* editor) {
    if (!editor || contains(editor))
        return;
    list.push_back(editor);
    addedSignal(editor);
}

void LiveEditors::remove(Editor* editor) {
    const auto it = std::find(list.begin(), list.end(), editor);
    if (it == list.end())
        return;
    // Erased before the signal, so contains already answers false for slots of "removed".
    list.erase(it);
    removedSignal(editor);
}

bool LiveEditors::contains(const Editor* editor) const {
    return std::find(list.begin(), list.end(), editor) != list.end();
}
