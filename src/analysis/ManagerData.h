#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <memory>
#include <set>
#include <vector>

class AIDialog;
class Code;
class Group;
class Text;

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
/// differs from its own (other items or order), redraws and announces the selection action.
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
