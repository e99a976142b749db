/*
 * Builds and walks a tree of named, coloured nodes in which a node owns its children and points
 * weakly to its parent. The two directions are set apart from each other: addChild changes only
 * the child list and setParent only the link upward, so a caller does both to make walks up
 * (depth, path, coordinate) and walks down (height, descendants) agree. The map childPlaces_
 * mirrors children_ and is brought up to date with each change of that list. The walks for depth,
 * path and coordinate end at a missing parent or at the null code.
 */
#include "data/Code.h"

#include "data/CodeRegistry.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/HashCode.h"
#include "utils/Markers.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

Code::Code(const kastr& name, const std::shared_ptr<Project>& project)
    : Code(name, project, typeBits(DataItemType::Memoable), DataItemType::Code) {}

Code::Code(const kastr& name, const std::shared_ptr<Project>& project, uint64_t mask,
           DataItemType own)
    : DataItem(project), name_(name), colour_(CODE_DEFAULT_CLR) {
    initType(mask, own);
}

Code::~Code() = default;

namespace {

/// Reads the toolkit's "rgb(r, g, b)" form (blanks allowed, channels 0..255).
std::optional<CoreColour> parseRgb(const std::string& text) {
    int channels[3] = {};
    const char* p = text.c_str();
    auto skipBlanks = [&] {
        while (*p == ' ')
            ++p;
    };
    // For a text shorter than four characters compare sees a difference instead of throwing, so
    // the step of four below stays within the string.
    if (text.compare(0, 4, "rgb(") != 0)
        return std::nullopt;
    p += 4;
    for (int c = 0; c < 3; ++c) {
        skipBlanks();
        const char* end = text.c_str() + text.size();
        auto [next, ec] = std::from_chars(p, end, channels[c]);
        // from_chars skips no blanks itself, hence the skipBlanks before it. It does accept a
        // minus sign, so "-1" parses and is refused by the range test, as is "256"; a number too
        // big for an int is refused through ec.
        if (ec != std::errc() || channels[c] < 0 || channels[c] > 255)
            return std::nullopt;
        p = next;
        skipBlanks();
        if (*p != (c < 2 ? ',' : ')'))
            return std::nullopt;
        ++p;
    }
    // The closing bracket must end the text: "rgb(1, 2, 3)" passes, the same with a trailing blank
    // does not.
    if (*p != '\0')
        return std::nullopt;
    return CoreColour(uint8_t(channels[0]), uint8_t(channels[1]), uint8_t(channels[2]));
}

} // namespace

bool Code::setColour(const std::string& text) {
    auto c = CoreColour::fromHex(text);
    if (!c)
        c = parseRgb(text);
    if (!c)
        return false;
    colour_ = *c;
    return true;
}

std::string Code::getColourString() const {
    return colour_.toHex();
}

bool Code::sameColorTree() const {
    return allChildsHaveColour(colour_);
}

// The whole list of descendants is built before the first comparison, so an early mismatch saves
// comparisons but not the walk.
bool Code::allChildsHaveColour(const CoreColour& colour) const {
    for (const auto& d : getDescendants())
        if (!(d->getColour() == colour))
            return false;
    return true;
}

// Unlike the depth and path walks, this one does not stop at the null code: set as a parent, it is
// returned like any other.
std::shared_ptr<Code> Code::getParent(int level) const {
    std::shared_ptr<Code> p = parent_.lock();
    for (int i = 0; i < level && p; ++i)
        p = p->parent_.lock();
    return p;
}

void Code::addChild(const std::shared_ptr<Code>& child, int index) {
    if (!child)
        return;
    child->setProject(getProject());
    if (index < 0 || index >= static_cast<int>(children_.size())) {
        // The size before the push is the new child's index. try_emplace leaves an existing entry
        // alone, so a child listed a second time keeps its first index.
        childPlaces_.try_emplace(child.get(), children_.size());
        children_.push_back(child);
    } else {
        children_.insert(children_.begin() + index, child);
        // Everything from the insertion point on has moved by one: D put at 1 into A, B, C gives
        // A, D, B, C, and D, B, C are filed anew as 1, 2, 3.
        placeChildrenFrom(static_cast<std::size_t>(index));
    }
}

int Code::eraseChild(const Code* child) {
    const int index = getIndexOfChild(child);
    if (index >= 0) {
        children_.erase(children_.begin() + index);
        // The child may have lost its last owner in the line above; from here on the pointer is
        // only a map key and is not dereferenced. Dropping the entry also lets a second listing be
        // filed: A, B, A without its first A becomes B, A, with A now at 1.
        childPlaces_.erase(child);
        placeChildrenFrom(static_cast<std::size_t>(index));
    }
    return index;
}

void Code::placeChildrenFrom(std::size_t from) {
    // A child listed before `from` keeps its place; the others are placed anew, each at its
    // first index (a child may be listed twice).
    for (std::size_t i = from; i < children_.size(); ++i) {
        const auto at = childPlaces_.find(children_[i].get());
        if (at != childPlaces_.end() && at->second >= from)
            childPlaces_.erase(at);
    }
    // Ascending order makes the lowest index win, because try_emplace ignores later listings of
    // the same child.
    for (std::size_t i = from; i < children_.size(); ++i)
        childPlaces_.try_emplace(children_[i].get(), i);
}

std::shared_ptr<Code> Code::getChild(int position) const {
    if (position < 0 || position >= static_cast<int>(children_.size()))
        return CodeRegistry::getNullCode();
    return children_[position];
}

// Compares addresses only and never looks into the code, so a null pointer just gives −1.
int Code::getIndexOfChild(const Code* child) const {
    const auto at = childPlaces_.find(child);
    return at == childPlaces_.end() ? -1 : static_cast<int>(at->second);
}

// An expired pointer counts as a code without children, and an empty list gives false.
bool Code::hasChildren(const std::vector<std::weak_ptr<Code>>& codes) {
    return std::any_of(codes.begin(), codes.end(), [](const auto& w) {
        auto c = w.lock();
        return c && c->hasChildren();
    });
}

int Code::getDepth() const {
    int depth = 0;
    for (auto p = parent_.lock(); p && !p->isNullCode(); p = p->parent_.lock())
        ++depth;
    return depth;
}

int Code::getHeight() const {
    // Depth first with a stack of its own: no depth of the tree drives recursion.
    int height = 0;
    std::vector<std::pair<const Code*, int>> pending{{this, 0}};
    while (!pending.empty()) {
        // Taken by value, since pop_back destroys the stack entry. The level travels with the
        // code, so the order of visits does not matter: a child with a child of its own yields
        // levels 0, 1, 2 and the height 2.
        const auto [code, level] = pending.back();
        pending.pop_back();
        height = std::max(height, level);
        for (const auto& child : code->children_)
            pending.emplace_back(child.get(), level + 1);
    }
    return height;
}

// The walk starts at the parent, so a code is not its own descendant. It ends before comparing
// with the null code, for which the answer is therefore false.
bool Code::isDescendantOf(const Code* code) const {
    if (!code)
        return false;
    for (auto p = parent_.lock(); p && !p->isNullCode(); p = p->parent_.lock())
        if (p.get() == code)
            return true;
    return false;
}

std::vector<std::shared_ptr<Code>> Code::getDescendants() const {
    // Depth first with a stack of its own (children pushed last first, so that they come out
    // in order): no depth of the tree drives recursion.
    std::vector<std::shared_ptr<Code>> result;
    std::vector<const std::shared_ptr<Code>*> pending;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        pending.push_back(&*it);
    while (!pending.empty()) {
        // This refers to the entry in the parent's children_, not to the stack, and so outlives
        // pop_back. For the same reason no child list may change during the walk.
        const std::shared_ptr<Code>& code = *pending.back();
        pending.pop_back();
        result.push_back(code);
        for (auto it = code->children_.rbegin(); it != code->children_.rend(); ++it)
            pending.push_back(&*it);
    }
    return result;
}

// A node counts as the root when nothing, or the null code, is above it. For root, A, B and this
// code below one another the result is B, A; for a top-level code and for the root it is empty.
std::vector<std::shared_ptr<Code>> Code::ancestorsBelowRoot() const {
    std::vector<std::shared_ptr<Code>> result;
    for (auto p = parent_.lock(); p && !p->isNullCode(); p = p->parent_.lock()) {
        auto up = p->parent_.lock();
        if (!up || up->isNullCode())
            break; // p is the root
        result.push_back(p);
    }
    return result;
}

kastr Code::getPath() const {
    kastr path;
    const auto ancestors = ancestorsBelowRoot();
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        path += (*it)->name_;
        path += CODE_PATH_SEP;
    }
    return path + name_;
}

kastr Code::getSnippedPath(int max) const {
    kastr path = getPath();
    if (max < 0 || static_cast<int>(path.size()) <= max)
        return path;
    if (max == 0)
        return kastr();
    // One place is kept for the omission mark: with max 5 a longer path keeps 4 characters. The
    // zero case has to be gone by now, as max - 1 would turn into a huge size.
    path.resize(max - 1);
    path += OMISSION_CHAR;
    return path;
}

std::vector<int> Code::getCoordinate() const {
    std::vector<int> coordinate;
    const Code* c = this;
    for (auto p = parent_.lock(); p && !p->isNullCode(); p = p->parent_.lock()) {
        // c trails p by one step, so each parent is asked for the child the walk came from. The
        // second child of the third top-level code collects 2, then 3, and the reversal makes it
        // 3, 2.
        coordinate.push_back(p->getIndexOfChild(c) + 1);
        c = p.get();
    }
    std::reverse(coordinate.begin(), coordinate.end());
    return coordinate;
}

std::vector<int> Code::getReverseIdPath() const {
    std::vector<int> ids{getId()};
    for (const auto& a : ancestorsBelowRoot())
        ids.push_back(a->getId());
    return ids;
}

// Built from the id alone, so a new name, colour or place in the tree leaves the hash unchanged.
int Code::hashCode() const {
    HashCode h;
    h.add(getId());
    return h.getHashCode();
}

std::string Code::toString() const {
    return "Code " + std::to_string(getId());
}

NullCode::NullCode() : Code(kastr(), nullptr, 0, DataItemType::NullCode) {}

AllMemoCode::AllMemoCode(const kastr& name, const std::shared_ptr<Project>& project)
    : Code(name, project, typeBits(DataItemType::Code, DataItemType::Memoable),
           DataItemType::AllMemoCode) {}

kastr AllMemoCode::getName() const {
    // The qualified call reads the stored name; an unqualified one would call this override again
    // without end.
    const kastr stored = Code::getName();
    return stored.empty() ? Converter::wxstr2kastr(uiText("ALL_MEMOS")) : stored;
}

AllAIMemoCode::AllAIMemoCode(const kastr& name, const std::shared_ptr<Project>& project)
    : Code(name, project, typeBits(DataItemType::Code, DataItemType::Memoable),
           DataItemType::AllAIMemoCode) {}

bool isNullCode(const Code* code) {
    return !code || code->isNullCode();
}
