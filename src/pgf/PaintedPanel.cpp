/*
 * Lays out a panel through its root sizer, indexes the resulting scopes in an r-tree and answers
 * point, area and nearest queries from that index. A layout stores its results in ownResult and
 * sizerResult; fillTree then collects the scopes from these and from the sizer, so a query sees a
 * new layout only once the tree has been filled or updated. Trees hold panel coordinates: each
 * positional query converts its argument on the way in and its hits on the way out, and passes on
 * to child panels in the same manner. treeDirty links the two halves, as changes set it and
 * fillTree clears it.
 */
#include "pgf/PaintedPanel.h"

#include "pgf/Painted.h"
#include "pgf/PaintedSizer.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using Point = bg::model::point<int, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;

// A scope's box has inclusive corners, as wxRect's right and bottom.
struct IndexablePaintedScope {
    using result_type = Box;
    // The inclusive corners make neighbouring scopes share no point: (10, 20, 5, 4) becomes the
    // box (10, 20) to (14, 23), and a scope starting at x = 15 lies outside it. A width or height
    // of 0 would put the far corner before the near one, so such scopes must be filtered out
    // first, as with isPlaced.
    Box operator()(const PaintedScope& scope) const {
        const wxRect& r = scope.getRect();
        return Box(Point(r.x, r.y), Point(r.x + r.width - 1, r.y + r.height - 1));
    }
};

// The tree recognises the entry to remove with this test. It ignores the rectangle, which only
// guides the search through the nodes.
struct EqualPaintedScope {
    bool operator()(const PaintedScope& a, const PaintedScope& b) const { return a == b; }
};

// A steady clock keeps the timings free of jumps when the system time is changed.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A coordinate of -1 counts as not given, as with wxDefaultCoord, even when the size is valid.
// Other negative coordinates are accepted.
bool isPlaced(const wxRect& r) {
    return r.x != -1 && r.y != -1 && r.width > 0 && r.height > 0;
}

// Only for a scope whose reference is a painted element with styles; compareElements makes sure of
// the former by testing the ranks first.
int zIndexOf(const PaintedScope& scope) {
    return scope.getReference().getPainted()->getStyles()->getZIndex();
}

// 0 painted, 1 panel, 2 anything else.
int familyRank(const PaintedScope& scope) {
    if (scope.getReference().hasPainted())
        return 0;
    if (scope.getReference().hasPanel())
        return 1;
    return 2;
}

// The rank order is the same for both directions; topmostFirst reverses only the comparison
// between painted elements. With z-indexes 3 and 1, hovering puts 3 first and drawing puts 1
// first, while a panel scope follows both either way. Two panel scopes compare as equal, false
// both ways round, which keeps this a valid order for std::sort.
bool compareElements(const PaintedScope& a, const PaintedScope& b, bool topmostFirst) {
    const int ra = familyRank(a);
    const int rb = familyRank(b);
    if (ra != 0 || rb != 0)
        return ra < rb;
    const int za = zIndexOf(a);
    const int zb = zIndexOf(b);
    if (za != zb)
        return topmostFirst ? za > zb : za < zb;
    return topmostFirst ? a.getId() > b.getId() : a.getId() < b.getId();
}

} // namespace

// Defined here so that the header needs no Boost.Geometry. A node holds 4 to 8 entries and is
// split by the quadratic algorithm; the constructor taking a vector loads all entries in one go,
// which packs the tree better than single insertions.
struct PaintedPanel::Tree {
    bgi::rtree<PaintedScope, bgi::quadratic<8, 4>, IndexablePaintedScope, EqualPaintedScope> rtree;
    Tree() = default;
    explicit Tree(const std::vector<PaintedScope>& scopes) : rtree(scopes.begin(), scopes.end()) {}
};

bool PaintedScope::isEnabled() const {
    if (PaintedPanel* panel = reference.getPanel())
        return panel->isEnabled(id);
    if (PaintedSizer* sizer = reference.getSizer())
        return sizer->isEnabled(id);
    if (Painted* painted = reference.getPainted())
        return painted->isEnabled(id);
    return false;
}

bool PaintedScope::compareByHoverOrder(const PaintedScope& a, const PaintedScope& b) {
    return compareElements(a, b, true);
}

bool PaintedScope::compareByClickOrder(const PaintedScope& a, const PaintedScope& b) {
    return compareElements(a, b, true);
}

bool PaintedScope::compareByDrawingOrder(const PaintedScope& a, const PaintedScope& b) {
    return compareElements(a, b, false);
}

bool PaintedScope::compareByY(const PaintedScope& a, const PaintedScope& b) {
    return a.getRect().y < b.getRect().y;
}

const wxRect PaintedPanel::SPANNING_BASE_RECT(0, 0, 1, 1);

PaintedPanel::PaintedPanel() {
    initialise();
}

PaintedPanel::PaintedPanel(PaintedPanel* parentPanel) {
    initialise();
    if (parentPanel)
        parentPanel->addChild(this);
}

PaintedPanel::PaintedPanel(const PaintedPanel& other)
    : TypedObjectBase(other), ScalingSupport(), LayoutSupport(other) {
    initialise();
}

// Defaulted here rather than in the header because destroying the tree's unique_ptr needs the
// complete Tree type.
PaintedPanel::~PaintedPanel() = default;

void PaintedPanel::initialise() {
    initType(pgfMask(PGFItemType::PAINTED_PANEL, LAYOUT_SUPPORT_MASK), PGFItemType::PAINTED_PANEL);
}

// The copy constructor leaves out sizer and children, so they are cloned and attached here, which
// also points their back references at the copy. The copy starts without a tree; setSizer marks it
// dirty, so the next fillTree builds one. The copy itself has no parent.
PaintedPanel* PaintedPanel::clone() const {
    auto* copy = new PaintedPanel(*this);
    if (sizer)
        copy->setSizer(sizer->clone());
    for (PaintedPanel* child : children)
        copy->addChild(child->clone());
    return copy;
}

// Null is accepted and leaves the panel without content. The previous sizer is not deleted.
void PaintedPanel::setSizer(PaintedSizer* value) {
    sizer = value;
    if (sizer)
        sizer->setOwnerPanel(this);
    markDirty();
}

// Neither an earlier parent nor a duplicate entry is checked for, so add a panel once and remove
// it from its old parent first.
void PaintedPanel::addChild(PaintedPanel* child) {
    child->setParent(this);
    children.push_back(child);
}

void PaintedPanel::removeChild(PaintedPanel* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    child->setParent(nullptr);
    children.erase(it);
}

wxPoint PaintedPanel::parentToRel(const wxPoint& point) const {
    return point - position;
}

wxRect PaintedPanel::parentToRel(const wxRect& rect) const {
    return wxRect(parentToRel(rect.GetPosition()), rect.GetSize());
}

wxPoint PaintedPanel::relToParent(const wxPoint& point) const {
    return point + position;
}

wxRect PaintedPanel::relToParent(const wxRect& rect) const {
    return wxRect(relToParent(rect.GetPosition()), rect.GetSize());
}

void PaintedPanel::relToParent(std::vector<PaintedScope>& from,
                               std::vector<PaintedScope>& to) const {
    to.reserve(to.size() + from.size());
    for (PaintedScope& scope : from) {
        scope.addOffset(position);
        to.push_back(std::move(scope));
    }
    from.clear();
}

void PaintedPanel::markDirty() {
    // Read before the base class sets the flag. Only the change from clean to dirty is passed up
    // to the containing sizer, so repeated calls do not climb the hierarchy again; treeDirty is
    // set regardless.
    const bool wasDirty = isDirty();
    LayoutSupport::markDirty();
    treeDirty = true;
    if (!wasDirty)
        if (PaintedSizer* containing = getContainingSizer())
            containing->markDirty();
}

bool PaintedPanel::isTreeEmpty() const {
    return !tree || tree->rtree.empty();
}

std::size_t PaintedPanel::getTreeSize() const {
    return tree ? tree->rtree.size() : 0;
}

std::int64_t PaintedPanel::fillTree(bool recursive, LayoutMode mode) {
    const std::int64_t start = nowNs();
    lastTreeFillPerf = TreeFillPerf();
    // Without force and with a clean tree, the tree is kept and this panel adds nothing to the
    // collect, build and scope figures. Children are still visited when recursive, each deciding
    // by its own flag.
    if (mode == LayoutMode::Force || treeDirty) {
        tree.reset();
        relativeSpanningRect = wxRect(0, 0, 0, 0);
        // A panel whose sizer is missing or empty ends up with no tree and an empty spanning
        // rectangle, yet counts as up to date.
        if (sizer && !sizer->isEmpty()) {
            std::vector<PaintedScope> scopes;
            scopes.reserve(sizer->getRecursiveMaxExposedScopeCount() +
                           ownResult.getScopes().size() + sizerResult.getScopes().size());
            const std::int64_t collectStart = nowNs();
            collect(scopes);
            lastTreeFillPerf.collect += nowNs() - collectStart;
            lastTreeFillPerf.scopes += static_cast<std::int64_t>(scopes.size());
            if (!scopes.empty()) {
                const std::int64_t spanStart = nowNs();
                // Starting from the base rectangle makes the span always include the panel's
                // origin: a single scope at (20, 30, 10, 10) gives (0, 0, 30, 40).
                wxRect span = SPANNING_BASE_RECT;
                for (const PaintedScope& scope : scopes)
                    if (isPlaced(scope.getRect()))
                        span.Union(scope.getRect());
                relativeSpanningRect = span;
                lastTreeFillPerf.treeSpanning += nowNs() - spanStart;
                const std::int64_t buildStart = nowNs();
                tree = std::make_unique<Tree>(scopes);
                lastTreeFillPerf.rtreeBuild += nowNs() - buildStart;
            }
        }
        treeDirty = false;
    }
    if (recursive) {
        for (PaintedPanel* child : children) {
            child->fillTree(true, mode);
            const TreeFillPerf& c = child->getLastTreeFillPerf();
            lastTreeFillPerf.collect += c.collect;
            lastTreeFillPerf.treeSpanning += c.treeSpanning;
            lastTreeFillPerf.rtreeBuild += c.rtreeBuild;
            lastTreeFillPerf.scopes += c.scopes;
            lastTreeFillPerf.total += c.total;
        }
    }
    // Measured over the whole call, so the time spent in the children is included.
    lastTreeFillPerf.total = nowNs() - start;
    return lastTreeFillPerf.total;
}

// Gathers the panel's own scopes, the sizer's own and then those the sizer collects from its
// content, starting at the panel's origin. The children list is not read here.
void PaintedPanel::collect(std::vector<PaintedScope>& out) const {
    for (const PaintedScope& scope : ownResult.getScopes())
        if (isPlaced(scope.getRect()))
            out.push_back(scope);
    if (!sizer)
        return;
    for (const PaintedScope& scope : sizerResult.getScopes())
        if (isPlaced(scope.getRect()))
            out.push_back(scope);
    sizer->collect(out, wxPoint(0, 0));
}

bool PaintedPanel::updateTreeWithin(const wxRect& area, const std::vector<PaintedScope>& changed) {
    // The in-place update relies on an existing tree and knows nothing of child panels, so these
    // cases fall back to a forced refill of this panel alone.
    if (!tree || !children.empty() || !sizer || sizer->isEmpty() || area.width <= 0 ||
        area.height <= 0) {
        treeDirty = true;
        fillTree(false, LayoutMode::Force);
        return false;
    }
    std::vector<PaintedScope> fresh;
    fresh.reserve(changed.size());
    for (const PaintedScope& scope : changed)
        if (isPlaced(scope.getRect()) && area.Intersects(scope.getRect()))
            fresh.push_back(scope);
    const std::int64_t start = nowNs();
    lastTreeFillPerf = TreeFillPerf();
    lastTreeFillPerf.scopes = static_cast<std::int64_t>(fresh.size());
    // Taken from all changed scopes, not just those in the area: an element that has left the area
    // must still have its old entries there recognised as stale.
    std::unordered_set<const void*> elements;
    for (const PaintedScope& scope : changed)
        elements.insert(scope.getReference().getTarget());

    // The fresh scopes by rectangle and ScopeId; each is handed out once.
    struct Key {
        int x, y, width, height;
        ScopeId id;
        bool operator==(const Key&) const = default;
    };
    // Mixing the fields one after another makes the hash depend on their order, so places with x
    // and y exchanged usually hash differently. The unsigned arithmetic may wrap without harm.
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<int>()(k.x);
            for (const int v : {k.y, k.width, k.height, static_cast<int>(k.id)})
                h = h * 1000003u ^ std::hash<int>()(v);
            return h;
        }
    };
    const auto keyOf = [](const PaintedScope& scope) {
        const wxRect& r = scope.getRect();
        return Key{r.x, r.y, r.width, r.height, scope.getId()};
    };
    std::unordered_multimap<Key, std::size_t, KeyHash> byPlace;
    byPlace.reserve(fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i)
        byPlace.emplace(keyOf(fresh[i]), i);
    std::vector<bool> placed(fresh.size(), false);

    const Box query(Point(area.x, area.y),
                    Point(area.x + area.width - 1, area.y + area.height - 1));
    // Stale entries are only noted during the loop, because changing the tree's structure would
    // invalidate the query iterator.
    std::vector<PaintedScope> stale;
    for (auto it = tree->rtree.qbegin(bgi::intersects(query)); it != tree->rtree.qend(); ++it) {
        if (!elements.count(it->getReference().getTarget()))
            continue;
        auto [first, last] = byPlace.equal_range(keyOf(*it));
        if (first == last) {
            stale.push_back(*it);
            continue;
        }
        // If A at (0, 0, 10, 10) and B at (0, 10, 10, 10) with the same ScopeId trade places, the
        // entry at (0, 0) finds the fresh scope of B and the one at (0, 10) that of A. Both are
        // overwritten in place and nothing is removed or inserted.
        const std::size_t index = first->second;
        byPlace.erase(first);
        placed[index] = true;
        // The rectangle stays as it is, so the tree's boxes stay right: only the element the
        // entry stands for changes. The tree's values are not const, its iterators only are.
        if (!(*it == fresh[index]))
            const_cast<PaintedScope&>(*it) = fresh[index];
    }
    for (const PaintedScope& scope : stale)
        tree->rtree.remove(scope);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (placed[i])
            continue;
        tree->rtree.insert(fresh[i]);
        // The span only grows here; removals do not shrink it until the next full fill.
        if (relativeSpanningRect.width > 0 && relativeSpanningRect.height > 0)
            relativeSpanningRect.Union(fresh[i].getRect());
        else
            relativeSpanningRect = SPANNING_BASE_RECT.Union(fresh[i].getRect());
    }
    treeDirty = false;
    lastTreeFillPerf.total = nowNs() - start;
    return true;
}

void PaintedPanel::clearTree(bool recursive) {
    if (recursive)
        for (PaintedPanel* child : children)
            child->clearTree(true);
    tree.reset();
    relativeSpanningRect = wxRect(0, 0, 0, 0);
    treeDirty = true;
}

// Moving the tree out leaves the panel in the same state as clearTree: no tree, no span and dirty.
void PaintedPanel::retireTree(bool recursive, RetiredTrees& retired) {
    if (recursive)
        for (PaintedPanel* child : children)
            child->retireTree(true, retired);
    if (tree)
        retired.trees.push_back(std::move(tree));
    relativeSpanningRect = wxRect(0, 0, 0, 0);
    treeDirty = true;
}

PaintedPanel::RetiredTrees::RetiredTrees() = default;

// Defined here, like the constructor, because the header knows Tree only as an incomplete type.
PaintedPanel::RetiredTrees::~RetiredTrees() = default;

void PaintedPanel::RetiredTrees::clear() {
    trees.clear();
}

std::size_t PaintedPanel::RetiredTrees::getEntryCount() const {
    std::size_t count = 0;
    for (const std::unique_ptr<Tree>& retired : trees)
        count += retired->rtree.size();
    return count;
}

// Drops the stored results, always including everything below the sizer, while recursive governs
// the child panels only. The tree keeps its entries, and its dirty flag is not touched here.
void PaintedPanel::clearLayout(bool recursive) {
    ownResult = LayoutResult();
    if (sizer) {
        sizerResult = LayoutResult();
        sizer->clearLayout(true);
    }
    if (recursive)
        for (PaintedPanel* child : children)
            child->clearLayout(true);
}

// Each child returns its span in this panel's coordinates, so the spans can be joined directly.
// Union ignores empty rectangles, so a panel without content does not widen the result. A panel at
// (10, 20) with the relative span (0, 0, 35, 15) returns (10, 20, 35, 15).
wxRect PaintedPanel::determineSpanningRect() const {
    wxRect span = relativeSpanningRect;
    for (const PaintedPanel* child : children)
        span.Union(child->determineSpanningRect());
    if (span.width > 0 && span.height > 0)
        span.Union(SPANNING_BASE_RECT);
    return relToParent(span);
}

// With the panel at (100, 50), the point (130, 70) is looked up as (30, 20), and a hit at (25, 15,
// 10, 10) is returned at (125, 65, 10, 10). Hits come in no z-order; sort them with the
// PaintedScope comparisons.
void PaintedPanel::findAtPos(const wxPoint& point, std::vector<PaintedScope>& out) const {
    if (!tree)
        return;
    const wxPoint p = parentToRel(point);
    std::vector<PaintedScope> hits;
    tree->rtree.query(bgi::intersects(Point(p.x, p.y)), std::back_inserter(hits));
    for (const PaintedScope& hit : hits) {
        PaintedPanel* child = hit.getReference().getPanel();
        // The tree also holds this panel's own scopes, so without the second test the search would
        // call itself forever. A child is searched only where one of its own scopes is hit.
        if (child && child != this) {
            std::vector<PaintedScope> inner;
            child->findAtPos(p, inner);
            relToParent(inner, out);
        }
    }
    // Must come after the loop, since it moves the hits to the caller's coordinates and empties
    // the list.
    relToParent(hits, out);
}

void PaintedPanel::findIntersecting(const wxRect& rect, std::vector<PaintedScope>& out) const {
    if (!tree || rect.width <= 0 || rect.height <= 0)
        return;
    const wxRect r = parentToRel(rect);
    const Box query(Point(r.x, r.y), Point(r.x + r.width - 1, r.y + r.height - 1));
    std::vector<PaintedScope> hits;
    tree->rtree.query(bgi::intersects(query), std::back_inserter(hits));
    for (const PaintedScope& hit : hits) {
        PaintedPanel* child = hit.getReference().getPanel();
        if (child && child != this) {
            std::vector<PaintedScope> inner;
            child->findIntersecting(r, inner);
            relToParent(inner, out);
        }
    }
    relToParent(hits, out);
}

// Every panel offers up to k scopes, because the k nearest overall may all lie in one panel: with
// k = 3 and two childless children, up to 9 candidates result. Children are visited through the
// list, not through hits, so distant ones count too.
void PaintedPanel::findNearestAtPosCandidates(const wxPoint& point, std::vector<PaintedScope>& out,
                                              unsigned int k) const {
    const wxPoint p = parentToRel(point);
    std::vector<PaintedScope> hits;
    if (tree && k > 0)
        tree->rtree.query(bgi::nearest(Point(p.x, p.y), k), std::back_inserter(hits));
    relToParent(hits, out);
    for (const PaintedPanel* child : children) {
        std::vector<PaintedScope> inner;
        child->findNearestAtPosCandidates(p, inner, k);
        relToParent(inner, out);
    }
}

void PaintedPanel::findNearestAtPos(const wxPoint& point, std::vector<PaintedScope>& out,
                                    unsigned int k) const {
    std::vector<PaintedScope> candidates;
    findNearestAtPosCandidates(point, candidates, k);
    if (candidates.empty() || k == 0)
        return;
    // The candidates are already in the caller's coordinates, so a temporary tree can choose the k
    // nearest among all panels with the unconverted point.
    const Tree temporary(candidates);
    temporary.rtree.query(bgi::nearest(Point(point.x, point.y), k), std::back_inserter(out));
}

PaintedScope PaintedPanel::findNearestAtPos(const wxPoint& point) const {
    std::vector<PaintedScope> out;
    findNearestAtPos(point, out, 1);
    return out.empty() ? PaintedScope() : out.front();
}

// The k scopes are still chosen by the distance to their rectangles; only the order follows the
// centres. A wide scope under the point is thus chosen but may come last. The sort covers all of
// out, including what the caller had in it before.
void PaintedPanel::findNearestAtPosByCenter(const wxPoint& point, std::vector<PaintedScope>& out,
                                            unsigned int k) const {
    findNearestAtPos(point, out, k);
    const auto distance = [&point](const PaintedScope& scope) {
        const wxRect& r = scope.getRect();
        // Truncated to whole pixels: x = 10 with width 4 gives (10 + 13) * 0.5 = 11.5, hence 11.
        const wxPoint centre(static_cast<int>((r.x + (r.x + r.width - 1)) * 0.5),
                             static_cast<int>((r.y + (r.y + r.height - 1)) * 0.5));
        const double dx = static_cast<double>(centre.x - point.x);
        const double dy = static_cast<double>(centre.y - point.y);
        return std::sqrt(dx * dx + dy * dy);
    };
    std::sort(out.begin(), out.end(), [&distance](const PaintedScope& a, const PaintedScope& b) {
        return distance(a) < distance(b);
    });
}

std::optional<PaintedScope> PaintedPanel::findScope(const PaintedScope& wanted) const {
    if (!tree || !wanted.getReference().hasPainted())
        return std::nullopt;
    // The index is by place, not by element, so this walks all entries until one matches. The
    // scope found keeps its panel coordinates, unlike the results of the positional queries.
    for (const PaintedScope& scope : tree->rtree)
        if (scope.getReference().hasPainted() &&
            scope.getReference().getPainted() == wanted.getReference().getPainted() &&
            scope.getId() == wanted.getId())
            return scope;
    return std::nullopt;
}

// Changes the tree alone: neither the spanning rectangle nor the dirty flag follows, and the next
// rebuild by fillTree discards the entry. The rectangle must be in panel coordinates and have a
// positive size.
void PaintedPanel::insertIntoTree(const PaintedScope& scope) {
    if (!tree)
        tree = std::make_unique<Tree>();
    tree->rtree.insert(scope);
}

// Takes out one entry at most. Pass the rectangle the entry was stored with, as the search
// descends only into nodes that cover it.
bool PaintedPanel::removeFromTree(const PaintedScope& scope) {
    return tree && tree->rtree.remove(scope) > 0;
}

void PaintedPanel::clearAndBulkInsert(const std::vector<PaintedScope>& scopes) {
    tree = std::make_unique<Tree>(scopes);
}

std::vector<PaintedScope> PaintedPanel::getTreeScopes() const {
    std::vector<PaintedScope> scopes;
    if (tree)
        scopes.assign(tree->rtree.begin(), tree->rtree.end());
    return scopes;
}

// The parent is left first, so it does not keep a pointer to a panel that is being disposed of. A
// panel without a parent disposes its sizer even when it is not disposable itself.
void PaintedPanel::dispose(std::vector<LayoutSupport*>& garbage) {
    if (parent) {
        if (!isDisposable())
            return;
        parent->removeChild(this);
    }
    if (sizer)
        sizer->dispose(garbage);
    LayoutSupport::dispose(garbage);
}

// The tree is cleared even if dispose then leaves a non-disposable child in place; being dirty,
// that panel gets a new tree at the next fillTree.
void PaintedPanel::clearAndDispose(std::vector<LayoutSupport*>& garbage) {
    clearTree(false);
    dispose(garbage);
}

LayoutResult PaintedPanel::useLayout(double scale, ElementStyle style, wxDC* dc,
                                     Boundaries& available, Boundaries& minimum, LayoutMode mode) {
    if (!sizer)
        return LayoutResult();
    sizerResult = sizer->layout(scale, style, dc, available, minimum, mode);
    // Only the boundaries are passed on. The sizer's scopes stay in sizerResult, where collect
    // picks them up.
    return LayoutResult(sizerResult.getOuterBoundaries());
}

void PaintedPanel::useTransformLayoutResult(LayoutResult& result) {
    LayoutSupport::useTransformLayoutResult(result);
    // Stored after the base class has transformed the result, so collect reads the final
    // rectangles.
    ownResult = result;
}

// Registers the scopes under this panel's reference, by which findAtPos and findIntersecting
// recognise a child panel in its parent's tree and descend into it.
void PaintedPanel::addExposedScopes(LayoutResult& result) {
    forEachExposedScope([this, &result](InnerScope* scope) {
        result.addScope(this, scope->getRect(), scope->getId());
    });
}
