/*
 * Holds a scrollable list of options and moves selection and focus through it. The options are not
 * stored here: getOptions collects them anew from the canvas's root sizer, and the selected and
 * focused states live in the options themselves. selectNext and focusNext share navigateNext, then
 * bring the target into view through the scroll bar, whose event scrolls the canvas.
 */
#include "pgf/KaOptionPanel.h"

#include "gui/GuiSizes.h"
#include "gui/ScrollBar.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedScope.h"

#include <wx/sizer.h>

#include <algorithm>
#include <unordered_set>

KaOptionPanel::KaOptionPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
              "panel"),
      PPISupport() {
    createComponents();
    connectComponents();
}

// The handler is unbound while both windows still exist; then the bar leaves the scroll elements
// it joined in createComponents and is destroyed.
KaOptionPanel::~KaOptionPanel() {
    disconnectComponents();
    if (scrollBar) {
        scrollBar->removeAsScrollElement();
        scrollBar->Destroy();
    }
}

void KaOptionPanel::createComponents() {
    if (GetParent())
        SetBackgroundColour(GetParent()->GetBackgroundColour());
    // Created first, because the bar takes it as its scroll object.
    canvas = new KaOptionCanvas(this, wxID_ANY, wxTAB_TRAVERSAL, wxEmptyString, true);
    canvas->SetBackgroundColour(GetBackgroundColour());
    canvas->setVirtualToClientWidth(true);
    scrollBar = new ScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    scrollBar->setScrollObject(canvas, true);
    scrollBar->addAsScrollElement();
    scrollBar->SetBackgroundColour(GetBackgroundColour());
    canvas->setVScrollBar(scrollBar);
    layoutComponents();
}

void KaOptionPanel::layoutComponents() {
    scrollBar->setReserveSpace(false);
    // The bar is as wide as its picker plus padding on both sides, worked out for each style: a
    // picker of 6 and a padding of 3 would give 12.
    const auto barWidth = [](ElementStyle style) {
        return SCROLLBAR_DEFAULT_PICKER_WIDTH.get(style) + 2 * DIALOG_PADDING_SMALL_BASE.get(style);
    };
    scrollBar->setWidth(BaseSize<int>(barWidth(ElementStyle::normal))
                            .small(barWidth(ElementStyle::small))
                            .xsmall(barWidth(ElementStyle::xsmall)),
                        SCROLLBAR_DEFAULT_PICKER_WIDTH);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(canvas, 1, wxEXPAND);
    row->Add(scrollBar, 0, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    SetSizer(column);
    // The wxWidgets sizers place the windows; this painted sizer places the options inside the
    // canvas and is what getOptions walks.
    auto* root = PaintedBoxSizer::create(20, wxVERTICAL);
    root->getStyles()->setExpand(true);
    canvas->setSizer(root);
}

void KaOptionPanel::connectComponents() {
    scrollBar->Bind(wxEVT_SCROLLBAR, &KaOptionPanel::onVScrollEvent, this, scrollBar->GetId());
}

void KaOptionPanel::disconnectComponents() {
    // Unbind must repeat the arguments of Bind, or it does not find the handler.
    if (scrollBar)
        scrollBar->Unbind(wxEVT_SCROLLBAR, &KaOptionPanel::onVScrollEvent, this,
                          scrollBar->GetId());
}

void KaOptionPanel::onVScrollEvent(wxCommandEvent& event) {
    canvas->scroll(event.GetInt());
}

// An empty filter becomes defaultFilter, so navigateNext can call it without a check.
void KaOptionPanel::setSelectableFilter(Filter filter) {
    selectableFilter = filter ? std::move(filter) : Filter(defaultFilter);
}

void KaOptionPanel::setFocusableFilter(Filter filter) {
    focusableFilter = filter ? std::move(filter) : Filter(defaultFilter);
}

void KaOptionPanel::setScalableMaxItems(const BaseSize<int>& base) {
    canvas->setScalableMaxItems(base);
}

void KaOptionPanel::clear() {
    canvas->clear();
}

// Lists each element once, in the order of its first scope. Scopes of A, A, no element, B give A,
// B.
std::vector<Painted*> KaOptionPanel::getOptions() const {
    std::vector<Painted*> options;
    const PaintedSizer* sizer = canvas->getSizer();
    if (!sizer)
        return options;
    std::vector<PaintedScope> scopes;
    sizer->collect(scopes);
    // A set for the test: long lists (thousands of options) are walked on every key.
    std::unordered_set<const Painted*> seen;
    seen.reserve(scopes.size());
    for (const PaintedScope& scope : scopes)
        if (Painted* painted = scope.getReference().getPainted();
            painted && seen.insert(painted).second)
            options.push_back(painted);
    return options;
}

// Null, or an element that is not in the list, clears the selection. The selectable filter is not
// asked here.
void KaOptionPanel::select(Painted* painted) {
    if (painted && painted->isSelected())
        return;
    for (Painted* option : getOptions())
        option->setSelected(option == painted);
    canvas->refresh();
}

// Moves the focus to the element; one that is not focusable still takes it from the others.
void KaOptionPanel::focus(Painted* painted) {
    if (painted && painted->isFocused())
        return;
    for (Painted* option : getOptions())
        option->setFocused(option == painted && option->isFocusable());
    canvas->refresh();
}

Painted* KaOptionPanel::getSelectedPainted() const {
    for (Painted* option : getOptions())
        if (option->isSelected())
            return option;
    return nullptr;
}

Painted* KaOptionPanel::getFocusedPainted() const {
    for (Painted* option : getOptions())
        if (option->isFocused())
            return option;
    return nullptr;
}

// One pass over the accepted options, wrapping at both ends. From B in A, B, C it goes forward to
// C and backward to A; from C it goes forward to A, and from A backward to C. Without a current
// option it starts at the first or the last. Returns null when the filter accepts none.
Painted* KaOptionPanel::navigateNext(const std::vector<Painted*>& options, bool forward,
                                     const Filter& filter,
                                     const std::function<bool(Painted*)>& isCurrent,
                                     const std::function<void(Painted*, bool)>& set) {
    Painted* first = nullptr;
    Painted* last = nullptr;
    Painted* current = nullptr;
    Painted* before = nullptr;
    Painted* target = nullptr;
    for (Painted* option : options) {
        if (!filter(option))
            continue;
        if (!first)
            first = option;
        // Tested before isCurrent, so the current option is not taken as its own successor.
        if (current && forward) {
            target = option;
            break;
        }
        if (!current && isCurrent(option)) {
            current = option;
            if (!forward && before) {
                target = before;
                break;
            }
        }
        if (!current)
            before = option;
        last = option;
    }
    // No target means that the walk has to wrap or that no option is current. The loop then ran to
    // its end, so last is the last accepted option.
    if (!target) {
        if (!first)
            return nullptr;
        target = forward ? first : last;
    }
    // Off before on: with a single option current and target are the same, and the reverse order
    // would leave it off.
    if (current)
        set(current, false);
    set(target, true);
    return target;
}

Painted* KaOptionPanel::selectNext(bool forward) {
    Painted* target = navigateNext(
        getOptions(), forward, selectableFilter, [](Painted* p) { return p->isSelected(); },
        [](Painted* p, bool on) { p->setSelected(on); });
    if (target) {
        scrollToSelected();
        canvas->refresh();
    }
    return target;
}

Painted* KaOptionPanel::focusNext(bool forward) {
    Painted* target = navigateNext(
        getOptions(), forward, focusableFilter, [](Painted* p) { return p->isFocused(); },
        [](Painted* p, bool on) { p->setFocused(on && p->isFocusable()); });
    if (target) {
        scrollToFocused();
        canvas->refresh();
    }
    return target;
}

void KaOptionPanel::scrollTo(Painted* painted) {
    if (!painted)
        return;
    const InnerScope* scope = painted->findScope(FULL_SCOPE_ID);
    const PaintedSizer* sizer = canvas->getSizer();
    if (!scope || !sizer)
        return;
    // The option's place in the scene: its scope as the root sizer collects it.
    std::vector<PaintedScope> scopes;
    sizer->collect(scopes);
    for (const PaintedScope& s : scopes) {
        if (s.getReference().getPainted() != painted || s.getId() != FULL_SCOPE_ID)
            continue;
        // An option at 200 with a height of 30 gives 215, its centre.
        const int pos = s.getRect().y + s.getRect().height / 2;
        scrollBar->setScrollPosition(pos,
                                     ScrollBar::SCROLL_IF_NOT_VISIBLE | ScrollBar::SCROLL_CENTRE);
        scrollBar->Refresh();
        return;
    }
}

void KaOptionPanel::scrollToSelected() {
    scrollTo(getSelectedPainted());
}

void KaOptionPanel::scrollToFocused() {
    scrollTo(getFocusedPainted());
}
