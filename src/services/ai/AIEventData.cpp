/*
 * Builds event data that owns a heap copy of the caller's error, so the event can outlive the
 * error it was made from. The overload chosen at the call fixes the class of the copy, which stays
 * recognisable behind the base class pointer.
 */
#include "services/ai/AIEventData.h"

#include "data/Document.h"
#include "services/KaError.h"

AIEventData::AIEventData(const std::shared_ptr<Document>& doc, const KaRestError& restError)
    : document(doc), error(std::make_shared<KaRestError>(restError)) {}

AIStreamingClientEventData::AIStreamingClientEventData(const std::shared_ptr<Document>& doc,
                                                       const KaRestError& restError) {
    // Assigned in the body because a constructor's initialiser list cannot name members inherited
    // from `AIEventData`.
    document = doc;
    error = std::make_shared<KaRestError>(restError);
}

AIStreamingClientEventData::AIStreamingClientEventData(const std::shared_ptr<Document>& doc,
                                                       const WebSocketError& socketError) {
    document = doc;
    error = std::make_shared<WebSocketError>(socketError);
}

AIStreamingClientEventData::AIStreamingClientEventData(const std::shared_ptr<Document>& doc,
                                                       const KaError& plainError) {
    document = doc;
    error = std::make_shared<KaError>(plainError);
}

std::shared_ptr<Project> AIStreamingClientEventData::getProject() const {
    return document ? document->getProject() : nullptr;
}

std::shared_ptr<Project> AIEventData::getProject() const {
    return document ? document->getProject() : nullptr;
}
