#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

class AIDialog;
class Code;
class Group;
class Text;

/// Whether two lists hold the same items the same number of times, in any order; an expired
/// entry matches an expired one. This is how selections and filter lists are compared.
template <class T>
bool sameMultiset(const std::vector<std::weak_ptr<T>>& a, const std::vector<std::weak_ptr<T>>& b) {
    if (a.size() != b.size())
        return false;
    const auto identities = [](const std::vector<std::weak_ptr<T>>& list) {
        std::vector<const T*> result;
        result.reserve(list.size());
        for (const std::weak_ptr<T>& entry : list)
            result.push_back(entry.lock().get());
        std::sort(result.begin(), result.end());
        return result;
    };
    return identities(a) == identities(b);
}

/// The data records of the side-panel managers. Each ends with the manager's selection (weak
/// pointers in selection order); the filter-manager controllers read and write only that, and
/// send the members before it empty.
struct CodeManagerData {
    std::vector<std::weak_ptr<Code>> codes;
    std::set<std::weak_ptr<Code>, std::owner_less<std::weak_ptr<Code>>> codeSet;
    std::vector<std::weak_ptr<Code>> selection;
};

struct TextManagerData {
    std::vector<std::weak_ptr<Text>> texts;
    std::vector<std::weak_ptr<Text>> selection;
};

struct GroupManagerData {
    std::vector<std::weak_ptr<Group>> groups;
    std::vector<std::weak_ptr<Group>> selection;
};

struct AIDialogManagerData {
    std::vector<std::weak_ptr<AIDialog>> aiDialogs;
    std::vector<std::weak_ptr<AIDialog>> selection;
};

KA_SIGNAL_HUB(CodeManagerAction);
KA_SIGNAL_HUB(TextManagerAction);
KA_SIGNAL_HUB(GroupManagerAction);
KA_SIGNAL_HUB(AIDialogManagerAction);

/// What the filter-manager controllers need of a side-panel manager: its action hub, its data
/// receiver and its data transmitter. The managers of the GUI implement it (their component's
/// `setData` and `getData` override these). `setData` takes the record's selection when it
/// holds other items, or the same items another number of times (`sameMultiset`; the order
/// does not count), redraws and announces the selection action.
class CodeManagerInterface : public CodeManagerActionObserveable {
public:
    virtual void setData(CodeManagerData data) = 0;
    virtual CodeManagerData getData() const = 0;
};

class TextManagerInterface : public TextManagerActionObserveable {
public:
    virtual void setData(TextManagerData data) = 0;
    virtual TextManagerData getData() const = 0;
};

class GroupManagerInterface : public GroupManagerActionObserveable {
public:
    virtual void setData(GroupManagerData data) = 0;
    virtual GroupManagerData getData() const = 0;
};

class AIDialogManagerInterface : public AIDialogManagerActionObserveable {
public:
    virtual void setData(AIDialogManagerData data) = 0;
    virtual AIDialogManagerData getData() const = 0;
};
