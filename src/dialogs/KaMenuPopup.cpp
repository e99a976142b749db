/*
 * Holds a menu as an ordered vector of elements and shows it through an option canvas that is
 * refilled from that vector. Adding entries changes the vector alone; `beforeOpen` copies it into
 * the canvas, settles the separators and computes the size. A click or Enter leads to the virtual
 * `executeMenuItem`, which closes the popup and queues a command for the handler. The canvas only
 * borrows the elements, so it has to let go of them before one is deleted.
 */
#include "dialogs/KaMenuPopup.h"

#include "gui/DropDownOption.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedSizer.h"

#include <wx/event.h>
#include <wx/sizer.h>

#include <algorithm>

const wxColour KaMenuPopup::SEPARATOR_CLR(210, 210, 210);

namespace {

/// The separator line: one pixel high across the menu with room above and below. Never
/// clickable, so that neither the mouse nor the keys can choose it.
class MenuSeparator : public PaintedArea {
public:
    // The width of -1 leaves the width open; the expand style set in `makeSeparator` stretches the
    // line across the menu.
    MenuSeparator() : PaintedArea(BaseSize<wxSize>(wxSize(-1, 1)), KaMenuPopup::SEPARATOR_CLR) {}
    MenuSeparator(const MenuSeparator& other) = default;
    // Copies keep the type, so `isSeparator`, which tests for it, recognises them too.
    MenuSeparator* clone() const override { return new MenuSeparator(*this); }
};

} // namespace

KaMenuPopup::KaMenuPopup(wxTopLevelWindow* parent, wxEvtHandler* commandHandler)
    : KaPopupWindow(parent), commandHandler(commandHandler) {
    setBackgroundColour(MENU_BG_CLR);
    setPadding(BaseSize<int>(1));
    enableElementStyleAutoUpdate(false);
    // This must come first: the steps after it use `optionPanel`, which is null until then.
    createComponents();
    connectComponents();
    initComponents();
    updatePPI();
}

// The order matters. The canvas is disconnected and emptied while its elements still exist, then
// the elements are deleted, and the options go last because the rows were built around pointers to
// them.
KaMenuPopup::~KaMenuPopup() {
    connections.clear();
    optionPanel->clear();
    for (LayoutSupport* element : entries)
        delete element;
    entries.clear();
    options.clear();
}

void KaMenuPopup::createComponents() {
    optionPanel = new KaOptionPanel(getContentPanel());
    layoutComponents();
}

void KaMenuPopup::layoutComponents() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(optionPanel, 1, wxEXPAND);
    getContentPanel()->SetSizer(sizer);
}

void KaMenuPopup::connectComponents() {
    connections += optionPanel->getCanvas()->connectKaCanvasAction(
        KaCanvasAction::LEFT_CLICK, &KaMenuPopup::onCanvasClick, this);
}

void KaMenuPopup::initComponents() {
    optionPanel->setScalableMaxItems(BaseSize<int>(MAX_VISIBLE_ITEMS));
    // The same test as in `asChoosable`, so the keys reach just those entries that a click can
    // choose.
    optionPanel->setFocusableFilter(
        [](Painted* painted) { return painted->isEnabled() && painted->isFocusable(); });
    // The menu takes the keyboard once it is shown (the arrows, Enter and Escape), and the
    // click that closes it does nothing else.
    setFocusWindowAfterShow(optionPanel->getCanvas());
    setKeepClosingClick(true);
}

bool KaMenuPopup::isSeparator(const LayoutSupport* element) {
    return dynamic_cast<const MenuSeparator*>(element) != nullptr;
}

// Null passes through as null, so a click that hit no element needs no check of its own.
Painted* KaMenuPopup::asChoosable(LayoutSupport* element) {
    auto* painted = dynamic_cast<Painted*>(element);
    if (!painted || !painted->isEnabled() || !painted->isFocusable())
        return nullptr;
    return painted;
}

// Marks the element as not disposable, so that emptying the canvas does not delete it.
// `deleteEntry` and the destructor do that instead.
void KaMenuPopup::adopt(LayoutSupport* element) {
    element->setDisposable(false);
}

PaintedOption* KaMenuPopup::makeRow(std::unique_ptr<DropDownOption> option) {
    // The row gets the raw pointer before the option moves into the map. Moving the unique_ptr
    // leaves the object at its address, and the map keeps it alive under the row's key.
    auto* row = new PaintedOption(option.get(), Theme::MENU_OPTION);
    options[row] = std::move(option);
    adopt(row);
    return row;
}

PaintedOption* KaMenuPopup::makeItem(const wxString& text, int id, const wxString& toolTip) {
    PaintedOption* row = makeRow(std::make_unique<DropDownOption>(text));
    row->setBusinessId(id);
    row->setToolTip(toolTip);
    return row;
}

LayoutSupport* KaMenuPopup::makeSeparator(int id) {
    auto* separator = new MenuSeparator();
    separator->getStyles()->setScaledMarginTopBottom(BaseSize<int>(5));
    separator->getStyles()->setExpand(true);
    separator->setBusinessId(id);
    // This keeps separators out of `asChoosable` and the focus filter.
    separator->setFocusable(false);
    adopt(separator);
    return separator;
}

PaintedOption* KaMenuPopup::addMenuItem(const wxString& text, int id, const wxString& toolTip) {
    PaintedOption* row = makeItem(text, id, toolTip);
    entries.push_back(row);
    return row;
}

PaintedOption* KaMenuPopup::addMenuItem(const wxString& text, KaImageResource* image, int id,
                                        const wxString& toolTip) {
    return addMenuItem(text, image, MANAGER_TOOLPOPUP_BUTTON_SIZE_BASE, id, toolTip);
}

PaintedOption* KaMenuPopup::addMenuItem(const wxString& text, KaImageResource* image,
                                        const BaseSize<wxSize>& imageSize, int id,
                                        const wxString& toolTip) {
    PaintedOption* row = makeItem(text, id, toolTip);
    row->setImage(image, imageSize);
    entries.push_back(row);
    return row;
}

PaintedOption* KaMenuPopup::prependMenuItem(const wxString& text, int id, const wxString& toolTip) {
    PaintedOption* row = makeItem(text, id, toolTip);
    entries.insert(entries.begin(), row);
    return row;
}

void KaMenuPopup::setToolTip(int id, const wxString& text) {
    for (LayoutSupport* element : entries)
        if (auto* painted = dynamic_cast<Painted*>(element);
            painted && painted->getBusinessId() == id)
            painted->setToolTip(text);
}

void KaMenuPopup::addSeparator(int id) {
    // Keeps a separator from becoming the first entry. `prependSeparator` has no such check, so
    // its callers look at the entry count where it matters.
    if (entries.empty())
        return;
    entries.push_back(makeSeparator(id));
}

void KaMenuPopup::prependSeparator(int id) {
    entries.insert(entries.begin(), makeSeparator(id));
}

void KaMenuPopup::addLayoutSupport(LayoutSupport* element) {
    if (!element)
        return;
    adopt(element);
    entries.push_back(element);
}

void KaMenuPopup::prependLayoutSupport(LayoutSupport* element) {
    if (!element)
        return;
    adopt(element);
    entries.insert(entries.begin(), element);
}

void KaMenuPopup::enableItem(int id, bool enable) {
    for (LayoutSupport* element : entries) {
        auto* painted = dynamic_cast<Painted*>(element);
        if (!painted || painted->getBusinessId() != id)
            continue;
        painted->setEnabled(enable);
        // Enter hands the focused element to `executeMenuItem` without testing whether it is
        // enabled, so a disabled entry that kept the focus could still be chosen.
        if (!enable && painted->isFocused())
            painted->setFocused(false);
    }
    repaint();
}

void KaMenuPopup::showItem(int id, bool show) {
    for (LayoutSupport* element : entries) {
        auto* painted = dynamic_cast<Painted*>(element);
        if (!painted || painted->getBusinessId() != id)
            continue;
        painted->setDisplay(show);
        // As in `enableItem`, Enter must not reach an entry that is no longer shown. A separator
        // left at the end by hiding entries is dealt with at the next opening.
        if (!show && painted->isFocused())
            painted->setFocused(false);
    }
    repaint();
}

// The row goes before the option it was built around. For separators and foreign elements the map
// holds nothing, and the erase has no effect.
void KaMenuPopup::deleteEntry(LayoutSupport* element) {
    delete element;
    options.erase(element);
}

void KaMenuPopup::removeMenuItems(int id) {
    // The panel must forget the elements before the loop deletes some of them; the canvas is
    // filled again at the end, even if nothing matched.
    optionPanel->clear();
    std::vector<LayoutSupport*> kept;
    kept.reserve(entries.size());
    for (LayoutSupport* element : entries) {
        // Elements that are not painted stay, whatever their id. The others keep their order:
        // removing id 1 from 1, 2, 1, 3 leaves 2, 3.
        if (dynamic_cast<Painted*>(element) && element->getBusinessId() == id)
            deleteEntry(element);
        else
            kept.push_back(element);
    }
    entries = std::move(kept);
    rebuildCanvas();
}

void KaMenuPopup::repaint() {
    optionPanel->getCanvas()->refresh();
}

void KaMenuPopup::rebuildCanvas() {
    KaOptionCanvas* canvas = optionPanel->getCanvas();
    canvas->clear();
    PaintedSizer* root = canvas->getSizer();
    // Hidden entries are added too, so showing one again needs no new entry.
    for (LayoutSupport* element : entries)
        root->add(element);
}

void KaMenuPopup::updateSeparators() {
    // The entries as the list lays them out: hidden entries take no row.
    Painted* last = nullptr;
    // Walks the canvas rather than the vector, so `rebuildCanvas` has to run before. With the
    // entries A, separator, B and B hidden, the last displayed element is the separator, which is
    // made invisible.
    for (const PaintedSizerItem& item : *optionPanel->getCanvas()->getSizer()) {
        auto* painted = dynamic_cast<Painted*>(item.getElement());
        if (!painted || !painted->isDisplayed())
            continue;
        // Undoes an earlier opening: once B is displayed again, the separator before it is no
        // longer the last and must be seen.
        if (isSeparator(painted))
            painted->setVisible(true);
        last = painted;
    }
    if (last && isSeparator(last))
        last->setVisible(false);
}

// Each step builds on the one before: the separators need the filled canvas, the layout needs the
// current scaling, and `Fit` needs the finished layout.
void KaMenuPopup::beforeOpen() {
    rebuildCanvas();
    updateSeparators();
    updatePPI();
    KaOptionCanvas* canvas = optionPanel->getCanvas();
    const int width = getStyles()->getWidth();
    // Without a set width the rows decide how wide the menu gets; otherwise the list is laid out
    // to the given width.
    if (width <= 0) {
        canvas->setInnerLayoutWidthWins(true);
        canvas->reLayout(LayoutMode::Force);
    } else {
        canvas->setInnerLayoutWidthWins(false);
        canvas->reLayout(width);
    }
    Fit();
    Layout();
}

SlotResult KaMenuPopup::onCanvasClick(KaCanvasActionSlotData) {
    Painted* painted = optionPanel->getCanvas()->getLeftClickScope().getReference().getPainted();
    // Clicks on separators, disabled rows or empty space do nothing here and leave the menu open.
    if (Painted* choosable = asChoosable(painted))
        executeMenuItem(choosable);
    return SlotResult::NEXT_SLOT;
}

void KaMenuPopup::executeMenuItem(Painted* painted) {
    if (!painted)
        return;
    // The id is read before the popup closes. The command is only queued, so the handler runs
    // later from the event loop, after `ok` has returned.
    const int id = painted->getBusinessId();
    ok();
    if (commandHandler) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        commandHandler->AddPendingEvent(event);
    }
}

// The handled keys return without skipping the event, so the focused child does not get them as
// well.
void KaMenuPopup::onCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_TAB:
        // Shift+Tab passes false and so moves backwards, exactly like Up.
        optionPanel->focusNext(!event.ShiftDown());
        return;
    case WXK_UP:
        optionPanel->focusNext(false);
        return;
    case WXK_DOWN:
        optionPanel->focusNext(true);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // With no focused entry this passes null, which `executeMenuItem` ignores, so Enter then
        // leaves the menu open.
        executeMenuItem(optionPanel->getFocusedPainted());
        return;
    default:
        KaPopupWindow::onCharHook(event);
    }
}
