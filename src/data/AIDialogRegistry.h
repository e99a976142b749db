#pragma once

#include "data/AIDialog.h"
#include "data/RegistryBase.h"

/// The data of an AI dialog action.
struct AIDialogActionData : BaseActionData<AIDialog> {};

/// The AI dialogs of every project in order.
class AIDialogRegistry : public RegistryBase<AIDialog, AIDialogAction, AIDialogActionData> {
public:
    /// A new dialog with exactly the given name, its documents linked to it, inserted like
    /// `insert`.
    static std::shared_ptr<AIDialog> create(const kastr& name,
                                            const std::shared_ptr<Project>& project, int index = -1,
                                            bool notify = true);
    /// A new dialog about the text's range (the original copies it).
    static std::shared_ptr<AIDialog> create(const kastr& name, const Document& text,
                                            const Range& range,
                                            const std::shared_ptr<Project>& project, int index = -1,
                                            bool notify = true);
    /// The name itself when no dialog of the project has it, else name + "_" + the first free n.
    static kastr testTitle(const kastr& name, const std::shared_ptr<Project>& project);
};
