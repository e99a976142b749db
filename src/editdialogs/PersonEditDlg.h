#pragma once

#include "editdialogs/NameEditDlg.h"
#include "utils/SignalHub.h"

#include <memory>

class Person;
struct PersonActionData;

/// The rename dialog of one speaker (window id 292): a name field and OK, no comment. A rename of
/// the shown person elsewhere reaches the field only with the next `setPerson`; the removal of
/// the shown person (an undo of its creation) cancels the dialog, so OK never renames a person
/// that is no longer in its text. GUI thread only.
class PersonEditDlg : public NameEditDlg {
public:
    static constexpr int DIALOG_ID = 292;
    static constexpr int NAME_FIELD_ID = 293;

    /// Built hidden.
    explicit PersonEditDlg(wxTopLevelWindow* parent);
    ~PersonEditDlg() override;

    /// Shows the person's name and gives the name field the focus.
    void setPerson(const std::shared_ptr<Person>& person);
    const std::shared_ptr<Person>& getPerson() const { return person; }
    void clear() override;

protected:
    bool hasEntity() const override;
    kastr getEntityName() const override;
    void renameEntity(const kastr& name) const override;

private:
    SlotResult onPersonRemoved(PersonActionData data);

    std::shared_ptr<Person> person;
    /// While the dialog's own rename runs: a merge into a same-named person removes the shown
    /// one, which then is no deletion from elsewhere.
    mutable bool renaming = false;
    ScopedConnections connections;
};
