/*
 * Stacks a comment selector above a memo editor and stores caret and scroll positions per memo
 * owner. Setup runs in fixed steps, since the layout and the connections use the windows and the
 * controller made before. The controller is given the area, the editor and the selector, while the
 * area itself only holds the positions it is handed. The editor's registrations for two
 * preferences last until the destructor.
 */
#include "editor/CommentArea.h"

#include "editor/CommentSelector.h"
#include "editor/CommentSelectorEditorController.h"
#include "editor/Editor.h"
#include "editor/PreferenceEditorController.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "gui/Themeable.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>

namespace {

// Without a preference manager this gives 0, which means the normal editor font and a maximum of 0
// underlines.
int prefInt(const char* key) {
    return mainPrefs ? mainPrefs->GetPrefInt(key) : 0;
}

} // namespace

CommentArea* CommentArea::create(wxWindow* parent, wxWindowID id) {
    auto* area = new CommentArea(parent, id);
    area->SetBackgroundColour(COMMENT_AREA_BG_CLR);
    area->initControllers();
    area->createComponents();
    area->layoutComponents();
    area->connectComponents();
    area->initialized = true;
    return area;
}

CommentArea::CommentArea(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel"),
      PPISupport(wxWeakRef<wxWindow>(this)) {}

// Undoes connectComponents(). The flag covers an area destroyed before that step ran, which has
// nothing to deregister.
CommentArea::~CommentArea() {
    // The preferences controller holds plain editor pointers: the memo editor leaves it before
    // it dies with this window.
    if (preferencesRegistered && editor) {
        PreferenceEditorController& preferences = PreferenceEditorController::getInstance();
        preferences.deregisterFor(editor, PREFID_VISIBLE_CODINGS_IN_COMMENTS);
        preferences.deregisterFor(editor, PREFID_COMMENT_AS_MONO);
    }
    // The controller knows the editor and the selector, so it goes while both still exist;
    // wxWidgets destroys child windows later, in the base class destructor.
    controller.reset();
}

void CommentArea::initControllers() {
    controller = std::make_unique<CommentSelectorEditorController>();
}

void CommentArea::createComponents() {
    editor = new Editor(this, EDITOR_ID, Theme::COMMENT_EDITOR);
    // Needs the editor created just above, as does updateVisibleCodings() further down.
    updateFontSetting();
    editor->setEditorStyle(1076);
    editor->SetBackgroundColour(COMMENT_EDITOR_BG_CLR);
    if (ScrollBar* bar = editor->getScrollBar())
        bar->setPickerClr(COMMENT_EDITOR_SCROLLBAR_CLR);
    updateVisibleCodings();
    selector = CommentSelector::create(this, SELECTOR_ID);
}

void CommentArea::layoutComponents() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 keeps the selector at its own height, and the editor with proportion 1 takes
    // all the height that is left.
    sizer->Add(selector, 0, wxEXPAND);
    addScalableSpacer(sizer, COMMENTAREA_PADDING_TOP_BASE);
    if (ScrollBar* bar = editor->getScrollBar()) {
        bar->setWidth(VIEW_AREA_PADDING_RIGHT_BASE, SCROLLBAR_DEFAULT_PICKER_WIDTH);
        // The bar is made wider than the default, and the extra width is given to it as horizontal
        // padding.
        bar->setHorizontalPadding(VIEW_AREA_PADDING_RIGHT_BASE - SCROLLBAR_DEFAULT_WIDTH);
    }
    editor->setMarginTopBase(COMMENTAREA_EDITOR_MARGIN_TOP_BASE);
    sizer->Add(editor, 1, wxEXPAND | wxFIXED_MINSIZE);
    SetSizer(sizer);
    Layout();
}

void CommentArea::connectComponents() {
    controller->setCommentArea(this);
    controller->setCommentEditor(editor);
    controller->setCommentSelector(selector);
    PreferenceEditorController& preferences = PreferenceEditorController::getInstance();
    preferences.registerFor(editor, PREFID_VISIBLE_CODINGS_IN_COMMENTS);
    preferences.registerFor(editor, PREFID_COMMENT_AS_MONO);
    preferencesRegistered = true;
}

void CommentArea::setCaretPos(const std::shared_ptr<Memoable>& owner, const DocPos& pos) {
    // A null owner is ignored. Entries stay in the map until clear(), even when their owner is
    // gone.
    if (owner)
        state.caretPositions[owner] = pos;
}

DocPos CommentArea::getCaretPos(const std::shared_ptr<Memoable>& owner) const {
    // A null owner is treated like one with nothing stored, so callers need not test for it.
    const auto found = owner ? state.caretPositions.find(owner) : state.caretPositions.end();
    return found == state.caretPositions.end() ? DocPos::NULL_POS : found->second;
}

void CommentArea::setScrollPosition(const std::shared_ptr<Memoable>& owner, const ScrollPos& pos) {
    if (!owner)
        return;
    // Works on a copy, so the caller's anchor keeps its block pointer.
    ScrollPos kept = pos;
    kept.block = nullptr;
    state.scrollPositions[owner] = kept;
}

ScrollPos CommentArea::getScrollPosition(const std::shared_ptr<Memoable>& owner) const {
    const auto found = owner ? state.scrollPositions.find(owner) : state.scrollPositions.end();
    return found == state.scrollPositions.end() ? ScrollPos{nullptr, 0, 0, nullptr} : found->second;
}

void CommentArea::clear() {
    editor->clear();
    selector->clear();
    // The state is reset after the editor and the selector are cleared, so positions stored during
    // those calls are dropped too.
    state.actualMemo.reset();
    state.caretPositions.clear();
    state.scrollPositions.clear();
}

void CommentArea::updateFontSetting() {
    const FontName name =
        prefInt(PREFID_COMMENT_AS_MONO) == 1 ? FontName::EDITOR_MONO : FontName::EDITOR;
    // If the font is not available, the editor keeps the one it has.
    if (const wxFont* font = Fonts::getFont(name))
        editor->setFont(*font);
}

void CommentArea::updateVisibleCodings() {
    editor->setMaxUnderlines(prefInt(PREFID_VISIBLE_CODINGS_IN_COMMENTS));
}
