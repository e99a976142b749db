#pragma once

#include "data/AIDialogRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <mutex>
#include <unordered_set>

class AIDialogClient;
class AIQueryClient;
struct AIEventData;

/// Which documents an AI query is streaming into and which AI dialog texts have a request
/// sequence running, so that the main window can ask before it closes. It hears the two AI
/// clients; an end event forgets a document only once its client has nothing running for it
/// any more (a refused second query of a document ends nothing while its first still streams).
/// A document leaves when it or its AI dialog (of the active project) is about to be deleted.
/// The clients raise their events on the GUI thread; the sets are read under the mutex.
class AIRequestController : public DocumentRegistryObserver {
public:
    /// The process-wide controller over the process-wide clients, made on first use and ended by
    /// the shutdown before them (`AIClients`).
    static AIRequestController& getInstance();
    /// Whether the process-wide controller is there (made and not ended).
    static bool exists();

    /// A controller over the given clients, which must outlive it.
    AIRequestController(AIQueryClient& queries, AIDialogClient& dialogs);
    ~AIRequestController() override;
    AIRequestController(const AIRequestController&) = delete;
    AIRequestController& operator=(const AIRequestController&) = delete;

    bool hasActiveRequests() const;

    void markQueryActive(const AIEventData& data);
    void markQueryInactive(const AIEventData& data);
    void markDialogActive(const AIEventData& data);
    void markDialogInactive(const AIEventData& data);

    void beforeDeleteDocument(Document* document) override;

private:
    void connectComponents();
    SlotResult onQueryStarted(AIEventData data);
    SlotResult onQueryEnded(AIEventData data);
    SlotResult onDialogSequenceStarted(AIEventData data);
    SlotResult onDialogSequenceEnded(AIEventData data);
    SlotResult onBeforeAIDialogDeleted(AIDialogActionData data);

    AIQueryClient& queries;
    AIDialogClient& dialogs;
    mutable std::mutex mutex;
    std::unordered_set<int> activeQueryDocuments;
    std::unordered_set<int> activeDialogDocuments;
    ObserverRegistration registration;
    ScopedConnections connections;
};
