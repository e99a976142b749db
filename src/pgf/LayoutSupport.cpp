/*
 * Drives the layout of one element in a painted scene and keeps the state this needs: flags, inner
 * scopes, Styles and the id of the containing sizer. The driver shrinks the available space by
 * margins and paddings, lets the useLayout hook measure the content, then grows the result by the
 * same amounts. Scopes are owned by two lists, while a third holds raw pointers to the exposed
 * ones, so removing a scope must also clear its pointers. Sizers are found by id through a
 * class-wide registry, so an id whose sizer has left gives null instead of a dangling pointer.
 */
#include "pgf/LayoutSupport.h"

#include "pgf/Geometry.h"
#include "pgf/PaintedSizer.h"

#include <algorithm>
#include <map>

// Incremented before use, so the first element gets id 1 and no id collides with -1, the mark for
// no sizer. There is no lock, hence the GUI thread rule.
int LayoutSupport::nextId = 0;
std::uint64_t LayoutSupport::layoutCallCount = 0;

namespace {
// Lives until the program ends; sizers enter and leave it on the GUI thread.
std::map<int, LayoutSupport*>& sizersById() {
    // Allocated and not deleted, so a sizer destroyed during static destruction can still
    // unregister itself.
    static auto* sizers = new std::map<int, LayoutSupport*>();
    return *sizers;
}
} // namespace

LayoutSupport::LayoutSupport() : id(++nextId) {
    initialise();
}

LayoutSupport::LayoutSupport(Styles* styles) : StylesSupport(styles), id(++nextId) {
    initialise();
}

// Because scopesDefined is copied, a copy of an element already laid out does not run the defining
// hooks again; its scopes have to be rebuilt here. themeApplied is not copied, so the copy applies
// its stored theme at its own first layout.
LayoutSupport::LayoutSupport(const LayoutSupport& other)
    : TypedObjectBase(other), ScalingSupport(), TypedObject<PGFItemType>(other),
      StylesSupport(other), Themeable(other), Cloneable(other), id(++nextId),
      recursiveMaxExposedScopeCount(other.recursiveMaxExposedScopeCount),
      usePadding(other.usePadding), exposeFullScope(other.exposeFullScope),
      maxExposedScopeCount(other.maxExposedScopeCount), scopesDefined(other.scopesDefined),
      disposable(other.disposable) {
    initialise();
    if (other.fullScope)
        fullScope = std::make_unique<InnerScope>(*other.fullScope);
    if (other.scopeStorage) {
        // The exposed list is rebuilt with scalable scopes first and plain ones after, whatever
        // order the source exposed them in.
        for (const auto& [scope, base] : other.scopeStorage->scalable)
            addScalableInnerScope(scope->getId(), base, other.isExposedPointer(scope.get()));
        // Plain scopes have no base rectangle to recompute from, so the current rectangle is taken
        // over as it is.
        for (const auto& scope : other.scopeStorage->plain)
            addInnerScope(scope->getId(), other.isExposedPointer(scope.get()))
                ->setRect(scope->getRect());
    }
    // Comes after the scopes are added so that the scalable ones are recomputed with the source's
    // factor and style. The qualified name spells out what a constructor does anyway: overrides in
    // subclasses are not reached yet.
    LayoutSupport::scale(other.getScaleFactor(), other.getElementStyle());
}

LayoutSupport::~LayoutSupport() = default;

void LayoutSupport::initialise() {
    initType(LAYOUT_SUPPORT_MASK, PGFItemType::LAYOUT_SUPPORT);
}

// Compares pointers, not ids, so two scopes with the same id are told apart.
bool LayoutSupport::isExposedPointer(const InnerScope* scope) const {
    if (!scopeStorage)
        return false;
    const auto& exposed = scopeStorage->exposed;
    return std::find(exposed.begin(), exposed.end(), scope) != exposed.end();
}

void LayoutSupport::setBusinessId(int value) {
    businessId = value;
    useSetBusinessId(value);
}

LayoutSupport* LayoutSupport::getContainingSizerSupport() const {
    return sizerId == -1 ? nullptr : findSizerSupport(sizerId);
}

PaintedSizer* LayoutSupport::getContainingSizer() const {
    return sizerId == -1 ? nullptr : PaintedSizer::findById(sizerId);
}

bool LayoutSupport::setDisplay(bool display) {
    if (displayed == display)
        return false;
    displayed = display;
    markDirty();
    Styles::noteFlowChange();
    return true;
}

// The hook runs even when the value is unchanged, and it stands left of the || so that a change
// cannot short-circuit it away.
bool LayoutSupport::setEnabled(bool value) {
    const bool changed = enabled != value;
    enabled = value;
    return useEnabled(value) || changed;
}

bool LayoutSupport::isEnabled(ScopeId scopeId) {
    if (!enabled)
        return false;
    InnerScope* scope = findExposedScope(scopeId);
    return scope && useIsActive(scope);
}

void LayoutSupport::applyThemeOnce() {
    if (themeApplied)
        return;
    Themeable::applyTheme();
    themeApplied = true;
}

void LayoutSupport::setUserData(std::unique_ptr<PaintedUserData> data) {
    userData = std::move(data);
}

void LayoutSupport::shareUserData(std::shared_ptr<PaintedUserData> data) {
    userData = std::move(data);
}

void LayoutSupport::setScaledWidth(const BaseSize<int>& width) {
    getStyles()->setScaledWidth(width);
}

void LayoutSupport::setScaledHeight(const BaseSize<int>& height) {
    getStyles()->setScaledHeight(height);
}

void LayoutSupport::setScaledSize(const BaseSize<wxSize>& size) {
    getStyles()->setScaledSize(size);
}

// The returned pointer stays valid while the lists grow, because the vector moves the owning
// pointers and not the scopes. It ends with removeInnerScope or the element. Ids are not checked
// for duplicates; lookups return the first match.
InnerScope* LayoutSupport::addInnerScope(ScopeId scopeId, bool expose) {
    auto& plain = ensureScopeStorage().plain;
    plain.push_back(std::make_unique<InnerScope>(scopeId));
    InnerScope* scope = plain.back().get();
    if (expose)
        exposeInnerScope(scope);
    return scope;
}

InnerScope* LayoutSupport::addScalableInnerScope(ScopeId scopeId, const BaseSize<wxRect>& base,
                                                 bool expose) {
    auto& scalable = ensureScopeStorage().scalable;
    auto scope = std::make_unique<InnerScope>(scopeId);
    // The leading :: is needed, since the member function scale would otherwise hide the free one.
    scope->setRect(::scale(base.get(getElementStyle()), getScaleFactor()));
    InnerScope* raw = scope.get();
    scalable.emplace_back(std::move(scope), base);
    if (expose)
        exposeInnerScope(raw);
    return raw;
}

void LayoutSupport::exposeInnerScope(InnerScope* scope) {
    if (!scope)
        return;
    // The full scope is exposed through a flag and kept out of the list, so forEachExposedScope
    // does not visit it twice.
    if (scope->getId() == FULL_SCOPE_ID) {
        exposeFullScope = true;
        return;
    }
    ensureScopeStorage().exposed.push_back(scope);
}

void LayoutSupport::exposeInnerScope(ScopeId scopeId) {
    exposeInnerScope(findScope(scopeId));
}

// Takes back one exposure and keeps the scope itself, which findScope still returns. A scope
// exposed twice remains exposed once.
void LayoutSupport::conceilInnerScope(ScopeId scopeId) {
    if (scopeId == FULL_SCOPE_ID) {
        exposeFullScope = false;
        return;
    }
    if (!scopeStorage)
        return;
    auto& exposed = scopeStorage->exposed;
    auto it = std::find_if(exposed.begin(), exposed.end(),
                           [scopeId](const InnerScope* s) { return s->getId() == scopeId; });
    if (it != exposed.end())
        exposed.erase(it);
}

void LayoutSupport::removeInnerScope(ScopeId scopeId) {
    conceilInnerScope(scopeId);
    if (scopeId == FULL_SCOPE_ID) {
        fullScope.reset();
        return;
    }
    if (!scopeStorage)
        return;
    auto& scalable = scopeStorage->scalable;
    auto s = std::find_if(scalable.begin(), scalable.end(),
                          [scopeId](const auto& entry) { return entry.first->getId() == scopeId; });
    if (s != scalable.end()) {
        // A scope exposed twice is concealed once per exposure before it goes.
        std::erase(scopeStorage->exposed, s->first.get());
        scalable.erase(s);
        return;
    }
    auto& plain = scopeStorage->plain;
    auto p = std::find_if(plain.begin(), plain.end(),
                          [scopeId](const auto& scope) { return scope->getId() == scopeId; });
    if (p != plain.end()) {
        // The raw pointers must go before the owner is erased, or the next walk over the exposed
        // list would read a deleted scope.
        std::erase(scopeStorage->exposed, p->get());
        plain.erase(p);
    }
}

InnerScope* LayoutSupport::findScope(ScopeId scopeId) const {
    if (scopeId == FULL_SCOPE_ID)
        return fullScope.get();
    if (!scopeStorage)
        return nullptr;
    for (const auto& scope : scopeStorage->plain)
        if (scope->getId() == scopeId)
            return scope.get();
    for (const auto& [scope, base] : scopeStorage->scalable)
        if (scope->getId() == scopeId)
            return scope.get();
    return nullptr;
}

InnerScope* LayoutSupport::findExposedScope(ScopeId scopeId) const {
    if (scopeId == FULL_SCOPE_ID)
        return exposeFullScope ? fullScope.get() : nullptr;
    if (!scopeStorage)
        return nullptr;
    for (InnerScope* scope : scopeStorage->exposed)
        if (scope->getId() == scopeId)
            return scope;
    return nullptr;
}

bool LayoutSupport::isExposedScope(ScopeId scopeId) const {
    return findExposedScope(scopeId) != nullptr;
}

// The visitor must not expose, conceal or remove scopes, as that would change the vector being
// iterated.
void LayoutSupport::forEachExposedScope(const std::function<void(InnerScope*)>& visit) const {
    if (fullScope && exposeFullScope)
        visit(fullScope.get());
    if (scopeStorage)
        for (InnerScope* scope : scopeStorage->exposed)
            visit(scope);
}

ScopeDragHandleType LayoutSupport::getDragHandleType(ScopeId scopeId) const {
    const InnerScope* scope = findExposedScope(scopeId);
    return scope ? scope->getDragHandleType() : ScopeDragHandleType::NO_HANDLE;
}

bool LayoutSupport::isDropCopyAllowed(ScopeId scopeId) const {
    const InnerScope* scope = findExposedScope(scopeId);
    return getStyles()->isDropCopyAllowed() && scope && scope->isDropCopyAllowed();
}

bool LayoutSupport::isDropMoveAllowed(ScopeId scopeId) const {
    const InnerScope* scope = findExposedScope(scopeId);
    return getStyles()->isDropMoveAllowed() && scope && scope->isDropMoveAllowed();
}

// The driver stores the inner box here before margins and paddings are added, so the size is that
// of the content at the last layout with a positive width and height.
std::optional<wxSize> LayoutSupport::getFullScopeSize() const {
    if (!fullScope)
        return std::nullopt;
    return fullScope->getRect().GetSize();
}

LayoutSupport::ScopeStorage& LayoutSupport::ensureScopeStorage() {
    if (!scopeStorage)
        scopeStorage = std::make_unique<ScopeStorage>();
    return *scopeStorage;
}

// The clamp makes the count fit its 8-bit field. Setting 300 on a new element stores 255 and
// passes on a delta of 254, not 299.
void LayoutSupport::setMaxExposedScopeCount(int count) {
    const int clamped = std::clamp(count, 0, 255);
    const int delta = clamped - maxExposedScopeCount;
    maxExposedScopeCount = static_cast<std::uint8_t>(clamped);
    if (delta != 0)
        addRecursiveMaxExposedScopeCountDelta(delta);
}

void LayoutSupport::addRecursiveMaxExposedScopeCountDelta(std::int64_t delta) {
    // The count is at most 2^32-1, so clamping the delta first keeps the sum in range.
    const std::int64_t limit = static_cast<std::int64_t>(UINT32_MAX);
    const std::int64_t value =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(recursiveMaxExposedScopeCount) +
                                     std::clamp<std::int64_t>(delta, -limit, limit),
                                 0, limit);
    recursiveMaxExposedScopeCount = static_cast<std::uint32_t>(value);
    // The sizer receives the delta as it came in, not the part left after clamping here. The check
    // stops a sizer that names itself as its container; longer chains of sizer ids must be free of
    // cycles.
    if (LayoutSupport* sizer = getContainingSizerSupport(); sizer && sizer != this)
        sizer->addRecursiveMaxExposedScopeCountDelta(delta);
}

void LayoutSupport::setExposeFullScope(bool value) {
    exposeFullScope = value;
    if (value && maxExposedScopeCount == 0)
        setMaxExposedScopeCount(1);
}

LayoutResult LayoutSupport::layout(double scale, ElementStyle style, wxDC* dc, LayoutMode mode) {
    return layout(scale, style, dc, Boundaries::NULL_BOUNDARIES, Boundaries::NULL_BOUNDARIES, mode);
}

LayoutResult LayoutSupport::layout(double scaleFactor, ElementStyle style, wxDC* dc,
                                   Boundaries available, Boundaries minimum, LayoutMode mode) {
    ++layoutCallCount;
    // A hidden element returns before anything is defined, themed or scaled, and its dirty mark
    // stays set.
    if (!displayed)
        return LayoutResult();
    // Defined before the scaling below, so that scalable scopes added by the hook get this pass's
    // factor and style.
    if (!scopesDefined) {
        useGlobalDefineInnerScopes();
        useDefineInnerScopes();
        scopesDefined = true;
    }
    applyThemeOnce();
    this->scale(scaleFactor, style);
    // Saved before the Boundaries move to the origin: the hooks work in local coordinates and the
    // result gets its position back afterwards.
    const wxPoint position(available.x, available.y);
    useHandlePosition(position);
    available.originate();
    minimum.originate();
    useTransformBoundaries(available, minimum);
    LayoutResult result = useLayout(scaleFactor, style, dc, available, minimum, mode);
    result.setPosition(position);
    const Boundaries& inner = result.getInnerBoundaries();
    // An empty content box leaves the full scope with its previous rectangle.
    if (fullScope && inner.width > 0 && inner.height > 0)
        fullScope->setRect(inner);
    // Scopes are added before useTransformLayoutResult because that step shifts the scopes in the
    // result by margin and padding. Added later, they would miss the shift.
    if (inner.hasDimension()) {
        result.reserveScopes(result.getScopes().size() + maxExposedScopeCount);
        addExposedScopes(result);
    }
    // applyBoxLayout grows the outer box from the size it finds, so it has to start as a copy of
    // the inner one.
    result.setOuterBoundaries(result.getInnerBoundaries());
    useTransformLayoutResult(result);
    dirty = false;
    return result;
}

void LayoutSupport::applyBoxLayout(Boundaries& available, Boundaries& minimum) const {
    const Styles& s = *getStyles();
    // Works out one axis, with -1 meaning unspecified. With 200 available, margins of 10 on both
    // sides and no fixed size, 180 remain; paddings of 5 on both sides, if used, leave 170.
    const auto axis = [this](int a, int m, int fixed, int marginA, int marginB, int padA,
                             int padB) -> std::pair<int, int> {
        int w;
        if (a != -1) {
            w = a - marginA - marginB;
            // A fixed size applies only if it fits. With 180 left, a fixed 100 gives 100 and lifts
            // the minimum to at least 100; with 60 left, the 60 stays and the minimum is
            // untouched.
            if (fixed != -1 && (w == -1 || w >= fixed)) {
                w = fixed;
                m = std::max(m, fixed);
            }
            if (usePadding && w != -1)
                w -= padA + padB;
        } else {
            // With no outer limit there is nothing to take margins from. The fixed size is used
            // directly, and without one the axis stays -1, which is why padding is subtracted only
            // inside the check.
            w = fixed;
            if (fixed != -1) {
                m = std::max(m, fixed);
                if (usePadding)
                    w -= padA + padB;
            }
        }
        return {w, m};
    };
    const auto [w, mw] =
        axis(available.width, minimum.width, s.getWidth(), s.getScaledMarginLeft(),
             s.getScaledMarginRight(), s.getScaledPaddingLeft(), s.getScaledPaddingRight());
    const auto [h, mh] =
        axis(available.height, minimum.height, s.getHeight(), s.getScaledMarginTop(),
             s.getScaledMarginBottom(), s.getScaledPaddingTop(), s.getScaledPaddingBottom());
    available = Boundaries(available.x, available.y, w, h);
    minimum = Boundaries(available.x, available.y, mw, mh);
}

void LayoutSupport::applyBoxLayout(LayoutResult& result) const {
    const Styles& s = *getStyles();
    int dx = s.getScaledMarginLeft();
    int dy = s.getScaledMarginTop();
    int growW = s.getScaledMarginLeft() + s.getScaledMarginRight();
    int growH = s.getScaledMarginTop() + s.getScaledMarginBottom();
    if (usePadding) {
        dx += s.getScaledPaddingLeft();
        dy += s.getScaledPaddingTop();
        growW += s.getScaledPaddingLeft() + s.getScaledPaddingRight();
        growH += s.getScaledPaddingTop() + s.getScaledPaddingBottom();
    }
    // Example: margins of 4 and used paddings of 6 on all sides move a 50 by 20 inner box by (10,
    // 10) and make the outer box 70 by 40. The scopes below shift even when the inner box is not
    // fully specified.
    if (result.getInnerBoundaries().IsFullySpecified()) {
        Boundaries& inner = result.getInnerBoundaries();
        inner.x += dx;
        inner.y += dy;
        Boundaries& outer = result.getOuterBoundaries();
        outer.width += growW;
        outer.height += growH;
    }
    for (PaintedScope& scope : result.getScopes())
        scope.addOffset(wxPoint(dx, dy));
}

void LayoutSupport::scale(double factor, ElementStyle style) {
    StylesSupport::scale(factor, style);
    if (!scopeStorage)
        return;
    // Recomputed from the base rectangle each time, so rounding does not build up over repeated
    // scaling. The factor and style are read back after StylesSupport::scale has run.
    for (auto& [scope, base] : scopeStorage->scalable)
        scope->setRect(::scale(base.get(getElementStyle()), getScaleFactor()));
}

// Only collects. The caller deletes what is listed, so an element must enter the list once.
void LayoutSupport::dispose(std::vector<LayoutSupport*>& garbage) {
    if (disposable)
        garbage.push_back(this);
}

LayoutResult LayoutSupport::useLayout(double, ElementStyle, wxDC*, Boundaries& available,
                                      Boundaries& minimum, LayoutMode) {
    return LayoutResult(geometry::calcBoundaries(
        available, minimum, std::vector<wxSize>{getStyles()->getSize(), wxSize(20, 20)}));
}

// Creates a new full scope, so pointers to an earlier one become invalid. An override that creates
// none leaves the element without a full scope, which the driver and the lookups allow for.
void LayoutSupport::useGlobalDefineInnerScopes() {
    fullScope = std::make_unique<InnerScope>(FULL_SCOPE_ID);
}

void LayoutSupport::useTransformBoundaries(Boundaries& available, Boundaries& minimum) {
    applyBoxLayout(available, minimum);
}

void LayoutSupport::useTransformLayoutResult(LayoutResult& result) {
    applyBoxLayout(result);
}

// Shared Styles are left alone, since a change made for one element would show on the others that
// use them.
void LayoutSupport::useApplyTheme(Theme theme) {
    if (!getStyles()->isShared())
        getStyles()->applyTheme(theme);
}

void LayoutSupport::useHighlight() {
    if (!getStyles()->isShared())
        getStyles()->setHighlighted(true);
}

void LayoutSupport::registerSizer(LayoutSupport* sizer) {
    sizersById()[sizer->getId()] = sizer;
}

void LayoutSupport::unregisterSizer(LayoutSupport* sizer) {
    auto& sizers = sizersById();
    auto it = sizers.find(sizer->getId());
    // Erases the entry only if it still refers to this sizer, so another one registered under the
    // same id is kept.
    if (it != sizers.end() && it->second == sizer)
        sizers.erase(it);
}

LayoutSupport* LayoutSupport::findSizerSupport(int sizerId) {
    auto& sizers = sizersById();
    auto it = sizers.find(sizerId);
    return it == sizers.end() ? nullptr : it->second;
}
