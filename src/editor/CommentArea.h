#pragma once

#include "data/DocRange.h"
#include "editorcore/EditorRecords.h"
#include "gui/PPISupport.h"
#include "utils/Component.h"

#include <wx/panel.h>

#include <map>
#include <memory>

class CommentSelector;
class CommentSelectorEditorController;
class Editor;
class Memoable;

/// Nothing the area uses.
struct CommentAreaData {};

/// The owner of the memo shown and, per owner whose memo was left while shown, the memo
/// editor's caret and scroll anchor. Keys are weak references to the owners: positions of a
/// deleted owner never reach a new owner made at its address.
struct CommentAreaState {
    using OwnerRef = std::weak_ptr<Memoable>;
    using OwnerLess = std::owner_less<OwnerRef>;
    OwnerRef actualMemo;
    std::map<OwnerRef, DocPos, OwnerLess> caretPositions;
    std::map<OwnerRef, ScrollPos, OwnerLess> scrollPositions;
};

/// The memo pane of a view: the comment selector above a memo editor (window id 148) in which
/// the user reads and writes the memo chosen in the selector. The area keeps the positions per
/// memo owner; its own `CommentSelectorEditorController` decides when they are taken and
/// applied. The memo editor follows "COMMENT_AS_MONO" and "VISIBLE_CODINGS_IN_COMMENTS" until
/// the area is destroyed. GUI thread only.
class CommentArea : public wxPanel,
                    public PPISupport,
                    public Component<CommentAreaData, CommentAreaState> {
public:
    static constexpr int EDITOR_ID = 148;
    static constexpr int SELECTOR_ID = 150;

    /// Construction, background and the steps controllers, components, layout, connections.
    static CommentArea* create(wxWindow* parent, wxWindowID id);
    ~CommentArea() override;

    void initControllers() override;
    void createComponents() override;
    void connectComponents() override;
    virtual void layoutComponents();

    CommentSelector* getCommentSelector() const { return selector; }
    Editor* getCommentEditor() const { return editor; }
    CommentSelectorEditorController* getController() const { return controller.get(); }

    /// The owner of the memo shown; null when none (or when it is gone).
    std::shared_ptr<Memoable> getActualMemo() const { return state.actualMemo.lock(); }
    void setActualMemo(const std::shared_ptr<Memoable>& owner) { state.actualMemo = owner; }
    /// Stores or replaces the owner's caret; `DocPos::NULL_POS` when it has none.
    void setCaretPos(const std::shared_ptr<Memoable>& owner, const DocPos& pos);
    DocPos getCaretPos(const std::shared_ptr<Memoable>& owner) const;
    /// Stores or replaces the owner's scroll anchor (its block pointer is dropped: it is valid
    /// only for the chain it was taken from); an anchor without document when it has none.
    void setScrollPosition(const std::shared_ptr<Memoable>& owner, const ScrollPos& pos);
    ScrollPos getScrollPosition(const std::shared_ptr<Memoable>& owner) const;

    /// Empties the memo editor, clears the selector (CLEARED), forgets the owner shown and
    /// every stored position.
    void clear();
    /// "COMMENT_AS_MONO" 1: the monospace editor font; any other value the normal one.
    void updateFontSetting();
    /// The memo editor's coding underlines: the number "VISIBLE_CODINGS_IN_COMMENTS" reads.
    void updateVisibleCodings();

protected:
    CommentArea(wxWindow* parent, wxWindowID id);

private:
    Editor* editor = nullptr;
    CommentSelector* selector = nullptr;
    std::unique_ptr<CommentSelectorEditorController> controller;
    bool preferencesRegistered = false;
};
