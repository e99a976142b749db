/*
 * Keeps one window's registered sizes in step with its density factor and element style.
 * Registration records a base size with the value, sizer item or panel it drives; scale()
 * recomputes them for a new factor or style, and updateSizes lets the subclass apply the results.
 * Rescales start from updatePPI, from the toolkit's DPI event through handlePPIChangedMSW, or from
 * the before, on and after calls of a style change. They share the rescaling mark, by which a
 * style change that arrives during a rescale is skipped. Static members hold the main window's
 * factor and the style sets waiting for cleanUp.
 */
#include "gui/PPISupport.h"

#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/Fonts.h"
#include "gui/KaImageResource.h"
#include "gui/ScalingSizerInfo.h"
#include "platform/process_resources.h"

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

double PPISupport::mainFrameContentScaleFactor = 1.0;
bool PPISupport::mainFrameContentScaleFactorDetected = false;
std::atomic<int> PPISupport::silentDCCount{0};
std::vector<std::unique_ptr<Styles>> PPISupport::garbage;

namespace {

// A function-local static is built on first use, so a source can be set at any point of program
// start. It is returned by reference because setDensitySource assigns through it.
std::function<double(const wxWindow*)>& densitySource() {
    static std::function<double(const wxWindow*)> source;
    return source;
}

/// Marks a rescale as running for its scope. A rescale nested in another (a hook that rescales
/// again) runs inside the outer one's scope and leaves the mark to it.
class RescaleScope {
public:
    // The old state of the mark is read in the initialiser list, before the body sets it; the
    // other way round no scope would count as outermost and the mark would never be cleared.
    explicit RescaleScope(bool& running) : running(running), outermost(!running) { running = true; }
    ~RescaleScope() {
        if (outermost)
            running = false;
    }
    // A copy of the outermost scope would clear the mark when it ends, while the rescale is still
    // running.
    RescaleScope(const RescaleScope&) = delete;
    RescaleScope& operator=(const RescaleScope&) = delete;

private:
    bool& running;
    bool outermost;
};

} // namespace

double PPISupport::densityOf(const wxWindow* window) {
    if (densitySource())
        return densitySource()(window);
    if (!window)
        return 1.0;
    // GTK lays out in logical pixels and multiplies whole windows by its integer factor; only
    // what lies beyond that factor is left for the layout to scale.
    const double content = window->GetContentScaleFactor();
    // With a DPI scale of 3 and a content factor of 2 the layout factor is 1.5; with 2 and 2 it is
    // 1. The test for a positive content factor avoids a division by zero.
    const double dpi = window->GetDPIScaleFactor();
    return content > 0.0 ? dpi / content : dpi;
}

void PPISupport::setDensitySource(std::function<double(const wxWindow*)> source) {
    densitySource() = std::move(source);
}

void PPISupport::resetMainFrameContentScaleFactor() {
    mainFrameContentScaleFactor = 1.0;
    mainFrameContentScaleFactorDetected = false;
}

double PPISupport::clampFactor(double factor) {
    // Written as a negated comparison because every comparison with a NaN is false. So 0.75 and
    // NaN both give 1.0, 1.5 stays as it is and 12 becomes 8.0.
    if (!(factor >= 1.0)) // also not a number
        return 1.0;
    return factor > 8.0 ? 8.0 : factor;
}

PPISupport::PPISupport(wxWeakRef<wxWindow> windowRef, std::unique_ptr<Styles> styleSet)
    : StylesSupport(styleSet.release()), window(std::move(windowRef)) {
    // Has to come before init(), which takes the main window's factor as soon as it is marked as
    // detected. The static keeps the unclamped value; init() clamps its own copy.
    if (window && window->GetId() == MAIN_FRAME_ID) {
        mainFrameContentScaleFactor = densityOf(window.get());
        wxLogMessage("MainFrame CSF: %f", mainFrameContentScaleFactor);
        mainFrameContentScaleFactorDetected = true;
    }
    init();
}

PPISupport::PPISupport(std::unique_ptr<Styles> styleSet) : StylesSupport(styleSet.release()) {}

PPISupport::~PPISupport() {
    // The user data of these items was given a pointer to the two lists, which end with this
    // object, while the items may live on in their sizers. It is therefore told before the lists
    // are cleared.
    for (wxSizerItem* item : spacers)
        if (auto* info = dynamic_cast<ScalingSizerInfo*>(item->GetUserData()))
            info->prepareDestroy();
    for (wxSizerItem* item : borderItems)
        if (auto* info = dynamic_cast<ScalingSizerInfo*>(item->GetUserData()))
            info->prepareDestroy();
    spacers.clear();
    borderItems.clear();
    // A window already destroyed reads as null here and has no handler left to unbind.
    if (dpiHandlingActive && window)
        window->Unbind(wxEVT_DPI_CHANGED, &PPISupport::onDpiEvent, this);
    disposeSharedStyles();
    deleteSilentDC();
    panels.clear();
}

void PPISupport::init() {
    if (initialised)
        return;
    // Once the main window's factor is known, a new window starts with it rather than with its own
    // density. A later DPI change goes through updateContentScaleFactorMSW, which asks the window
    // itself.
    if (mainFrameContentScaleFactorDetected)
        densityFactor = mainFrameContentScaleFactor;
    else if (window)
        densityFactor = densityOf(window.get());
    else if (auto* self = dynamic_cast<const wxWindow*>(this))
        densityFactor = densityOf(self);
    activatePPIEventHandlingMSW();
    densityFactor = clampFactor(densityFactor);
    initialised = true;
}

void PPISupport::activatePPIEventHandlingMSW() {
    // The flag prevents a second binding, which would handle each DPI event twice, and tells the
    // destructor whether there is one to undo.
    if (dpiHandlingActive || !window)
        return;
    window->Bind(wxEVT_DPI_CHANGED, &PPISupport::onDpiEvent, this);
    dpiHandlingActive = true;
}

void PPISupport::onPPIChanged(wxDPIChangedEvent& event) {
    handlePPIChangedMSW();
    event.Skip();
}

void PPISupport::handlePPIChangedMSW() {
    RescaleScope scope(rescaling);
    // The order matters: the factor comes first because determineScale() returns it by default,
    // and the own device context is dropped so that the next measurement creates one for the new
    // density. Children get their sizes only after the values are rescaled, and the layout follows
    // last.
    updateContentScaleFactorMSW();
    deleteSilentDC();
    afterPPIChanged();
    scale(determineScale(), getElementStyle());
    updateSizesAndInvalidate();
    layoutAfterScaling();
}

void PPISupport::updateContentScaleFactorMSW() {
    if (window && window->GetId() == MAIN_FRAME_ID) {
        const double old = mainFrameContentScaleFactor;
        mainFrameContentScaleFactor = densityOf(window.get());
        wxLogMessage("MainFrame CSF changed from %f to %f", old, mainFrameContentScaleFactor);
        logGUIResourceInfo();
    }
    if (window)
        densityFactor = densityOf(window.get());
    else if (auto* self = dynamic_cast<const wxWindow*>(this))
        densityFactor = densityOf(self);
    densityFactor = clampFactor(densityFactor);
}

void PPISupport::updatePPI() {
    RescaleScope scope(rescaling);
    // When factor and style are unchanged this returns early, but the sizes are still applied
    // below, so children receive them even at factor 1.0.
    scale(determineScale(), getElementStyle());
    updateSizesAndInvalidate();
}

void PPISupport::updateSizesAndInvalidate() {
    updateSizes();
    // The window caches its best size, which may still come from the old sizes; it must be dropped
    // after updateSizes has set the new ones.
    if (window)
        window->InvalidateBestSize();
}

void PPISupport::layoutAfterScaling() {
    if (!window)
        return;
    wxWindow* parent = window->GetParent();
    // Goes on only for a window placed directly by its parent's sizer; a top-level window or one
    // positioned by hand gets no extra size event.
    if (!parent || !parent->GetSizer() || window->GetContainingSizer() != parent->GetSizer())
        return;
    // Lay the window out once the current event is handled. When an ancestor's layout gives it
    // another size meanwhile, that size change has already laid it out with the new sizes: a
    // second size event would only repeat the work.
    window->CallAfter([target = wxWeakRef<wxWindow>(window.get()), size = window->GetSize()] {
        // The lambda captures the window weakly and does not capture this object, so it can run
        // after this support is gone.
        if (target && target->GetSize() == size)
            target->SendSizeEvent();
    });
}

void PPISupport::scale(double factor, ElementStyle style) {
    // The qualified call gives the style last applied, whereas the plain getElementStyle() of this
    // class gives the one last announced. Comparing the announced style with itself would hide a
    // style change.
    if (clampFactor(factor) == getScaleFactor() && style == ScalingSupport::getElementStyle())
        return;
    const ElementStyle current = getElementStyle();
    StylesSupport::scale(factor, style);
    for (const std::unique_ptr<Styles>& set : styles)
        set->scale(factor, current);
    ScalingSizes<int>::scale(factor, style);
    ScalingSizes<wxSize>::scale(factor, current);
    ScalingSizes<wxPoint>::scale(factor, current);
    ScalingSizes<wxString>::scale(factor, current);
    // These three take the factor from determineScale() and not from the argument; the callers in
    // this class pass that same value.
    scaleSpacers();
    scaleBorderItems();
    scalePanels();
}

// The add and update methods pass their base through here, so the first styled base turns the
// automatic style updates on. An unstyled base does not turn them off again.
void PPISupport::noteStyled(bool styled) {
    if (styled)
        enableElementStyleAutoUpdate(false);
}

// Four base classes declare a method of this name. The overloads bring them together, and each
// names its base explicitly to reach the right registry.
int* PPISupport::addScalableSize(const BaseSize<int>& base) {
    noteStyled(base.isStyled());
    return ScalingSizes<int>::addScalableSize(base);
}
wxSize* PPISupport::addScalableSize(const BaseSize<wxSize>& base) {
    noteStyled(base.isStyled());
    return ScalingSizes<wxSize>::addScalableSize(base);
}
wxPoint* PPISupport::addScalableSize(const BaseSize<wxPoint>& base) {
    noteStyled(base.isStyled());
    return ScalingSizes<wxPoint>::addScalableSize(base);
}
wxString* PPISupport::addScalableSize(const BaseSize<wxString>& base) {
    noteStyled(base.isStyled());
    return ScalingSizes<wxString>::addScalableSize(base);
}
void PPISupport::updateScalableSize(int* value, const BaseSize<int>& base) {
    noteStyled(base.isStyled());
    ScalingSizes<int>::updateScalableSize(value, base);
}
void PPISupport::updateScalableSize(wxSize* value, const BaseSize<wxSize>& base) {
    noteStyled(base.isStyled());
    ScalingSizes<wxSize>::updateScalableSize(value, base);
}
void PPISupport::updateScalableSize(wxPoint* value, const BaseSize<wxPoint>& base) {
    noteStyled(base.isStyled());
    ScalingSizes<wxPoint>::updateScalableSize(value, base);
}
void PPISupport::updateScalableSize(wxString* value, const BaseSize<wxString>& base) {
    noteStyled(base.isStyled());
    ScalingSizes<wxString>::updateScalableSize(value, base);
}

BaseSize<int> PPISupport::getScalableBaseSize(const int* value) const {
    return ScalingSizes<int>::getBase(value);
}

wxSizerItem* PPISupport::addScalableSpacer(wxSizer* sizer, const BaseSize<int>& base) {
    noteStyled(base.isStyled());
    // The leading :: is required, as the member function scale would otherwise hide the free one.
    const int size = ::scale(base.get(getElementStyle()), determineScale());
    wxSizerItem* item = sizer->AddSpacer(size);
    registerSpacer(sizer, item, base);
    return item;
}

wxSizerItem* PPISupport::addScalableSpacer(wxSizer* sizer, wxSizerItem* item,
                                           const BaseSize<int>& base) {
    noteStyled(base.isStyled());
    registerSpacer(sizer, item, base);
    return item;
}

wxSizerItem* PPISupport::insertScalableSpacer(wxSizer* sizer, std::size_t index,
                                              const BaseSize<int>& base) {
    noteStyled(base.isStyled());
    const int size = ::scale(base.get(getElementStyle()), determineScale());
    wxSizerItem* item = sizer->Insert(index, size, size, 0, 0, 0);
    registerSpacer(sizer, item, base);
    return item;
}

void PPISupport::registerSpacer(wxSizer* sizer, wxSizerItem* item, const BaseSize<int>& base) {
    if (!item)
        return;
    auto* box = dynamic_cast<wxBoxSizer*>(sizer);
    // A sizer that is not a box sizer has no single direction and gets 0, which scaleSpacer treats
    // like horizontal: the size becomes the width.
    const int orientation = box ? box->GetOrientation() : 0;
    // The sizer item owns its user data and deletes it with itself, so nothing here frees the
    // object.
    item->SetUserData(new ScalingSizerInfo(item, base, orientation, &spacers));
    spacers.push_back(item);
}

void PPISupport::updateScalableSpacer(wxSizerItem* item, const BaseSize<int>& base) {
    // Only the pointer is compared, so an item that is not registered is turned away before
    // anything is read from it.
    if (std::find(spacers.begin(), spacers.end(), item) == spacers.end())
        return;
    auto* info = dynamic_cast<ScalingSizerInfo*>(item->GetUserData());
    if (!info)
        return;
    noteStyled(base.isStyled());
    info->setSize(base);
    scaleSpacer(item);
}

void PPISupport::scaleSpacers() {
    for (wxSizerItem* item : spacers)
        scaleSpacer(item);
}

void PPISupport::scaleSpacer(wxSizerItem* item) {
    auto* info = dynamic_cast<ScalingSizerInfo*>(item->GetUserData());
    if (!info || !item->IsSpacer())
        return;
    const int size = ::scale(info->getSize().get(getElementStyle()), determineScale());
    // AssignSpacer gives the item a fresh spacer that counts as shown, so a hidden one would
    // reappear at each rescale unless its state were restored.
    const bool shown = item->IsShown();
    if (info->getOrientation() & wxVERTICAL)
        item->AssignSpacer(wxSize(0, size));
    else
        item->AssignSpacer(wxSize(size, 0));
    item->Show(shown);
}

void PPISupport::addScalableBorderItem(wxSizerItem* item, const BaseSize<int>& base) {
    if (!item)
        return;
    noteStyled(base.isStyled());
    item->SetBorder(::scale(base.get(getElementStyle()), determineScale()));
    item->SetUserData(new ScalingSizerInfo(item, base, &borderItems));
    borderItems.push_back(item);
}

void PPISupport::updateScalableBorderItem(wxSizerItem* item, const BaseSize<int>& base) {
    if (!item)
        return;
    auto* info = dynamic_cast<ScalingSizerInfo*>(item->GetUserData());
    // An item taken out by removeScalableBorderItem can still carry its user data, so being in the
    // list is checked as well; such an item is registered again.
    if (!info || std::find(borderItems.begin(), borderItems.end(), item) == borderItems.end()) {
        addScalableBorderItem(item, base);
        return;
    }
    noteStyled(base.isStyled());
    info->setSize(base);
    item->SetBorder(::scale(base.get(getElementStyle()), determineScale()));
}

void PPISupport::removeScalableBorderItem(wxSizerItem* item) {
    // Only the registration ends; the item keeps its current border, which later rescales no
    // longer touch.
    borderItems.erase(std::remove(borderItems.begin(), borderItems.end(), item), borderItems.end());
}

void PPISupport::scaleBorderItems() {
    for (wxSizerItem* item : borderItems)
        if (auto* info = dynamic_cast<ScalingSizerInfo*>(item->GetUserData()))
            item->SetBorder(::scale(info->getSize().get(getElementStyle()), determineScale()));
}

void PPISupport::addScalablePanel(wxWindow* panel, const BaseSize<wxSize>& base) {
    if (!panel)
        return;
    noteStyled(base.isStyled());
    // Uses the factor last applied by scale(). A panel registered before the first rescale
    // therefore changes size again when updatePPI brings in the window's density.
    const wxSize size = ::scale(base.get(getElementStyle()), getScaleFactor());
    panel->SetSize(size);
    panel->SetMinSize(size);
    for (const auto& entry : panels)
        if (entry.first.get() == panel)
            return;
    panels.emplace_back(wxWeakRef<wxWindow>(panel), base);
}

void PPISupport::updateScalablePanel(wxWindow* panel, const BaseSize<wxSize>& base) {
    if (!panel)
        return;
    for (auto& entry : panels)
        if (entry.first.get() == panel) {
            noteStyled(base.isStyled());
            entry.second = base;
            const wxSize size = ::scale(base.get(getElementStyle()), getScaleFactor());
            panel->SetSize(size);
            panel->SetMinSize(size);
            return;
        }
    addScalablePanel(panel, base);
}

void PPISupport::scalePanels() {
    // Entries of destroyed panels must go first, because the loop below uses each panel without a
    // null check.
    panels.erase(std::remove_if(panels.begin(), panels.end(),
                                [](const auto& entry) { return !entry.first; }),
                 panels.end());
    for (auto& [panel, base] : panels) {
        const wxSize size = ::scale(base.get(getElementStyle()), determineScale());
        // A panel in a sizer whose minimum stays gets its size from the sizer's next layout
        // again: setting it here only made it lay out its content twice.
        if (panel->GetContainingSizer() && panel->GetMinSize() == size)
            continue;
        panel->SetSize(size);
        panel->SetMinSize(size);
    }
}

Styles* PPISupport::addStyles(std::unique_ptr<Styles> set) {
    if (!set)
        return nullptr;
    set->setShared(true);
    set->applyTheme();
    styles.push_back(std::move(set));
    // The set itself lives on the heap, so this pointer stays valid when the vector grows and
    // until the set is removed or cleaned up.
    return styles.back().get();
}

Styles* PPISupport::createStyles() {
    return addStyles(std::make_unique<Styles>());
}

std::unique_ptr<Styles> PPISupport::removeStyles(Styles* set) {
    auto it =
        std::find_if(styles.begin(), styles.end(),
                     [set](const std::unique_ptr<Styles>& held) { return held.get() == set; });
    if (it == styles.end())
        return nullptr;
    // Ownership is moved out before the entry is erased; erasing first would delete the set.
    std::unique_ptr<Styles> removed = std::move(*it);
    styles.erase(it);
    return removed;
}

void PPISupport::disposeSharedStyles() {
    for (std::unique_ptr<Styles>& set : styles)
        garbage.push_back(std::move(set));
    styles.clear();
}

void PPISupport::cleanUp() {
    // Every pointer to a set handed over by disposeSharedStyles becomes invalid here, so no
    // element may still use one.
    garbage.clear();
}

wxDC* PPISupport::getSilentDc() const {
    // Once a device context was set from outside, it is returned even when it is null, and none is
    // created here.
    if (silentDc || silentDcExternal)
        return silentDc;
    if (!window)
        return nullptr;
    silentDc = new wxClientDC(window.get());
    ++silentDCCount;
    return silentDc;
}

void PPISupport::setSilentDc(wxDC* dc) {
    // Runs while the flag still describes the old context: an own one is deleted and counted down,
    // an external one is left alone.
    deleteSilentDC();
    silentDc = dc;
    silentDcExternal = true;
}

void PPISupport::deleteSilentDC() {
    if (silentDcExternal || !silentDc)
        return;
    delete silentDc;
    silentDc = nullptr;
    --silentDCCount;
}

void PPISupport::beforeElementStyleChange(const ElementStyleEvent&) {
    // A style change announced while this window rescales is left to the next rescale.
    if (rescaling) {
        styleChangeSkipped = true;
        return;
    }
    // Stays set until afterElementStyleChange, so the three calls must arrive as a full sequence.
    // A RescaleScope opened by a hook in between finds the mark set and leaves it alone.
    rescaling = true;
    scale(determineScale(), getElementStyle());
}

void PPISupport::onElementStyleChange(const ElementStyleEvent&) {
    if (!styleChangeSkipped)
        updateSizesAndInvalidate();
}

void PPISupport::afterElementStyleChange(const ElementStyleEvent&) {
    if (styleChangeSkipped) {
        // Reset in the last of the three calls, because onElementStyleChange still needs it. The
        // rescaling mark is not touched, as it belongs to the rescale that was already running.
        styleChangeSkipped = false;
        return;
    }
    layoutAfterScaling();
    rescaling = false;
}

PPISupport::GUIRessourceInfo PPISupport::getGUIResourceInfo() {
    GUIRessourceInfo info;
    const ProcessResources process = readProcessResources();
    info.openDescriptors = process.openDescriptors;
    info.residentKiB = process.residentKiB;
    info.silentDCs = silentDCCount.load();
    info.cachedBitmaps = KaImageResource::getGlobalCacheCount();
    info.cachedBrushes = CachedBrushList::getInstance().cache().size();
    info.cachedPens = CachedPenList::getInstance().cache().size();
    info.fonts = Fonts::getFontCount();
    return info;
}

void PPISupport::logGUIResourceInfo() {
    getGUIResourceInfo().log();
}

void PPISupport::GUIRessourceInfo::log() const {
    // The cast matches %lld on platforms where the 64-bit integer type is long rather than long
    // long.
    wxLogMessage("Open descriptors: %lld", static_cast<long long>(openDescriptors));
    wxLogMessage("Resident memory: %lld KiB", static_cast<long long>(residentKiB));
    wxLogMessage("Silent DCs: %d", silentDCs);
    wxLogMessage("Cached bitmaps: %zu", cachedBitmaps);
    wxLogMessage("Cached brushes: %zu", cachedBrushes);
    wxLogMessage("Cached pens: %zu", cachedPens);
    wxLogMessage("wxFont Objects: %d", fonts);
}
