/*
 * Combines the working mode with the document's own permissions to decide whether persons can be
 * assigned.
 */
#include "data/UserDocumentActions.h"

#include "data/Document.h"
#include "prefs/GlobalSwitch.h"

bool UserDocumentActions::canAssignPerson(const std::shared_ptr<Document>& document) {
    return document && GlobalSwitch::getInstance()->getMode() == TRANSCRIPTION &&
           document->allowsUserPersonEditing() && document->allowsUserTextEditing();
}
