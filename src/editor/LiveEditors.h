#pragma once

#include "utils/SignalHub.h"

#include <vector>

class Editor;

/// The process-wide list of live editors. An editor joins it in its connect step and leaves it
/// in its disconnect step (and at the latest in its destructor), so controllers above the
/// editor's target follow editors through the "added" and "removed" signals without the editor
/// knowing them. A removed editor is still a whole object while "removed" runs. GUI thread only.
class LiveEditors {
public:
    using Signal = HubSignal<Editor*>;

    static LiveEditors& getInstance();

    /// Appends the editor and raises "added"; nothing when it is listed already.
    void add(Editor* editor);
    /// Takes the editor out and raises "removed"; nothing when it is not listed.
    void remove(Editor* editor);
    bool contains(const Editor* editor) const;
    /// The live editors in the order they joined.
    const std::vector<Editor*>& editors() const { return list; }

    Signal& added() { return addedSignal; }
    Signal& removed() { return removedSignal; }

private:
    LiveEditors() = default;

    std::vector<Editor*> list;
    Signal addedSignal;
    Signal removedSignal;
};
