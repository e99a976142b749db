#pragma once

#include "data/DataItem.h"
#include "data/Groupable.h"
#include "data/LifeCycle.h"
#include "data/Memoable.h"
#include "utils/CoreColour.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/// A code of the project's code tree. A code holds its children (shared, in order) and its
/// parent weakly; the project's invisible root has no parent. Tree changes, names and colours
/// send nothing and test nothing: the code commands send the notices and do the tests.
class Code : public DataItem, public Memoable, public Groupable, public LifeCycle {
public:
    /// The property of a code update notice.
    enum Property { COLOUR = 1, NAME = 2, CHILDREN = 4, POSITION = 5 };

    Code(const kastr& name, const std::shared_ptr<Project>& project);
    ~Code() override;

    kastr getName() const override { return name_; }
    void setName(const kastr& name) { name_ = name; }

    CoreColour getColour() const { return colour_; }
    void setColour(const CoreColour& colour) { colour_ = colour; }
    /// Reads "#RRGGBB" (either case) or the toolkit's "rgb(r, g, b)"; false (and no change)
    /// for text it cannot read.
    bool setColour(const std::string& text);
    /// "#" and six upper-case hexadecimal digits.
    std::string getColourString() const;
    /// All descendants have this code's colour.
    bool sameColorTree() const;
    /// All descendants have the colour (true without children).
    bool allChildsHaveColour(const CoreColour& colour) const;

    /// Level 0 is the direct parent, 1 its parent and so on; empty for the root, for codes
    /// without parent and beyond the top.
    std::shared_ptr<Code> getParent(int level = 0) const;
    void setParent(const std::shared_ptr<Code>& parent) { parent_ = parent; }

    /// Sets the child's project to this code's and inserts it before the child at the index
    /// (−1 or the child count append). Does not test for a second entry, nor set the parent.
    void addChild(const std::shared_ptr<Code>& child, int index = -1);
    /// Takes the child out; its former index, or −1 when it is not a child.
    int eraseChild(const Code* child);
    /// The child at the position; the null code at or beyond the child count (and below 0).
    std::shared_ptr<Code> getChild(int position) const;
    int getChildCount() const { return static_cast<int>(children_.size()); }
    std::vector<std::shared_ptr<Code>> getChildren() const { return children_; }
    int getIndexOfChild(const Code* child) const;
    bool hasChildren() const { return !children_.empty(); }
    static bool hasChildren(const std::vector<std::weak_ptr<Code>>& codes);

    /// 0 without parent (or with the null code as parent), else the parent's depth + 1: a
    /// top-level code has depth 1.
    int getDepth() const;
    /// 0 for a code without children, else 1 + the greatest height of its children.
    int getHeight() const;
    /// The walk up stops at a missing parent or the null code.
    bool isDescendantOf(const Code* code) const;
    /// All descendants, depth first, children in order.
    std::vector<std::shared_ptr<Code>> getDescendants() const;
    /// The names of the ancestors below the root and the own name, joined by `CODE_PATH_SEP`.
    kastr getPath() const;
    /// The path shortened to at most max characters, ending with an omission mark when cut.
    virtual kastr getSnippedPath(int max) const;
    /// 1-based child indexes from the top level down to this code.
    std::vector<int> getCoordinate() const;
    /// The own id, then the ids of the ancestors, without the root.
    std::vector<int> getReverseIdPath() const;

    virtual bool isNullCode() const { return false; }

    int hashCode() const override;
    std::string toString() const override;

protected:
    /// For the special kinds: a code with the given kind tags.
    Code(const kastr& name, const std::shared_ptr<Project>& project, uint64_t mask,
         DataItemType own);

private:
    /// The ancestors from the direct parent upward, without the root (a parentless ancestor).
    std::vector<std::shared_ptr<Code>> ancestorsBelowRoot() const;

    /// Files every child from the index on under its first place (after a change there).
    void placeChildrenFrom(std::size_t from);

    kastr name_;
    CoreColour colour_;
    std::weak_ptr<Code> parent_;
    std::vector<std::shared_ptr<Code>> children_;
    /// Each child's first index in `children_`, so that a child's index costs no walk of a
    /// long list of children (a flat code system, taken apart child by child at its end).
    std::unordered_map<const Code*, std::size_t> childPlaces_;
};

/// The null object of codes: no parent, no project, never registered; it carries no `Code`
/// tag, so no code filter passes it, and memos given to it are dropped.
class NullCode : public Code {
public:
    NullCode();
    bool isNullCode() const override { return true; }
    void insertMemo(const std::shared_ptr<Memo>&, int) override {}
    void setProject(const std::shared_ptr<Project>&) override {}
};

/// The special code standing for all memos of a project.
class AllMemoCode : public Code {
public:
    AllMemoCode(const kastr& name, const std::shared_ptr<Project>& project);
    /// The name given at creation, or, when none was given (the project file stores none), the
    /// UI text ALL_MEMOS in the language chosen now: a project made in one language shows the
    /// name of the other after a switch.
    kastr getName() const override;
};

/// The special code standing for all AI impulses of a project.
class AllAIMemoCode : public Code {
public:
    AllAIMemoCode(const kastr& name, const std::shared_ptr<Project>& project);
};

/// True for an empty pointer and for the null code alike.
bool isNullCode(const Code* code);
inline bool isNullCode(const std::shared_ptr<Code>& code) {
    return isNullCode(code.get());
}
