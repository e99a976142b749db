#pragma once

#include "dnd/DropSourceFactory.h"

/// The factory of canvases whose rows are project entities (codes, texts, groups, AI dialogs,
/// persons): the drag carries a weak pointer to the row's memoable item (none when the item is
/// gone) and the row's label as text for other programs; code, text, group and AI dialog rows
/// get the entity drag image, other elements the default one.
class EntityDropSourceFactory : public CanvasDropSourceFactory {
public:
    explicit EntityDropSourceFactory(DropSourceId id) : CanvasDropSourceFactory(id) {}

protected:
    DropSourceBase* doCreateDropSource(wxWindow* window) override;
};

/// The factory of the mnemonic list: the drag carries the mnemonic id (an int) and the
/// replacement text for other programs.
class MnemonicDropSourceFactory : public CanvasDropSourceFactory {
public:
    explicit MnemonicDropSourceFactory(DropSourceId id) : CanvasDropSourceFactory(id) {}

protected:
    DropSourceBase* doCreateDropSource(wxWindow* window) override;
};
