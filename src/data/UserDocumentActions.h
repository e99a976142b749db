#pragma once

#include <memory>

class Document;

/// Questions about what the user may do with a document, asked alike by the editor, its
/// controllers, the selection options and the person rows and lists.
class UserDocumentActions {
public:
    /// Whether the user may assign persons (speakers) to paragraphs of the document: only in the
    /// transcription working mode, and only for a document that lets the user edit both its
    /// persons and its text. False for a null document (without asking the working mode).
    /// GUI thread only (it reads the working mode).
    static bool canAssignPerson(const std::shared_ptr<Document>& document);
};
