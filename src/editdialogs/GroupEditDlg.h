#pragma once

#include "data/GroupRegistryObserver.h"
#include "editdialogs/NameEditDlg.h"
#include "utils/Component.h"
#include "utils/ObserverRegistration.h"

#include <memory>

class Group;

/// The shown group, the group edit dialog's only data.
struct GroupEditDlgData {
    std::shared_ptr<Group> group;
};
struct GroupEditDlgState {};

/// The edit dialog of one group of texts or codes (window id 215): its name, renamed on OK after
/// the dialog is hidden, and its comment, edited in place. A rename of the shown group elsewhere
/// shows at once; the deletion of the shown group cancels the dialog, another group's deletion
/// leaves it alone. Built by `create` in the component steps. GUI thread only.
class GroupEditDlg : public NameEditDlg,
                     public GroupRegistryObserver,
                     public DataTransceiver<GroupEditDlgData, GroupEditDlgState> {
public:
    static constexpr int DIALOG_ID = 215;
    static constexpr int NAME_FIELD_ID = 216;

    /// Built and hidden.
    static GroupEditDlg* create(wxTopLevelWindow* parent);
    ~GroupEditDlg() override;

    void setGroup(const std::shared_ptr<Group>& group);
    std::shared_ptr<Group> getGroup() const { return data.group; }
    void setData(GroupEditDlgData newData) override;
    void clear() override;

    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override { updatePPI(); }

    void afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) override;
    void beforeDeleteGroup(Group* group) override;

protected:
    bool hasEntity() const override { return data.group != nullptr; }
    kastr getEntityName() const override;
    void renameEntity(const kastr& name) const override;

    void markInitialized() { initialized = true; }

private:
    friend class NameEditDlg;

    explicit GroupEditDlg(wxTopLevelWindow* parent);

    ObserverRegistration groupRegistration;
};
