#pragma once

#include "pgf/LayoutReference.h"
#include "pgf/LayoutResult.h"
#include "pgf/LayoutSupport.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class Painted;
class PaintedPanel;
class PaintedSizer;

/// One entry of a sizer: a non-owning reference to exactly one painted element, panel or nested
/// sizer, and that element's result from its last layout in the sizer.
class PaintedSizerItem {
public:
    explicit PaintedSizerItem(Painted* painted) : reference(painted) {}
    explicit PaintedSizerItem(PaintedPanel* panel) : reference(panel) {}
    explicit PaintedSizerItem(PaintedSizer* sizer) : reference(sizer) {}

    const LayoutReference& getReference() const { return reference; }
    /// The element as a LayoutSupport (panel, sizer, painted in this order); null when empty.
    LayoutSupport* getElement() const;
    /// A new item holding a clone of the element, with an empty cached result.
    PaintedSizerItem cloneReferences() const;

    const LayoutResult& getLayoutResult() const { return layoutResult; }
    LayoutResult& getLayoutResult() { return layoutResult; }
    void setLayoutResult(LayoutResult&& result) { layoutResult = std::move(result); }
    void setLayoutResult(const LayoutResult& result) { layoutResult = result; }

private:
    LayoutReference reference;
    LayoutResult layoutResult;
};

/// The base of the sizers of a painted scene: an ordered list of items and the bookkeeping that
/// stays right while items come and go (sizer ids, nested-sizer links, exposed-scope counts,
/// dirty marks). Sizers own nothing: `dispose` hands the disposable elements of the sub-tree to
/// the caller, who deletes them; the destructor deletes no element. Every sizer is registered
/// by its id while it lives (`findById`). GUI thread only.
class PaintedSizer : public LayoutSupport {
public:
    using Items = std::vector<PaintedSizerItem>;
    static constexpr int DEFAULT_EXPECTED_ITEM_COUNT = 50;

    explicit PaintedSizer(int expectedItemCount = DEFAULT_EXPECTED_ITEM_COUNT);
    /// On the given shared Styles instead of Styles of its own.
    PaintedSizer(Styles* sharedStyles, int expectedItemCount);
    /// A fresh, registered sizer holding clones of the source's elements (no cached results,
    /// no pending disposals).
    PaintedSizer(const PaintedSizer& other);
    ~PaintedSizer() override;

    PaintedSizer* clone() const override { return new PaintedSizer(*this); }
    int getType() const override { return TYPE_SIZER; }

    /// The living sizer of that id, or null.
    static PaintedSizer* findById(int id);
    static LayoutSupport* getPrimaryLayoutReference(const PaintedSizerItem& item);

    const Items& getSizerItems() const { return sizerItems; }
    Items::const_iterator begin() const { return sizerItems.begin(); }
    Items::const_iterator end() const { return sizerItems.end(); }
    std::size_t size() const { return sizerItems.size(); }
    bool isEmpty() const { return sizerItems.empty(); }
    /// A copy of the last item; not on an empty sizer.
    PaintedSizerItem back() const { return sizerItems.back(); }
    std::optional<PaintedSizerItem> findSizerItem(const LayoutSupport* element) const;
    PaintedPanel* getOwnerPanel() const { return ownerPanel; }
    PaintedSizer* getParent() const { return parent; }
    const std::vector<PaintedSizer*>& getChildSizers() const { return childSizers; }

    // Adding; each marks the sizer dirty. The insert forms return the index of the new item.
    virtual void addPainted(Painted* painted);
    virtual void addPanel(PaintedPanel* panel);
    virtual void addSizer(PaintedSizer* sizer);
    virtual std::size_t insertPainted(std::size_t index, Painted* painted);
    virtual std::size_t insertPanel(std::size_t index, PaintedPanel* panel);
    virtual std::size_t insertSizer(std::size_t index, PaintedSizer* sizer);
    /// Dispatches on getType (1 panel, 2 painted, 3 sizer); any other element is not added.
    void add(LayoutSupport* element);
    /// As add; returns size() when nothing was inserted.
    std::size_t insert(std::size_t index, LayoutSupport* element);
    void addChild(PaintedSizer* sizer);
    void setParent(PaintedSizer* value) { parent = value; }
    /// Sets the owner panel here and in every nested sizer.
    void setOwnerPanel(PaintedPanel* panel);

    // Removing.
    /// Takes the item out; its element is asked to dispose itself into the pending disposals,
    /// handed over at the next dispose. Returns the index after the removed item.
    std::size_t erase(std::size_t index);
    bool remove(const LayoutSupport* element);
    /// Takes out every item the predicate accepts, in one pass (as `erase` does for each, but
    /// without moving the rest once per item); returns how many went.
    std::size_t eraseIf(const std::function<bool(const PaintedSizerItem&)>& accepts);
    /// Hands the trees of the items taken out since the last dispose to the list (the caller
    /// deletes them, a canvas through its garbage); the sizer keeps nothing of them.
    void takePendingDisposals(std::vector<LayoutSupport*>& garbage);
    void pop_back();
    /// Drops the items without disposing them or touching their sizer ids.
    void clear();
    /// Moves count items starting at first before the item at dest; false (and no change) when
    /// the range is empty or out of bounds or dest lies within it.
    bool moveRange(std::size_t first, std::size_t count, std::size_t dest);
    bool moveItem(std::size_t index, std::size_t dest) { return moveRange(index, 1, dest); }
    /// As moveRange, but for a sizer whose last layout still holds: the items from the first
    /// to the last one that change place take their new places within that layout, and the
    /// sizer stays clean, so that nothing is laid out again; the owner panel's hit-test tree
    /// is marked for a refill. False, and no change, when the
    /// sizer cannot place them without a layout (the caller then uses moveRange); a plain
    /// sizer never can.
    virtual bool moveRangeInPlace(std::size_t first, std::size_t count, std::size_t dest);

    /// Disposes the items' elements and the pending disposals into the list, empties the
    /// sizer and finally appends the sizer itself when it is disposable. A disposable sizer
    /// keeps its former items, unreachable, until it is deleted with the garbage; a kept one
    /// frees them and reserves its expected item count again.
    void dispose(std::vector<LayoutSupport*>& garbage) override;
    void clearLayout(bool recursive);
    void setExpectedItemCount(int count, bool shrink);
    int getExpectedItemCount() const { return expectedItemCount; }
    /// On the change from clean to dirty also marks the parent sizer, or the owner panel.
    void markDirty() override;

    /// Appends the valid scopes of the sub-tree moved by the offset; sets the positions of child
    /// panels on the way (their contents stay in their own trees).
    void collect(std::vector<PaintedScope>& out, const wxPoint& offset) const;
    void collect(std::vector<PaintedScope>& out) const { collect(out, wxPoint(0, 0)); }
    /// As collect for the items first..last only (indexes past the end are left out).
    void collectItems(std::vector<PaintedScope>& out, const wxPoint& offset, std::size_t first,
                      std::size_t last) const;
    /// The offset collect gives the sub-tree of the item at the index, from this sizer's offset.
    wxPoint getItemInnerOffset(std::size_t index, const wxPoint& offset) const;

    /// Moves on whenever items come, go or change their order: what was derived from the list
    /// (an index by business id, whether every item is in flow) holds while it stands.
    std::uint64_t getItemsRevision() const { return itemsRevision; }

protected:
    Items& items() { return sizerItems; }
    /// For subclasses that reorder `items()` themselves.
    void noteItemsChanged() { ++itemsRevision; }
    void useGlobalDefineInnerScopes() override;
    void addExposedScopes(LayoutResult& result) override;

private:
    void initialise();
    void addElementBookkeeping(LayoutSupport* element);

    std::vector<LayoutSupport*> pendingDisposals;
    Items sizerItems;
    /// The items a disposable sizer held when it was disposed: nothing reads them, they are
    /// freed with the sizer, so that a large scene's disposal frees no item layouts.
    Items disposedItems;
    PaintedSizer* parent = nullptr;
    PaintedPanel* ownerPanel = nullptr;
    std::vector<PaintedSizer*> childSizers;
    int expectedItemCount = DEFAULT_EXPECTED_ITEM_COUNT;
    std::uint64_t itemsRevision = 0;
};
