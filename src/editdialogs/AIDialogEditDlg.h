#pragma once

#include "editdialogs/NameEditDlg.h"
#include "utils/Component.h"
#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <memory>

class AIDialog;
struct AIDialogActionData;

// The AI dialog edit dialog's action: JUMP_TO_AI_DIALOG after an OK with the jump flag set.
KA_SIGNAL_HUB(AIDialogEditDlgAction);

/// The shown AI dialog, the dialog's data.
struct AIDialogEditDlgData {
    std::shared_ptr<AIDialog> dialog;
};
/// Whether OK asks to jump to the AI dialog; `clear` keeps it.
struct AIDialogEditDlgState {
    bool jumpToDialog = false;
};

/// The edit dialog of one AI dialog (window id 108): its name, renamed on OK after the dialog is
/// hidden, and its comment, edited in place. The removal of the shown AI dialog cancels it, so OK
/// never renames a removed AI dialog; other changes elsewhere do not reach it while it is open.
/// With the jump flag set OK raises JUMP_TO_AI_DIALOG after the rename. Built by `create` in
/// the component steps. GUI thread only.
class AIDialogEditDlg : public NameEditDlg,
                        public DataTransceiver<AIDialogEditDlgData, AIDialogEditDlgState>,
                        public AIDialogEditDlgActionObserveable {
public:
    static constexpr int DIALOG_ID = 108;
    static constexpr int NAME_FIELD_ID = 109;

    /// Built and hidden.
    static AIDialogEditDlg* create(wxTopLevelWindow* parent);
    ~AIDialogEditDlg() override;

    void setDialog(const std::shared_ptr<AIDialog>& dialog);
    std::shared_ptr<AIDialog> getDialog() const { return data.dialog; }
    void setData(AIDialogEditDlgData newData) override;
    void setJumpToDialog(bool value) { state.jumpToDialog = value; }
    bool isJumpToDialog() const { return state.jumpToDialog; }
    void clear() override;

    void initControllers() override {}
    void createComponents() override;
    void connectComponents() override;
    void initComponents() override { updatePPI(); }

protected:
    bool hasEntity() const override { return data.dialog != nullptr; }
    kastr getEntityName() const override;
    void renameEntity(const kastr& name) const override;
    void beforeOk() override;

    void markInitialized() { initialized = true; }

private:
    friend class NameEditDlg;

    explicit AIDialogEditDlg(wxTopLevelWindow* parent);
    SlotResult onDialogRemoved(AIDialogActionData removed);

    ScopedConnections connections;
};
