/*
 * Lets the user drag the boundary between two sides of windows without a window of its own: mouse
 * events arrive in handleEvent through application-wide catchers, and the boundary is found from
 * screen rectangles. Motion sets hovering, a press while hovering stores the start sizes, further
 * motion computes new sizes from them, and setSizesAndRefresh applies these and lays out the
 * owner's sizers. Windows and sizers are not owned, so forgetDestroyed runs before stored window
 * pointers are used. The orientation names the boundary line: with wxHORIZONTAL the sides lie one
 * above the other and heights change.
 */
#include "controls/KaInvisibleSplitter.h"

#include "gui/CursorManager.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <set>

// The splitter whose drag is under way, null between drags; the destructor clears it too, so it
// does not outlive its object.
KaInvisibleSplitter* KaInvisibleSplitter::activeSplitter = nullptr;
KaInvisibleSplitter::OpenDialogTest KaInvisibleSplitter::openDialogTest = nullptr;

namespace {

// The mouse events the splitter watches, in the order it registers for them.
const wxEventType watchedTypes[] = {wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEFT_DCLICK,
                                    wxEVT_LEFT_DOWN, wxEVT_LEFT_UP};

} // namespace

KaInvisibleSplitter::KaInvisibleSplitter(wxOrientation orientation)
    : PPISupport(), orientation(orientation) {
    if (orientation == wxHORIZONTAL)
        allowedDirection = wxDirection(wxUP | wxDOWN);
    else if (orientation == wxVERTICAL)
        allowedDirection = wxDirection(wxLEFT | wxRIGHT);
    else
        allowedDirection = wxALL;
    setEnabled(true);
    firstSensitivity = addScalableSize(BaseSize<int>(10));
    secondSensitivity = addScalableSize(BaseSize<int>(10));
    firstMin = addScalableSize(BaseSize<int>(0));
    secondMin = addScalableSize(BaseSize<int>(10));
    bottomDefaultSize = addScalableSize(DEFAULT_INT_BASE_SIZE);
    topDefaultSize = addScalableSize(DEFAULT_INT_BASE_SIZE);
    updatePPI();
}

KaInvisibleSplitter::~KaInvisibleSplitter() {
    // Goes first: it stops further mouse events and ends a running drag, which may still put back
    // the start sizes and needs the window lists for that.
    setEnabled(false);
    if (activeSplitter == this)
        activeSplitter = nullptr;
    CursorManager::getInstance().reset(this);
    first.clear();
    second.clear();
    firstHover.clear();
    secondHover.clear();
    sizers.clear();
    startSizes.clear();
    startMinSizes.clear();
}

std::vector<wxWindow*> KaInvisibleSplitter::windowsOf(const std::vector<Entry>& list) {
    std::vector<wxWindow*> windows;
    for (const Entry& entry : list)
        if (entry.alive)
            windows.push_back(entry.window);
    return windows;
}

std::vector<wxSizer*> KaInvisibleSplitter::getSizers() const {
    std::vector<wxSizer*> result;
    for (const SizerEntry& entry : sizers)
        if (isLaidOut(entry))
            result.push_back(entry.sizer);
    return result;
}

namespace {

/// Whether the sizer is the root or lies nested in it; compares addresses only, so a sizer
/// that no longer exists is simply not found.
bool holdsSizer(wxSizer* root, const wxSizer* wanted) {
    if (!root)
        return false;
    if (root == wanted)
        return true;
    for (wxSizerItem* item : root->GetChildren())
        if (holdsSizer(item->GetSizer(), wanted))
            return true;
    return false;
}

} // namespace

bool KaInvisibleSplitter::isLaidOut(const SizerEntry& entry) const {
    // The stored sizer pointer is compared but not dereferenced, as the sizer may be gone. A sizer
    // once found keeps its holder, so not finding it there later means it was destroyed or
    // replaced.
    if (entry.holderKnown)
        return entry.holder && holdsSizer(entry.holder->GetSizer(), entry.sizer);
    // Added before it was set on a window: looked for above the splitter's windows.
    for (const std::vector<Entry>* list : {&first, &second})
        for (const Entry& window : *list)
            for (wxWindow* w = window.alive.get(); w; w = w->GetParent())
                if (holdsSizer(w->GetSizer(), entry.sizer)) {
                    entry.holder = w;
                    entry.holderKnown = true;
                    return true;
                }
    return false;
}

// The size maps are keyed by address, so they are cleaned first, while the dead entries still tell
// which keys to drop. Sizers whose holder is not yet known stay, since they may be set on a window
// later.
void KaInvisibleSplitter::forgetDestroyed() {
    auto dead = [](const Entry& entry) { return !entry.alive; };
    for (std::vector<Entry>* list : {&first, &second}) {
        for (const Entry& entry : *list) {
            if (!entry.alive) {
                // The address may be reused by a new window: no drag state may stay under it.
                startSizes.erase(entry.window);
                startMinSizes.erase(entry.window);
            }
        }
    }
    for (std::vector<Entry>* list : {&first, &second, &firstHover, &secondHover})
        std::erase_if(*list, dead);
    // A sizer ends with its window or when its window takes another sizer.
    std::erase_if(
        sizers, [this](const SizerEntry& entry) { return entry.holderKnown && !isLaidOut(entry); });
}

void KaInvisibleSplitter::addWindow(wxWindow* window, bool firstSide, bool hover) {
    if (!window)
        return;
    // A new window may take the address of one destroyed since the last look.
    forgetDestroyed();
    // The toolkit draws every window double-buffered already, so unlike on other platforms
    // nothing needs switching for the duration of a drag.
    const Entry entry{window, wxWeakRef<wxWindow>(window)};
    (firstSide ? first : second).push_back(entry);
    // The hover lists repeat entries of the side lists; they serve isInside for one side and take
    // no part in resizing.
    if (hover)
        (firstSide ? firstHover : secondHover).push_back(entry);
}

void KaInvisibleSplitter::addSizer(wxSizer* sizer) {
    if (!sizer)
        return;
    forgetDestroyed();
    for (const SizerEntry& entry : sizers)
        if (entry.sizer == sizer)
            return;
    SizerEntry entry{sizer, nullptr, false};
    // A sizer not yet set on a window has no containing window here; isLaidOut then looks its
    // holder up later.
    if (wxWindow* holder = sizer->GetContainingWindow()) {
        entry.holder = holder;
        entry.holderKnown = true;
    }
    sizers.push_back(entry);
}

void KaInvisibleSplitter::setTopMinSize(const BaseSize<int>& size, bool collapsible) {
    updateScalableSize(firstMin, size);
    firstCollapsible = collapsible;
}

void KaInvisibleSplitter::setBottomMinSize(const BaseSize<int>& size, bool collapsible) {
    updateScalableSize(secondMin, size);
    secondCollapsible = collapsible;
}

void KaInvisibleSplitter::setTopMinSize(int size, bool collapsible) {
    *firstMin = size;
    firstCollapsible = collapsible;
}

void KaInvisibleSplitter::setBottomMinSize(int size, bool collapsible) {
    *secondMin = size;
    secondCollapsible = collapsible;
}

void KaInvisibleSplitter::setTopDefaultSize(const BaseSize<int>& size) {
    updateScalableSize(topDefaultSize, size);
}

void KaInvisibleSplitter::setBottomDefaultSize(const BaseSize<int>& size) {
    updateScalableSize(bottomDefaultSize, size);
}

void KaInvisibleSplitter::setTopSensitivity(const BaseSize<int>& size) {
    updateScalableSize(firstSensitivity, size);
}

void KaInvisibleSplitter::setBottomSensitivity(const BaseSize<int>& size) {
    updateScalableSize(secondSensitivity, size);
}

void KaInvisibleSplitter::setSensitivity(const BaseSize<int>& size) {
    setTopSensitivity(size);
    setBottomSensitivity(size);
}

void KaInvisibleSplitter::setEnabled(bool on) {
    if (on == enabled)
        return;
    enabled = on;
    if (on) {
        connectComponents();
    } else {
        disconnectComponents();
        setDragging(false);
    }
}

void KaInvisibleSplitter::connectComponents() {
    // In front of the catchers registered before: of overlapping zones, the splitter enabled
    // last takes the press.
    for (wxEventType type : watchedTypes)
        GlobalEventManager::registerCatcher(this, type, true);
}

void KaInvisibleSplitter::disconnectComponents() {
    for (wxEventType type : watchedTypes)
        GlobalEventManager::deregisterCatcher(this, type);
}

// The drag runs across the boundary line: for a wxHORIZONTAL boundary it is measured in y,
// otherwise in x. crossOf gives the other coordinate.
int KaInvisibleSplitter::axisOf(const wxPoint& point) const {
    return orientation == wxHORIZONTAL ? point.y : point.x;
}

int KaInvisibleSplitter::crossOf(const wxPoint& point) const {
    return orientation == wxHORIZONTAL ? point.x : point.y;
}

int KaInvisibleSplitter::alongAxis(const wxSize& size) const {
    return orientation == wxHORIZONTAL ? size.y : size.x;
}

int KaInvisibleSplitter::acrossAxis(const wxSize& size) const {
    return orientation == wxHORIZONTAL ? size.x : size.y;
}

// The -1 keeps the other dimension: SetSize leaves it as it is, and as a minimal size it sets no
// limit.
wxSize KaInvisibleSplitter::axisSize(int along) const {
    return orientation == wxHORIZONTAL ? wxSize(-1, along) : wxSize(along, -1);
}

// The splitter has no window, so it takes the scale of the main frame, or 1.0 while no such scaled
// window exists.
double KaInvisibleSplitter::determineScale() const {
    wxWindow* main = wxWindowBase::FindWindowById(MAIN_FRAME_ID);
    if (auto* scaled = dynamic_cast<PPISupport*>(main))
        return scaled->determineScale();
    return 1.0;
}

bool KaInvisibleSplitter::checkTriggerAndNotify(const wxPoint& pointer) const {
    if (triggerDirection == wxALL)
        return false;
    const int d = axisOf(dragStart) - axisOf(pointer);
    if (orientation == wxVERTICAL) {
        if (triggerDirection == wxLEFT)
            return d > triggerAfter;
        if (triggerDirection == wxRIGHT)
            return d < -triggerAfter;
        return false;
    }
    if (orientation == wxHORIZONTAL) {
        if (triggerDirection == wxUP)
            return d > triggerAfter;
        if (triggerDirection == wxDOWN)
            return d < -triggerAfter;
    }
    return false;
}

bool KaInvisibleSplitter::isAllowed(const wxPoint& pointer) const {
    if (allowedDirection == wxALL)
        return true;
    // Zero satisfies both directions, so a drag limited to one side can still return to its start.
    const int d = axisOf(dragStart) - axisOf(pointer);
    if (orientation == wxVERTICAL)
        return ((allowedDirection & wxLEFT) && d >= 0) || ((allowedDirection & wxRIGHT) && d <= 0);
    if (orientation == wxHORIZONTAL)
        return ((allowedDirection & wxUP) && d >= 0) || ((allowedDirection & wxDOWN) && d <= 0);
    return false;
}

bool KaInvisibleSplitter::willBeHandled(const wxPoint& pointer) const {
    if (orientation != wxHORIZONTAL && orientation != wxVERTICAL)
        return true;
    // Odd distances are left out, which halves the number of layouts during a slow drag: from 200,
    // a pointer at 201 is ignored and 202 is handled. A negative odd distance gives -1 here and is
    // ignored as well.
    return (axisOf(dragStart) - axisOf(pointer)) % 2 == 0;
}

wxWindow* KaInvisibleSplitter::firstUnder(const std::vector<Entry>& list, int cross,
                                          bool horizontal) {
    for (const Entry& entry : list) {
        if (!entry.alive)
            continue;
        const wxRect r = entry.window->GetScreenRect();
        const int start = horizontal ? r.x : r.y;
        const int size = horizontal ? r.width : r.height;
        // Both ends count: a window at 100 with size 50 matches from 100 to 150.
        if (cross >= start && cross <= start + size)
            return entry.window;
    }
    return nullptr;
}

bool KaInvisibleSplitter::isInside() const {
    const wxPoint p = wxGetMousePosition();
    // A dialog under the pointer hides the boundary, unless it is a dialog that contains the
    // splitter's own windows.
    if (openDialogTest && openDialogTest(p) && !isInsideManagedDialog(p))
        return false;
    const bool horizontal = orientation == wxHORIZONTAL;
    wxWindow* a = firstUnder(first, crossOf(p), horizontal);
    wxWindow* b = firstUnder(second, crossOf(p), horizontal);
    if (!a || !b)
        return false;
    // The zone spans from inside the first window across any gap into the second. With a first
    // window at y 100 of height 200, a second at y 300 and both sensitivities 10, it runs from 289
    // to 310.
    const int from =
        axisOf(a->GetScreenPosition()) + alongAxis(a->GetSize()) - 1 - *firstSensitivity;
    const int to = axisOf(b->GetScreenPosition()) + *secondSensitivity;
    return axisOf(p) >= from && axisOf(p) <= to;
}

bool KaInvisibleSplitter::isInside(const wxWindow* window, bool nearEdge) const {
    if (!window || (orientation != wxHORIZONTAL && orientation != wxVERTICAL))
        return false;
    const wxPoint p = wxGetMousePosition();
    const wxPoint position = window->GetScreenPosition();
    const wxSize size = window->GetSize();
    const int crossStart = crossOf(position);
    if (crossOf(p) < crossStart || crossOf(p) > crossStart + acrossAxis(size))
        return false;
    // The first side is tested at its far edge and the second side at its near one. A window at
    // 300 with size 200 and both sensitivities 10 gives 490 to 510 at the far edge, 290 to 310 at
    // the near edge.
    const int edge = axisOf(position) + (nearEdge ? 0 : alongAxis(size));
    return edge - *firstSensitivity <= axisOf(p) && axisOf(p) <= edge + *secondSensitivity;
}

bool KaInvisibleSplitter::isInside(bool firstSide) const {
    for (const Entry& entry : firstSide ? firstHover : secondHover) {
        if (entry.alive && GuiUtils::isHierarchicalVisible(entry.window) &&
            isInside(entry.window, !firstSide))
            return true;
    }
    return false;
}

bool KaInvisibleSplitter::isInsideManagedDialog(const wxPoint& point) const {
    for (const std::vector<Entry>* list : {&first, &second}) {
        for (const Entry& entry : *list) {
            if (!entry.alive)
                continue;
            wxWindow* top = wxGetTopLevelParent(entry.window);
            if (top && top->IsKindOf(wxCLASSINFO(wxDialog)) && top->GetScreenRect().Contains(point))
                return true;
        }
    }
    return false;
}

// Returns false for events taken by a drag, that is the press that begins it, motion with the
// button still down, window entries during it and the release, and true for the rest.
bool KaInvisibleSplitter::handleEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ENTER_WINDOW) {
        if (dragging)
            return false;
        if (hovering) {
            forgetDestroyed();
            if (!isInside()) {
                hovering = false;
                CursorManager::getInstance().reset(this);
            }
        }
        return true;
    }
    if (type == wxEVT_MOTION) {
        forgetDestroyed();
        const bool h = isInside();
        // The cursor changes only when the hover state does. During a drag it stays, but hovering
        // is still kept up to date for setDragging, which needs it at the end.
        if (!dragging && h != hovering) {
            if (h)
                CursorManager::getInstance().splitterArrows(nullptr, this, allowedDirection);
            else
                CursorManager::getInstance().reset(this);
        }
        hovering = h;
        if (!dragging)
            return true;
        if (!wxGetMouseState().LeftIsDown()) {
            // The release happened where no window of the program saw it.
            setDragging(false);
            return true;
        }
        const wxPoint p = wxGetMousePosition();
        if (!willBeHandled(p) || !isAllowed(p))
            return false;
        updateSizes(p);
        return false;
    }
    if (type == wxEVT_LEFT_DOWN) {
        if (!hovering)
            return true;
        setDragging(true);
        return false;
    }
    if (type == wxEVT_LEFT_UP) {
        if (!dragging)
            return true;
        setDragging(false);
        return false;
    }
    return true;
}

void KaInvisibleSplitter::setDragging(bool drag) {
    forgetDestroyed();
    CursorManager& cursors = CursorManager::getInstance();
    if (drag) {
        if (!dragging)
            cursors.splitterArrows(nullptr, this, allowedDirection);
        dragStart = wxGetMousePosition();
        // New sizes are computed from those at the start, not from the previous step; a side
        // clamped at its limit thus follows again as soon as the pointer comes back.
        startSizes.clear();
        startMinSizes.clear();
        for (const std::vector<Entry>* list : {&first, &second}) {
            for (const Entry& entry : *list) {
                startSizes[entry.window] = entry.window->GetSize();
                startMinSizes[entry.window] = entry.window->GetMinSize();
            }
        }
        dragging = true;
        activeSplitter = this;
        return;
    }
    if (dragging) {
        cursors.reset(this);
        // The pointer still lies over the boundary.
        if (hovering)
            cursors.splitterArrows(nullptr, this, allowedDirection);
    }
    dragStart = wxDefaultPosition;
    // Only a drag that was under way has sizes to restore.
    if (resetAfterDragging && !startSizes.empty())
        setSizesAndRefresh(startSizes, startMinSizes);
    startSizes.clear();
    startMinSizes.clear();
    dragging = false;
    if (activeSplitter == this)
        activeSplitter = nullptr;
}

void KaInvisibleSplitter::updateSizes(const wxPoint& pointer) {
    forgetDestroyed();
    if (first.empty() || second.empty())
        return;
    std::map<wxWindow*, wxSize> sizes;
    // Positive when the pointer moved toward the first side, which shrinks by d while the second
    // side grows by it. d0 keeps the pointer's distance; d is corrected where the first side hits
    // a limit.
    const int d0 = axisOf(dragStart) - axisOf(pointer);
    int d = d0;
    const bool towardFirst = d0 > 0;
    // The front windows stand for their sides. With sizes 300 and 200 and minimal sizes 100 and
    // 50, total is 500, maxFirst 450 and maxSecond 400.
    const int total =
        alongAxis(first.front().window->GetSize()) + alongAxis(second.front().window->GetSize());
    const int maxFirst = total - *secondMin;
    const int maxSecond = total - *firstMin;
    auto startSizeOf = [this](wxWindow* window) {
        auto it = startSizes.find(window);
        return alongAxis(it != startSizes.end() ? it->second : window->GetSize());
    };

    for (const Entry& entry : first) {
        const int s = startSizeOf(entry.window);
        const int n = s - d;
        int size;
        // With those numbers, a pull of 220 toward the first side gives n = 80. Not collapsible,
        // the first side stops at 100 and d becomes 200, so the second side gets 400; collapsible,
        // it drops to 0 and d becomes 300, so the second side gets the whole 500.
        if (n < *firstMin) {
            if (firstCollapsible && towardFirst) {
                size = 0;
                d = s;
            } else {
                size = *firstMin;
                d = s - *firstMin;
            }
        } else if (!secondCollapsible) {
            // A pull of 180 the other way gives n = 480, which is cut to 450; d becomes -150 and
            // the second side keeps its 50.
            if (n > maxFirst) {
                size = maxFirst;
                d = s - maxFirst;
            } else {
                size = n;
            }
        } else if (n > total) {
            size = total;
        } else if (towardFirst && n > maxFirst) {
            size = maxFirst;
        } else {
            size = n;
        }
        sizes[entry.window] = axisSize(size);
    }
    // The changes of d give the second side the complement of a clamped first side.
    for (const Entry& entry : second) {
        const int t = startSizeOf(entry.window);
        const int m = t + d;
        int size;
        // A collapsible second side drops to 0 only if the pointer did not move toward the first
        // side; otherwise it stops at its minimal size.
        if (m < *secondMin)
            size = secondCollapsible && d0 <= 0 ? 0 : *secondMin;
        else if (firstCollapsible)
            size = m;
        else
            size = std::min(m, maxSecond);
        sizes[entry.window] = axisSize(size);
    }
    // The new sizes double as minimal sizes, as the layout gives the windows of proportion 0 just
    // that.
    setSizesAndRefresh(sizes, sizes);
}

void KaInvisibleSplitter::setSizesAndRefresh(const std::map<wxWindow*, wxSize>& sizes,
                                             const std::map<wxWindow*, wxSize>& minSizes) {
    forgetDestroyed();
    std::set<wxWindow*> own;
    for (const std::vector<Entry>* list : {&first, &second})
        for (const Entry& entry : *list)
            own.insert(entry.window);
    // Only windows still in the lists are touched: the maps may name windows gone since.
    for (const auto& [window, size] : sizes)
        if (own.count(window))
            window->SetSize(-1, -1, size.x, size.y, wxSIZE_USE_EXISTING);
    for (const auto& [window, size] : minSizes)
        if (own.count(window))
            window->SetMinSize(size);

    // The other windows of the owner's sizers are held at their size during the layout, and
    // the splitter's windows are decided by their new minimal sizes alone.
    struct Held {
        wxWindow* window;
        wxSize minSize;
        wxSize maxSize;
    };
    std::vector<Held> held;
    std::vector<std::pair<wxSizerItem*, int>> proportions;
    std::vector<wxSizer*> laidOut = getSizers();
    for (wxSizer* sizer : laidOut) {
        for (wxSizerItem* item : sizer->GetChildren()) {
            wxWindow* window = item->GetWindow();
            if (!window)
                continue;
            if (own.count(window)) {
                proportions.emplace_back(item, item->GetProportion());
                // With a proportion the sizer would hand out the free room by its own rule and
                // undo the drag.
                item->SetProportion(0);
            } else {
                held.push_back({window, window->GetMinSize(), window->GetMaxSize()});
                const wxSize current = window->GetSize();
                // Equal minimal and maximal sizes pin the window, so the layout can move it but
                // not resize it.
                window->SetMinSize(current);
                window->SetMaxSize(current);
            }
        }
    }
    for (wxSizer* sizer : laidOut)
        sizer->Layout();
    // The pins and zero proportions last for this one layout; left in place, they would stop these
    // windows from growing when the owner is resized.
    for (const auto& [item, proportion] : proportions)
        item->SetProportion(proportion);
    for (const Held& h : held)
        h.window->SetMinSize(h.minSize);
    for (const Held& h : held)
        h.window->SetMaxSize(h.maxSize);

    std::set<wxWindow*> refreshed;
    for (const std::vector<Entry>* list : {&first, &second})
        for (const Entry& entry : *list)
            if (refreshed.insert(entry.window).second)
                entry.window->Refresh(true);
    // From now on updateSizes without arguments leaves the sizes chosen by the drag alone.
    used = true;
}

void KaInvisibleSplitter::updateSizes() {
    if (used)
        return;
    forgetDestroyed();
    auto apply = [](const std::vector<Entry>& list, int height) {
        for (const Entry& entry : list) {
            entry.window->SetSize(-1, -1, -1, height, wxSIZE_USE_EXISTING);
            entry.window->SetMinSize(wxSize(-1, height));
        }
    };
    // The second side's default has priority, and the first side's applies only if that one is
    // negative. A default below the side's minimum is raised to it: 120 with a minimum of 150
    // gives 150. The value is applied as a height.
    if (*bottomDefaultSize >= 0)
        apply(second, std::max(*bottomDefaultSize, *secondMin));
    else if (*topDefaultSize >= 0)
        apply(first, std::max(*topDefaultSize, *firstMin));
}

void KaInvisibleSplitter::onParentSizeEvent(wxSizeEvent& event) {
    // Skipped first, so that the window's own handling of the event still takes place.
    event.Skip();
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!window || !window->GetSizer())
        return;
    forgetDestroyed();
    const int need = alongAxis(window->GetSizer()->GetMinSize());
    const int have = alongAxis(event.GetSize());
    if (need <= have)
        return;
    // Say the sizer needs 520 and has 480: 40 are missing. A second side of 60 with minimum 50
    // gives up 10, and the first side, at 300 with minimum 100, gives the other 30.
    int excess = need - have;
    auto giveWay = [&](const std::vector<Entry>& list, int sideMin) {
        for (const Entry& entry : list) {
            if (excess <= 0)
                return;
            const wxSize size = entry.window->GetSize();
            const int along = alongAxis(size);
            if (along <= sideMin)
                continue;
            const int cut = std::min(along - sideMin, excess);
            excess -= cut;
            // Only the minimal size is lowered here; the size itself follows from a layout.
            entry.window->SetMinSize(orientation == wxHORIZONTAL ? wxSize(size.x, along - cut)
                                                                 : wxSize(along - cut, size.y));
        }
    };
    giveWay(second, *secondMin);
    if (excess > 0)
        giveWay(first, *firstMin);
    // A window that itself lies in a sizer has that one laid out, as the room it needs may just
    // have shrunk.
    if (wxSizer* containing = window->GetContainingSizer())
        containing->Layout();
}
