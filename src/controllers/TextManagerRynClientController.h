#pragma once

#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

class TextManager;

/// After the service client took a finished transcription job over into the project
/// (JOB_PICKED_UP), selects the most recent text, the one just made from the job, in the text
/// manager; nothing without a text or without a text manager.
///
/// The text manager is a weak reference and the client's connection is owned, so either side
/// may go first. Created by the main window. GUI thread only.
class TextManagerRynClientController {
public:
    /// Follows the given client; the process-wide one by default.
    explicit TextManagerRynClientController(RynClient& client = *RynClient::getInstance());
    TextManagerRynClientController(const TextManagerRynClientController&) = delete;
    TextManagerRynClientController& operator=(const TextManagerRynClientController&) = delete;

    void setTextManager(TextManager* manager);

    SlotResult onJobPickedUp(RynEventSlotData data);

private:
    wxWeakRef<TextManager> textManager;
    ScopedConnections connections;
};
