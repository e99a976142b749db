/*
 * Keeps two sets of document ids, one for queries and one for dialog texts, from which
 * `hasActiveRequests` answers whether AI work is going on. Start events of the two clients add an
 * id; end events remove it after the client has been asked whether something still runs for the
 * document. Deletions of documents and dialogs remove ids without that question. The set accesses
 * take the one mutex, and the clients are asked before it is locked.
 */
#include "services/ai/AIRequestController.h"

#include "data/AIDialog.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/Subscription.h"
#include "data/Text.h"
#include "services/ai/AIClients.h"
#include "services/ai/AIDialogClient.h"
#include "services/ai/AIEventData.h"
#include "services/ai/AIQueryClient.h"

AIRequestController& AIRequestController::getInstance() {
    return AIClients::requests();
}

// Looks without creating, unlike `getInstance`, so a caller can ask during the shutdown without
// bringing the controller into being.
bool AIRequestController::exists() {
    return AIClients::requestsIfMade() != nullptr;
}

AIRequestController::AIRequestController(AIQueryClient& queries, AIDialogClient& dialogs)
    : queries(queries), dialogs(dialogs) {
    connectComponents();
}

AIRequestController::~AIRequestController() {
    // The slots are cut off first, while the sets and the mutex they use still exist; the registry
    // registration follows when the members are destroyed.
    connections.clear();
}

// Called once, from the constructor. Nothing is cleared beforehand, so another call would connect
// the slots a second time.
void AIRequestController::connectComponents() {
    registration = DocumentRegistry::enregisterObserver(this, true);
    using Query = KaAIQueryClientEvent;
    auto& queryHub = queries.getEventHub();
    connections +=
        queryHub.connect(Query::REQUEST_STARTED, &AIRequestController::onQueryStarted, this);
    // Success, cancel and failure share one slot, because for the set it matters that a request
    // ended and not how. An ending left out here would leave its document marked as active.
    for (const Query ended :
         {Query::REQUEST_FINISHED, Query::REQUEST_CANCELLED, Query::ERROR_RESPONSE})
        connections += queryHub.connect(ended, &AIRequestController::onQueryEnded, this);
    using Dialog = KaAIDlgClientEvent;
    auto& dialogHub = dialogs.getEventHub();
    connections += dialogHub.connect(Dialog::SEQUENCE_STARTED,
                                     &AIRequestController::onDialogSequenceStarted, this);
    for (const Dialog ended :
         {Dialog::REQUEST_FINISHED, Dialog::SEQUENCE_CANCELLED, Dialog::REQUEST_ABORTED})
        connections += dialogHub.connect(ended, &AIRequestController::onDialogSequenceEnded, this);
    connections += AIDialogRegistry::actions().connect(
        AIDialogAction::BEFORE_DELETE, &AIRequestController::onBeforeAIDialogDeleted, this,
        Subscription(true));
}

bool AIRequestController::hasActiveRequests() const {
    std::lock_guard lock(mutex);
    return !activeQueryDocuments.empty() || !activeDialogDocuments.empty();
}

void AIRequestController::markQueryActive(const AIEventData& data) {
    if (!data.document)
        return;
    std::lock_guard lock(mutex);
    // The id is stored, not the pointer, so the set does not keep the document alive. Inserting an
    // id that is already there changes nothing, and one removal is enough afterwards.
    activeQueryDocuments.insert(data.document->getId());
}

void AIRequestController::markQueryInactive(const AIEventData& data) {
    // An end that leaves a query of the document running (a refused second one) ends nothing.
    if (!data.document || queries.pendingQuery(data.document) != nullptr)
        return;
    std::lock_guard lock(mutex);
    activeQueryDocuments.erase(data.document->getId());
}

void AIRequestController::markDialogActive(const AIEventData& data) {
    if (!data.document)
        return;
    std::lock_guard lock(mutex);
    activeDialogDocuments.insert(data.document->getId());
}

void AIRequestController::markDialogInactive(const AIEventData& data) {
    // The dialog counterpart of the pending check: if the text has id 7 and the client still
    // reports it busy, 7 stays in the set until a later end event finds it idle.
    if (!data.document || dialogs.isDialogTextBusy(data.document))
        return;
    std::lock_guard lock(mutex);
    activeDialogDocuments.erase(data.document->getId());
}

// Clears the id from both sets whatever the clients say, since no end event may come for a
// document that is gone. Erasing an id that is not there does nothing, and the raw pointer is not
// kept beyond the call.
void AIRequestController::beforeDeleteDocument(Document* document) {
    if (!document)
        return;
    std::lock_guard lock(mutex);
    activeQueryDocuments.erase(document->getId());
    activeDialogDocuments.erase(document->getId());
}

SlotResult AIRequestController::onQueryStarted(AIEventData data) {
    markQueryActive(data);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIRequestController::onQueryEnded(AIEventData data) {
    markQueryInactive(data);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIRequestController::onDialogSequenceStarted(AIEventData data) {
    markDialogActive(data);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIRequestController::onDialogSequenceEnded(AIEventData data) {
    markDialogInactive(data);
    return SlotResult::NEXT_SLOT;
}

SlotResult AIRequestController::onBeforeAIDialogDeleted(AIDialogActionData data) {
    const std::shared_ptr<AIDialog>& dialog = data.item;
    // A dialog without a text has no id to remove, and dialogs of a project other than the active
    // one are left alone. The text's id is read here because the event comes before the deletion,
    // while the dialog still holds it.
    if (!dialog || !dialog->getDialogText() || dialog->getProject() != Project::getActiveProject())
        return SlotResult::NEXT_SLOT;
    std::lock_guard lock(mutex);
    activeDialogDocuments.erase(dialog->getDialogText()->getId());
    return SlotResult::NEXT_SLOT;
}
