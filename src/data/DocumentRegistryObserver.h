#pragma once

class Document;
class DocumentChangeEvent;

/// Observer of documents being listed, changed, moved and removed; hooks empty by default.
class DocumentRegistryObserver {
public:
    virtual ~DocumentRegistryObserver() = default;

    virtual void afterCreateDocument(Document*) {}
    virtual void afterUpdateDocument(const DocumentChangeEvent&) {}
    virtual void beforeDeleteDocument(Document*) {}
    /// The former address only; not to be used as an object.
    virtual void afterDeleteDocument(const void*) {}
    virtual void afterMoveDocument(Document*) {}
};
