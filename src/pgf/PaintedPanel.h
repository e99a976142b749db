#pragma once

#include "pgf/LayoutSupport.h"

#include <cstdint>
#include <memory>
#include <vector>

class PaintedSizer;

/// A LayoutSupport with a root sizer, an origin of its own and an r-tree of all the scopes of
/// its sub-scene, through which the canvas hit-tests, finds what is visible and what is nearest.
/// Panels nest: a child panel keeps its own tree in its own coordinates, and its parent's tree
/// holds only the child's own scopes. Queries take and return positions in the coordinates of
/// the panel's parent. A panel deletes neither its root sizer nor its children: the disposal
/// protocol does. GUI thread only.
class PaintedPanel : public LayoutSupport {
    struct Tree;

public:
    /// Timings of the last fillTree in nanoseconds, and the number of scopes collected.
    struct TreeFillPerf {
        std::int64_t total = 0;
        std::int64_t collect = 0;
        std::int64_t treeSpanning = 0;
        std::int64_t rtreeBuild = 0;
        std::int64_t scopes = 0;
    };
    static const wxRect SPANNING_BASE_RECT;

    /// Trees taken out of panels whose scene is disposed, destroyed together later (with the
    /// scene's elements) instead of one by one while the next scene is being made.
    class RetiredTrees {
    public:
        RetiredTrees();
        RetiredTrees(const RetiredTrees&) = delete;
        RetiredTrees& operator=(const RetiredTrees&) = delete;
        ~RetiredTrees();
        /// Destroys the trees held.
        void clear();
        bool empty() const { return trees.empty(); }
        /// The number of entries of the trees held.
        std::size_t getEntryCount() const;

    private:
        friend class PaintedPanel;
        std::vector<std::unique_ptr<Tree>> trees;
    };

    PaintedPanel();
    /// Registered as a child of the given panel.
    explicit PaintedPanel(PaintedPanel* parent);
    /// Only the LayoutSupport part: no parent, children, sizer, results or tree.
    PaintedPanel(const PaintedPanel& other);
    ~PaintedPanel() override;

    /// A copy whose root sizer is a clone of this one's and whose children are clones of this
    /// panel's children.
    PaintedPanel* clone() const override;
    int getType() const override { return TYPE_PANEL; }

    void setSizer(PaintedSizer* sizer);
    PaintedSizer* getSizer() const { return sizer; }
    void addChild(PaintedPanel* child);
    void removeChild(PaintedPanel* child);
    void setParent(PaintedPanel* value) { parent = value; }
    PaintedPanel* getParent() const { return parent; }
    const std::vector<PaintedPanel*>& getChildren() const { return children; }

    void setPosition(const wxPoint& value) { position = value; }
    const wxPoint& getPosition() const { return position; }
    wxPoint parentToRel(const wxPoint& point) const;
    wxRect parentToRel(const wxRect& rect) const;
    wxPoint relToParent(const wxPoint& point) const;
    wxRect relToParent(const wxRect& rect) const;
    /// Moves every scope of from by the position, appends them to to and empties from.
    void relToParent(std::vector<PaintedScope>& from, std::vector<PaintedScope>& to) const;

    void markDirty() override;
    void invalidateTree() { treeDirty = true; }
    bool isTreeDirty() const { return treeDirty; }
    bool isTreeEmpty() const;
    std::size_t getTreeSize() const;
    const TreeFillPerf& getLastTreeFillPerf() const { return lastTreeFillPerf; }
    const wxRect& getRelativeSpanningRect() const { return relativeSpanningRect; }
    const LayoutResult& getSizerResult() const { return sizerResult; }

    /// Rebuilds the tree when forced or dirty (children too when recursive); returns the total
    /// nanoseconds.
    std::int64_t fillTree(bool recursive, LayoutMode mode);
    void collect(std::vector<PaintedScope>& out) const;
    /// Brings the tree up to date after a layout that changed nothing outside the area (panel
    /// coordinates) but the places of some elements, such as items trading places inside it:
    /// `changed` holds every current scope of those elements (panel coordinates). Their entries
    /// within the area whose rectangle now holds another of them are handed to that one in
    /// place, the rest of theirs are removed and inserted; the other entries stay as they are.
    /// Far cheaper than a refill when the elements are a small part of the scene. Without a
    /// tree, or for a panel with child panels, it refills the tree instead; false then.
    bool updateTreeWithin(const wxRect& area, const std::vector<PaintedScope>& changed);
    void clearTree(bool recursive);
    /// As clearTree, but the trees go to `retired` instead of being destroyed here.
    void retireTree(bool recursive, RetiredTrees& retired);
    void clearLayout(bool recursive);
    wxRect determineSpanningRect() const;

    // Queries (caller's coordinates in and out; output lists are appended to).
    void findAtPos(const wxPoint& point, std::vector<PaintedScope>& out) const;
    void findIntersecting(const wxRect& rect, std::vector<PaintedScope>& out) const;
    void findNearestAtPos(const wxPoint& point, std::vector<PaintedScope>& out,
                          unsigned int k) const;
    /// The nearest scope, or an empty scope when the tree holds none.
    PaintedScope findNearestAtPos(const wxPoint& point) const;
    void findNearestAtPosByCenter(const wxPoint& point, std::vector<PaintedScope>& out,
                                  unsigned int k) const;
    void findNearestAtPosCandidates(const wxPoint& point, std::vector<PaintedScope>& out,
                                    unsigned int k) const;
    /// The scope of the same painted element and ScopeId in this panel's own tree.
    std::optional<PaintedScope> findScope(const PaintedScope& scope) const;

    void insertIntoTree(const PaintedScope& scope);
    bool removeFromTree(const PaintedScope& scope);
    void clearAndBulkInsert(const std::vector<PaintedScope>& scopes);
    std::vector<PaintedScope> getTreeScopes() const;

    /// Does nothing for a non-disposable child panel; otherwise leaves the parent, disposes the
    /// root sizer's items and finally the panel itself when disposable.
    void dispose(std::vector<LayoutSupport*>& garbage) override;
    void clearAndDispose(std::vector<LayoutSupport*>& garbage);

protected:
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useTransformLayoutResult(LayoutResult& result) override;
    void addExposedScopes(LayoutResult& result) override;
    void useHandlePosition(const wxPoint& point) override { position = point; }

private:
    void initialise();

    PaintedPanel* parent = nullptr;
    std::vector<PaintedPanel*> children;
    PaintedSizer* sizer = nullptr;
    LayoutResult sizerResult;
    LayoutResult ownResult;
    std::unique_ptr<Tree> tree;
    bool treeDirty = false;
    TreeFillPerf lastTreeFillPerf;
    wxRect relativeSpanningRect{0, 0, 0, 0};
    wxPoint position{0, 0};
};
