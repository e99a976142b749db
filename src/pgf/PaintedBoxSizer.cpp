/*
 * Places the displayed items of a sizer one behind the other along one axis and aligns them across
 * it. useLayout chooses between a full layout in up to three passes and a shorter one that lays
 * out dirty or unsized items and moves the rest; both leave size, position and validity in each
 * item's LayoutResult and finish with the cross alignment. An invalid item ends a pass, so items
 * behind it may still hold results of an earlier layout. moveRangeInPlace reorders items on the
 * stored results without a layout and has to follow the same gap rules.
 */
#include "pgf/PaintedBoxSizer.h"

#include "pgf/PaintedPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Main and cross extents along the sizer's axis.
struct Axis {
    bool vertical;
    int main(const wxRect& r) const { return vertical ? r.height : r.width; }
    int cross(const wxRect& r) const { return vertical ? r.width : r.height; }
    int mainPos(const wxPoint& p) const { return vertical ? p.y : p.x; }
    void setMain(wxRect& r, int value) const { (vertical ? r.height : r.width) = value; }
    void setCross(wxRect& r, int value) const { (vertical ? r.width : r.height) = value; }
    void advance(Boundaries& b, int d) const { vertical ? b.moveY(d) : b.moveX(d); }
    wxPoint along(const wxPoint& p, int d) const {
        return vertical ? wxPoint(p.x, p.y + d) : wxPoint(p.x + d, p.y);
    }
    // Puts main and cross sizes back into width and height: origin (10, 20), main 30 and cross 5
    // give 5 x 30 when vertical and 30 x 5 when horizontal. A size of -1 means no limit.
    Boundaries box(const wxPoint& origin, int mainSize, int crossSize) const {
        return vertical ? Boundaries(origin.x, origin.y, crossSize, mainSize)
                        : Boundaries(origin.x, origin.y, mainSize, crossSize);
    }
};

// Items without an element or with a hidden one take no room and no gap, so the loops have to
// leave out the same ones for their gaps to agree.
bool isSkipped(const PaintedSizerItem& item) {
    const LayoutSupport* element = item.getElement();
    return !element || !element->isDisplayed();
}

} // namespace

PaintedBoxSizer::PaintedBoxSizer(int expected, wxOrientation orientation)
    : PaintedSizer(expected), orientation(orientation) {
    initType(pgfMask(PGFItemType::PAINTED_BOX_SIZER, getTypeMask()),
             PGFItemType::PAINTED_BOX_SIZER);
}

PaintedBoxSizer::PaintedBoxSizer(Styles* sharedStyles, int expected, wxOrientation orientation)
    : PaintedSizer(sharedStyles, expected), orientation(orientation) {
    initType(pgfMask(PGFItemType::PAINTED_BOX_SIZER, getTypeMask()),
             PGFItemType::PAINTED_BOX_SIZER);
}

PaintedBoxSizer::PaintedBoxSizer(const PaintedBoxSizer& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedSizer(other),
      orientation(other.orientation) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_BOX_SIZER);
}

PaintedBoxSizer* PaintedBoxSizer::create(int expected, wxOrientation orientation) {
    return new PaintedBoxSizer(expected, orientation);
}

PaintedBoxSizer* PaintedBoxSizer::create(Styles* sharedStyles, int expected,
                                         wxOrientation orientation, bool exposeFullScope) {
    auto* sizer = new PaintedBoxSizer(sharedStyles, expected, orientation);
    sizer->setExposeFullScope(exposeFullScope);
    return sizer;
}

bool PaintedBoxSizer::supportsDirtyOnlyFastPath() const {
    // The answer is kept until the item list or the flow revision changes. That revision is one
    // counter for all Styles, so a change counted there makes each box sizer check its items again
    // on its next call.
    if (flowDecided && decidedItemsRevision == getItemsRevision() &&
        decidedFlowRevision == Styles::getFlowRevision())
        return allInFlow;
    ++flowCheckCount;
    allInFlow = std::none_of(getSizerItems().begin(), getSizerItems().end(),
                             [](const PaintedSizerItem& item) {
                                 if (isSkipped(item))
                                     return false;
                                 const Styles* s = item.getElement()->getStyles();
                                 // The short layout knows neither layers nor proportional shares,
                                 // so one displayed item with either forces the full layout.
                                 return s->getPosition() != 0 || s->getProportion() > 0;
                             });
    flowDecided = true;
    decidedItemsRevision = getItemsRevision();
    decidedFlowRevision = Styles::getFlowRevision();
    return allInFlow;
}

LayoutResult PaintedBoxSizer::useLayout(double scale, ElementStyle style, wxDC* dc,
                                        Boundaries& available, Boundaries&, LayoutMode mode) {
    // Any other orientation, such as both directions at once, gives an empty result and leaves the
    // items untouched.
    if (orientation != wxVERTICAL && orientation != wxHORIZONTAL)
        return LayoutResult();
    // Kept for moveRangeInPlace, which works only after a layout with an unlimited main axis (-1).
    laidOutMain = orientation == wxVERTICAL ? available.height : available.width;
    if (mode == LayoutMode::DirtyOnly && supportsDirtyOnlyFastPath())
        return layoutDirtyOnly(scale, style, dc, available);
    return layoutFull(scale, style, dc, available, mode);
}

LayoutResult PaintedBoxSizer::layoutFull(double scale, ElementStyle style, wxDC* dc,
                                         const Boundaries& available, LayoutMode mode) {
    const Axis ax{orientation == wxVERTICAL};
    const wxPoint origin = available.GetPosition();
    const int availMain = ax.main(available);
    const int availCross = ax.cross(available);
    const int space = getStyles()->getScaledSpace();
    Items& list = items();

    Boundaries cursor = available;
    int displayed = 0;
    int gapsPlaced = 0;
    bool needGap = false;
    double sum = 0.0;
    int extent = 0;
    int maxCross = 0;
    bool anyExpand = false;
    // Pass 1: natural sizes; proportional items are only measured.
    for (PaintedSizerItem& item : list) {
        if (isSkipped(item))
            continue;
        LayoutSupport* element = item.getElement();
        ++displayed;
        const Styles* s = element->getStyles();
        const int positionMode = s->getPosition();
        const int proportion = s->getProportion();
        const bool inFlow = positionMode == 0;
        if (inFlow)
            sum += proportion;
        // A proportional item is measured without a main limit and marked valid so that later
        // passes do not stop at it. It adds neither extent nor gap here; its gap is made up for by
        // gapsDue.
        if (inFlow && proportion > 0) {
            element->applyThemeOnce();
            const Boundaries box = ax.box(wxPoint(0, 0), -1, availCross);
            LayoutResult result = element->layout(scale, style, dc, box, box, mode);
            result.setValid(true);
            item.setLayoutResult(std::move(result));
            continue;
        }
        if (needGap) {
            ax.advance(cursor, space);
            extent += space;
            ++gapsPlaced;
        }
        element->applyThemeOnce();
        const bool expands = element->getStyles()->isExpand();
        if (expands)
            anyExpand = true;
        // An expanding item has to fill the available cross size at once; with no limit that is -1
        // too, and pass 2 stretches it.
        const int minCross = expands ? availCross : -1;
        LayoutResult result = element->layout(scale, style, dc, cursor,
                                              ax.box(cursor.GetPosition(), -1, minCross), mode);
        const int outerMain = ax.main(result.getOuterBoundaries());
        const int outerCross = ax.cross(result.getOuterBoundaries());
        // An item needs at least one pixel and must fit as a whole: with 100 available and 80
        // used, an item of 30 would end at 110 and is invalid. It keeps its result but ends the
        // pass, so no smaller item behind it is tried.
        const bool valid = outerMain >= 1 && (availMain == -1 || extent + outerMain <= availMain);
        result.setValid(valid);
        item.setLayoutResult(std::move(result));
        if (!valid)
            break;
        // Only items in flow move the cursor. A layer with position 1 also suppresses the next
        // gap, so the following item starts at the same place; behind any other layer the gap is
        // still added.
        if (inFlow) {
            ax.advance(cursor, outerMain);
            extent += outerMain;
            maxCross = std::max(maxCross, outerCross);
            needGap = true;
        } else {
            needGap = positionMode != 1;
        }
    }
    // The gaps that pass 1 did not place. For fixed, proportional, fixed there are 3 displayed
    // items and 1 gap placed, so |1 + 1 - 3| = 1 is still due.
    const int gapsDue = list.empty() ? 0 : std::abs(gapsPlaced + 1 - displayed);

    // Pass 2: expanding items stretched across to the widest in-flow item.
    if (anyExpand && (availCross == -1 || maxCross < availCross)) {
        int shift = 0;
        for (PaintedSizerItem& item : list) {
            if (isSkipped(item))
                continue;
            LayoutResult& cached = item.getLayoutResult();
            if (!cached.isValid())
                break;
            LayoutSupport* element = item.getElement();
            const int outerMain = ax.main(cached.getOuterBoundaries());
            if (element->getStyles()->isExpand() &&
                ax.cross(cached.getOuterBoundaries()) < maxCross) {
                const Boundaries box =
                    ax.box(ax.along(cached.getPosition(), shift), outerMain, maxCross);
                // The box serves as both available and minimum size, which pins the new width or
                // height. The main extent may still change, for instance from 40 to 20, and the
                // difference of -20 then moves the items behind through shift.
                LayoutResult result = element->layout(scale, style, dc, box, box, mode);
                shift += ax.main(result.getOuterBoundaries()) - outerMain;
                result.setValid(cached.isValid());
                item.setLayoutResult(std::move(result));
            } else {
                cached.setPosition(ax.along(cached.getPosition(), shift));
            }
        }
        extent += shift;
    }

    // Pass 3: proportional shares of the room left.
    if (sum > 0) {
        // The room left after fixed items and all gaps: 300 available, 100 used and 2 gaps of 5
        // still due leave 190. An unlimited main axis of -1 gives a negative value and goes on to
        // the branch further down.
        const int rest = availMain - extent - gapsDue * space;
        if (rest > 0) {
            // Positions are given out again from the start, because fixed items behind a
            // proportional one were placed in pass 1 as if it were not there.
            Boundaries pen = available;
            double carry = 0.0;
            needGap = false;
            for (PaintedSizerItem& item : list) {
                if (isSkipped(item))
                    continue;
                if (!item.getLayoutResult().isValid())
                    break;
                LayoutSupport* element = item.getElement();
                const Styles* s = element->getStyles();
                if (needGap)
                    ax.advance(pen, space);
                const bool inFlow = s->getPosition() == 0;
                if (!inFlow || s->getProportion() <= 0) {
                    LayoutResult& cached = item.getLayoutResult();
                    cached.setPosition(pen.GetPosition());
                    if (inFlow) {
                        ax.advance(pen, ax.main(cached.getOuterBoundaries()));
                        maxCross = std::max(maxCross, ax.cross(cached.getOuterBoundaries()));
                        needGap = true;
                    } else {
                        needGap = s->getPosition() != 1;
                    }
                    continue;
                }
                // The fraction cut off one share is carried into the next, so no pixel is lost. A
                // rest of 100 for three items of proportion 1 gives 33 with 0.33 left, 33 with
                // 0.67 left, then 34.
                double share = s->getProportion() / sum * rest + carry;
                double whole = 0.0;
                carry = std::modf(share, &whole);
                int size = static_cast<int>(whole);
                // Rounding errors can leave the last share just under a whole number, such as
                // 33.99999; the fraction then counts as the missing pixel.
                if (carry > 0.9999 && carry <= 1.0001) {
                    size += 1;
                    carry = 0.0;
                }
                const Boundaries avail = ax.box(wxPoint(0, 0), size, availCross);
                // The share is the minimum as well, so the element fills it along the axis;
                // across, it is only made to fill when it expands.
                const Boundaries min = ax.box(wxPoint(0, 0), size, s->isExpand() ? availCross : -1);
                LayoutResult result = element->layout(scale, style, dc, avail, min, mode);
                result.setPosition(pen.GetPosition());
                result.setValid(true);
                ax.advance(pen, ax.main(result.getOuterBoundaries()));
                maxCross = std::max(maxCross, ax.cross(result.getOuterBoundaries()));
                item.setLayoutResult(std::move(result));
                needGap = true;
            }
            applyCrossAxisAlignment(maxCross, available);
            // The shares use up the rest, so the whole available length is reported instead of the
            // sum of the items.
            return LayoutResult(ax.box(origin, availMain, maxCross));
        }
        if (availMain == -1) {
            // Unlimited: proportional items keep their measured size and stack like the rest.
            extent = 0;
            // The extent is counted afresh, because pass 1 left the proportional items out of it.
            wxPoint pen = origin;
            needGap = false;
            for (PaintedSizerItem& item : list) {
                if (isSkipped(item))
                    continue;
                LayoutResult& cached = item.getLayoutResult();
                if (!cached.isValid())
                    break;
                const Styles* s = item.getElement()->getStyles();
                if (needGap) {
                    pen = ax.along(pen, space);
                    extent += space;
                }
                cached.setPosition(pen);
                if (s->getPosition() == 0) {
                    const int outerMain = ax.main(cached.getOuterBoundaries());
                    pen = ax.along(pen, outerMain);
                    extent += outerMain;
                    maxCross = std::max(maxCross, ax.cross(cached.getOuterBoundaries()));
                    needGap = true;
                } else {
                    needGap = s->getPosition() != 1;
                }
            }
        }
    }
    applyCrossAxisAlignment(maxCross, available);
    return LayoutResult(ax.box(origin, extent, maxCross));
}

LayoutResult PaintedBoxSizer::layoutDirtyOnly(double scale, ElementStyle style, wxDC* dc,
                                              const Boundaries& available) {
    const Axis ax{orientation == wxVERTICAL};
    const wxPoint origin = available.GetPosition();
    const int availMain = ax.main(available);
    const int availCross = ax.cross(available);
    const int space = getStyles()->getScaledSpace();
    Items& list = items();

    Boundaries cursor = available;
    int extent = 0;
    int maxCross = 0;
    bool needGap = false;
    bool anyExpand = false;
    for (PaintedSizerItem& item : list) {
        LayoutSupport* element = item.getElement();
        if (!element)
            continue;
        if (!element->isDisplayed()) {
            // A hidden item is not laid out, so its result is made invalid and its dirty mark is
            // taken off here.
            item.getLayoutResult().setValid(false);
            element->clearDirty();
            continue;
        }
        if (needGap) {
            ax.advance(cursor, space);
            extent += space;
        }
        const bool expands = element->getStyles()->isExpand();
        // A clean item without a laid-out size (its layout was cleared, or the last layout
        // stopped before it) is laid out like a dirty one, all of it.
        const bool unsized = !item.getLayoutResult().getOuterBoundaries().hasDimension();
        if (element->isDirty() || unsized) {
            const int minCross = expands && availCross != -1 ? availCross : -1;
            // A plain painted element is laid out completely. An element of another type gets
            // DirtyOnly, with which a nested box sizer can take this same short path; without a
            // size there is nothing to build on, so that case is forced too.
            const LayoutMode mode = element->getType() == TYPE_PAINTED || unsized
                                        ? LayoutMode::Force
                                        : LayoutMode::DirtyOnly;
            item.setLayoutResult(element->layout(scale, style, dc, cursor,
                                                 ax.box(cursor.GetPosition(), -1, minCross), mode));
        } else {
            // A clean item keeps its size and only follows the cursor, which may have moved
            // because an item before it changed.
            item.getLayoutResult().setPosition(cursor.GetPosition());
        }
        if (expands)
            anyExpand = true;
        LayoutResult& cached = item.getLayoutResult();
        const Boundaries& outer = cached.getOuterBoundaries();
        // An item without width or height ends the layout here, as one that does not fit does
        // below.
        if (outer.width <= 0 || outer.height <= 0) {
            cached.setValid(false);
            break;
        }
        const int outerMain = ax.main(outer);
        if (availMain == -1) {
            cached.setValid(true);
        } else {
            const bool valid = extent + outerMain <= availMain;
            cached.setValid(valid);
            if (!valid)
                break;
        }
        ax.advance(cursor, outerMain);
        extent += outerMain;
        maxCross = std::max(maxCross, ax.cross(outer));
        needGap = true;
    }
    if (anyExpand) {
        // Clean items may have been laid out for a narrower room, so the target takes in the
        // available size: a widest item of 120 in a room of 200 gives 200, and without a limit
        // 120.
        const int target = availCross != -1 ? std::max(maxCross, availCross) : maxCross;
        int shift = 0;
        for (PaintedSizerItem& item : list) {
            if (isSkipped(item))
                continue;
            LayoutResult& cached = item.getLayoutResult();
            if (!cached.isValid())
                break;
            LayoutSupport* element = item.getElement();
            const int outerMain = ax.main(cached.getOuterBoundaries());
            if (element->getStyles()->isExpand() &&
                ax.cross(cached.getOuterBoundaries()) < target) {
                const Boundaries box =
                    ax.box(ax.along(cached.getPosition(), shift), outerMain, target);
                LayoutResult result =
                    element->layout(scale, style, dc, box, box, LayoutMode::Force);
                shift += ax.main(result.getOuterBoundaries()) - outerMain;
                result.setValid(true);
                item.setLayoutResult(std::move(result));
            } else {
                cached.setPosition(ax.along(cached.getPosition(), shift));
            }
        }
        extent += shift;
    }
    applyCrossAxisAlignment(maxCross, available);
    return LayoutResult(ax.box(origin, extent, maxCross));
}

void PaintedBoxSizer::applyCrossAxisAlignment(int largestCross, const Boundaries& available) {
    if (largestCross <= 0)
        return;
    const bool vertical = orientation == wxVERTICAL;
    for (PaintedSizerItem& item : items()) {
        if (isSkipped(item))
            continue;
        LayoutResult& cached = item.getLayoutResult();
        if (!cached.isValid())
            break;
        const Styles* s = item.getElement()->getStyles();
        // Expanding items already fill the cross size and layers keep their own place, so neither
        // is aligned.
        if (s->isExpand() || s->getPosition() != 0)
            continue;
        const Boundaries& outer = cached.getOuterBoundaries();
        // With a largest item of 120, one of 80 has 40 free: far alignment moves it by 40,
        // centring by 20. An item larger than that gets 0 instead of a negative offset. Far
        // alignment is tested first and wins when both are set.
        const int free = std::max(0, largestCross - (vertical ? outer.width : outer.height));
        const int flags = s->getLayoutAlignment();
        int offset = 0;
        const int far = vertical ? wxALIGN_RIGHT : wxALIGN_BOTTOM;
        if (flags & far)
            offset = free;
        else if (flags & (wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL))
            offset = free / 2;
        // The cross coordinate is set from the available origin rather than added to, so aligning
        // the same result again gives the same place.
        wxPoint position = cached.getPosition();
        if (vertical)
            position.x = available.x + offset;
        else
            position.y = available.y + offset;
        cached.setPosition(position);
    }
}

bool PaintedBoxSizer::moveRangeInPlace(std::size_t first, std::size_t count, std::size_t dest) {
    Items& list = items();
    const std::size_t n = list.size();
    // dest counts in the old order and names the item the range goes in front of, or the end when
    // it equals the size. A target inside or next to the range would change nothing and is
    // refused. False means that the list and the results are untouched.
    if (count == 0 || first >= n || first + count > n || dest > n ||
        (dest >= first && dest <= first + count))
        return false;
    // In a limited room another order could change which items fit, so the shortcut is kept to an
    // unlimited main axis and a sizer that is not dirty.
    if (isDirty() || laidOutMain != -1)
        return false;
    // The stretch of items that change place: the moved ones and those they pass.
    const std::size_t low = std::min(first, dest);
    const std::size_t high = std::max(first + count, dest);
    for (std::size_t i = low; i < high; ++i) {
        const LayoutSupport* element = list[i].getElement();
        if (!element || !element->isDisplayed() || element->isDirty())
            return false;
        // The stored sizes are used without a new layout, so each one must be valid and non-empty,
        // and none may come from a proportional share.
        const LayoutResult& result = list[i].getLayoutResult();
        if (element->getStyles()->getProportion() > 0 || !result.isValid() ||
            !result.getOuterBoundaries().hasDimension())
            return false;
    }
    // The items are placed in turn as the layout places them: the gap comes before each item
    // behind one in flow or behind a layer that does not lie on the next item, and an item in
    // flow takes its extent along the axis. The stretch starts where its first item lies.
    const Axis ax{orientation == wxVERTICAL};
    const int space = getStyles()->getScaledSpace();
    struct Flow {
        int pen;
        bool gap;
    };
    const auto place = [&ax, space](Flow& flow, const PaintedSizerItem& item) {
        if (flow.gap)
            flow.pen += space;
        const int at = flow.pen;
        const int mode = item.getElement()->getStyles()->getPosition();
        if (mode == 0)
            flow.pen += ax.main(item.getLayoutResult().getOuterBoundaries());
        flow.gap = mode != 1;
        return at;
    };
    const int start = ax.mainPos(list[low].getLayoutResult().getPosition());
    // No gap is due at the start, because the stored position of the first item already lies
    // behind it.
    Flow before{start, false};
    for (std::size_t i = low; i < high; ++i)
        place(before, list[i]);
    std::vector<std::size_t> order(high - low);
    for (std::size_t i = low; i < high; ++i)
        order[i - low] = i;
    // The move is tried on indices first. For A B C D E with first 1, count 1 and dest 4, the
    // indices 1 2 3 become 2 3 1, which gives A C D B E.
    if (dest < first)
        std::rotate(order.begin() + (dest - low), order.begin() + (first - low),
                    order.begin() + (first + count - low));
    else
        std::rotate(order.begin() + (first - low), order.begin() + (first + count - low),
                    order.begin() + (dest - low));
    Flow after{start, false};
    std::vector<int> places;
    places.reserve(order.size());
    for (const std::size_t i : order)
        places.push_back(place(after, list[i]));
    // What follows the stretch, or the sizer's own extent when nothing does, must stay.
    const auto end = [high, n, space](const Flow& flow) {
        return high < n && flow.gap ? flow.pen + space : flow.pen;
    };
    // Layers can make the two ends differ. With a space of 5, a layer of position 1 before a last
    // item of 20 ends at 20; behind that item it ends at 25, so the move is refused.
    if (end(before) != end(after))
        return false;
    // The list is turned exactly as the indices were, so that list[i] afterwards is the item whose
    // new place is places[i - low].
    auto begin = list.begin();
    if (dest < first)
        std::rotate(begin + dest, begin + first, begin + first + count);
    else
        std::rotate(begin + first, begin + first + count, begin + dest);
    noteItemsChanged();
    for (std::size_t i = low; i < high; ++i) {
        LayoutResult& result = list[i].getLayoutResult();
        // Only the main coordinate changes; the cross alignment does not depend on the order and
        // stays.
        wxPoint position = result.getPosition();
        (ax.vertical ? position.y : position.x) = places[i - low];
        result.setPosition(position);
    }
    // The layout holds, but the scene's hit-test entries of these items lie elsewhere now.
    if (PaintedPanel* panel = getOwnerPanel())
        panel->invalidateTree();
    return true;
}
