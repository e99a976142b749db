#pragma once

#include "utils/Range.h"
#include "utils/kastr.h"

#include <memory>

class Text;

/// The one request through which an editor starts an AI dialog on a passage. The AI dialog
/// manager's side installs its implementation while a manager exists and removes it when the
/// manager goes; without it no dialog is made. Editors ask this request instead of the manager
/// itself, so that they need not link the side panels, and tests install a recording fake. GUI
/// thread only.
class AIDialogRequests {
public:
    virtual ~AIDialogRequests() = default;

    /// A new AI dialog named `title` over the text's range, made without a question, selected
    /// and opened in the AI dialog view. False when none was made.
    virtual bool newDialogOnPassage(const kastr& title, const std::shared_ptr<Text>& text,
                                    const Range& range) = 0;

    /// The installed implementation, or the default that makes nothing.
    static AIDialogRequests& get();
    /// Installs an implementation (null restores the default); returns the previous one. The
    /// caller keeps ownership and uninstalls before it dies.
    static AIDialogRequests* install(AIDialogRequests* impl);
    static bool isInstalled();
};
