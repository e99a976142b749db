/*
 * Turns a passage into a three-part key (item, section, position) for the comparators, and builds
 * an item list to rank by. The constructor freezes such a list into a map from address to index; a
 * passage's document is then traced to the item it belongs to, through the memo's owner where
 * needed, and looked up there. An item missing from the list gets index -1, so its passages sort
 * ahead of those of listed items.
 */
#include "data/PassageOrder.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/Passage.h"
#include "data/Project.h"
#include "data/Text.h"

#include <functional>
#include <set>

PassageOrder::PassageOrder(const std::vector<std::shared_ptr<DataItem>>& order) {
    auto state = std::make_shared<State>();
    // The list is kept next to the map because it owns the items: while it lives, no address used
    // as a key can be reused by another object.
    state->order = order;
    state->index.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        state->index.emplace(order[i].get(), static_cast<int>(i)); // keeps the first index
    state_ = std::move(state);
}

int PassageOrder::getIndex(const std::shared_ptr<DataItem>& item) const {
    return getIndex(item.get());
}

int PassageOrder::getIndex(const DataItem* item) const {
    if (!item)
        return -1;
    auto it = state_->index.find(item);
    return it == state_->index.end() ? -1 : it->second;
}

PassageIndex PassageOrder::getPassageIndex(const std::shared_ptr<Passage>& passage) const {
    PassageIndex key;
    if (!passage)
        return key;
    const Document* d = passage->getDocument().get();
    if (auto text = dynamic_cast<const Text*>(d)) {
        key.itemIndex = getIndex(text);
        key.section = 1;
    } else if (auto memo = dynamic_cast<const Memo*>(d)) {
        auto owner = memo->getOwner().lock();
        const auto comment = std::dynamic_pointer_cast<Comment>(owner);
        if (comment) {
            const Document* commented = comment->getDocument().get();
            if (commented && !dynamic_cast<const Memo*>(commented)) {
                key.itemIndex = getIndex(commented);
                key.section = 2;
            }
        } else if (owner && (std::dynamic_pointer_cast<Text>(owner) ||
                             std::dynamic_pointer_cast<Code>(owner) ||
                             std::dynamic_pointer_cast<Group>(owner) ||
                             std::dynamic_pointer_cast<AIDialog>(owner))) {
            // The map is keyed by DataItem addresses, which may differ from the owner pointer's,
            // hence the cast before the lookup.
            key.itemIndex = getIndex(dynamic_cast<const DataItem*>(owner.get()));
        }
        if (owner && !comment) {
            // Memo 0 gives section 0 and memo 2 gives -2, so a later memo sorts first and the
            // item's own text, section 1, follows them all.
            const int memoIndex = owner->indexOfMemo(memo);
            if (memoIndex >= 0)
                key.section -= memoIndex;
        }
    } else {
        key.itemIndex = getIndex(d);
    }
    key.position = passage->getStart();
    return key;
}

// The item and section come from the whole passage; only the position is replaced. A piece
// starting at 30 of a passage starting at 10 sorts at 30.
PassageIndex SubPassageOrder::getPassageIndex(const SubPassage& subPassage) const {
    PassageIndex key = PassageOrder::getPassageIndex(subPassage.second);
    key.position = subPassage.first.getStart();
    return key;
}

std::vector<std::shared_ptr<DataItem>>
PassageOrder::createDisplayOrder(const std::vector<std::shared_ptr<Memoable>>& memoables,
                                 const std::vector<std::shared_ptr<Code>>& codes,
                                 const std::shared_ptr<Project>& project) {
    std::vector<std::shared_ptr<DataItem>> result;
    std::set<std::shared_ptr<DataItem>, std::owner_less<std::shared_ptr<DataItem>>> added;
    // Every item passes through here, which drops nulls and repeats; the code below can therefore
    // offer an item more than once, and the earliest offer fixes its place.
    auto add = [&](const std::shared_ptr<DataItem>& item) {
        if (item && added.insert(item).second)
            result.push_back(item);
    };
    auto isAdded = [&](const std::shared_ptr<DataItem>& item) { return added.count(item) > 0; };

    // A std::function rather than a plain lambda, since it calls itself for group members.
    // Memoables that are no dialog, group or text add nothing here.
    std::function<void(const std::shared_ptr<Memoable>&)> visit =
        [&](const std::shared_ptr<Memoable>& m) {
            auto item = std::dynamic_pointer_cast<DataItem>(m);
            if (!item || isAdded(item))
                return;
            if (auto dialog = std::dynamic_pointer_cast<AIDialog>(m)) {
                add(dialog->getOriginal());
                add(dialog->getDialogText());
                add(dialog);
            } else if (auto group = std::dynamic_pointer_cast<Group>(m)) {
                for (const auto& member : group->getMember())
                    if (auto memberItem = std::dynamic_pointer_cast<Memoable>(member.lock()))
                        visit(memberItem);
                add(group);
            } else if (std::dynamic_pointer_cast<Text>(m)) {
                add(item);
            }
        };

    for (const auto& m : memoables)
        visit(m);
    if (project) {
        for (const auto& text : DocumentRegistry::getAllTexts(project))
            visit(text);
        for (const auto& dialog : AIDialogRegistry::registeredItems(project))
            visit(dialog);
        for (const auto& group : GroupRegistry::getAllGroups(project))
            add(group);
    }
    const auto memoCode = project ? project->getMemoCode() : nullptr;
    const auto aiMemoCode = project ? project->getAIMemoCode() : nullptr;
    // Holds the two memo codes back, even when the caller listed them, so that they can go behind
    // all other codes below. Without a project both are null and no code is held back.
    auto addCode = [&](const std::shared_ptr<Code>& code) {
        if (code && code != memoCode && code != aiMemoCode)
            add(code);
    };
    for (const auto& code : codes)
        addCode(code);
    if (project) {
        for (const auto& code : project->getCodes())
            addCode(code);
        add(aiMemoCode);
        add(memoCode);
        for (const auto& info : MetaInfoRegistry::registeredItems(project))
            if (auto ai = std::dynamic_pointer_cast<AIMetaInfo>(info))
                add(ai->getPromptText());
    }
    return result;
}
