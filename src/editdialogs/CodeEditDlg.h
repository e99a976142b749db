#pragma once

#include "data/CodeRegistryObserver.h"
#include "editdialogs/NameEditDlg.h"
#include "utils/ObserverRegistration.h"

#include <wx/colour.h>

#include <memory>

class Code;

/// The edit dialog of one code (window id 138): its name (renamed on OK), its colour (changed at
/// once through the colour picker the swatch opens) and its comment (its memos, edited in place).
/// A rename or recolouring of the shown code elsewhere, an undo among them, shows at once; the
/// deletion of the shown code or of one of its ancestors cancels the dialog, any other deletion
/// leaves it and the typed name alone. GUI thread only.
class CodeEditDlg : public NameEditDlg, public CodeRegistryObserver {
public:
    static constexpr int DIALOG_ID = 138;
    static constexpr int SWATCH_ID = 135;
    static constexpr int NAME_FIELD_ID = 139;

    /// Built hidden, the swatch showing the colour.
    CodeEditDlg(const wxColour& colour, wxTopLevelWindow* parent);
    ~CodeEditDlg() override;

    /// Shows the code: name, memos and colour; nothing of a previous code stays.
    void setCode(const std::shared_ptr<Code>& code);
    const std::shared_ptr<Code>& getCode() const { return code; }
    void clear() override;

    KaButton* getSwatch() const { return swatch; }
    /// The swatch's colour.
    wxColour getSelectedClr() const;

    /// The colour picker at the pointer with the code's colour; another colour than the code's
    /// (not the null colour) becomes the code's own colour by one command, its subcodes keep
    /// theirs. Nothing when the picker is cancelled or the code went meanwhile.
    void selectClr();

    void afterUpdateCode(Code* changed, Code::Property property) override;
    void beforeDeleteCode(Code* deleted) override;

protected:
    bool hasEntity() const override { return code != nullptr; }
    kastr getEntityName() const override;
    void renameEntity(const kastr& name) const override;
    bool onOtherButton(int id) override;

private:
    void createComponents();
    void createTabOrder();
    void setSelectedClr(const wxColour& colour);

    KaButton* swatch = nullptr;
    std::shared_ptr<Code> code;
    ObserverRegistration codeRegistration;
};
