#pragma once

#include "pinboard/Pin.h"
#include "utils/SignalHub.h"

#include <memory>

class AIDialog;
struct AIDialogActionData;

/// The pin of an AI dialog's comments: the dialog's entity row in the header, its memos and AI
/// impulses in the editor, read once when the pin is built. Asks to be removed when the dialog
/// is deleted in the active project. A renamed dialog keeps its old name in the header until
/// the header is painted again for another reason. GUI thread only.
class AIDialogCommentPin : public Pin {
public:
    static AIDialogCommentPin* create(wxWindow* parent, const std::shared_ptr<AIDialog>& dialog);
    ~AIDialogCommentPin() override;

    void createComponents(PaintedSizer* entity) override;
    void buildContent() override;

    /// Closes the pin when the deleted dialog is its own and lies in the active project.
    SlotResult beforeDeleteAIDialog(AIDialogActionData data);

private:
    AIDialogCommentPin(wxWindow* parent, const std::shared_ptr<AIDialog>& dialog);

    std::shared_ptr<AIDialog> aiDialog;
    ScopedConnections hubConnections;
};
