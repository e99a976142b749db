#pragma once

#include "data/DocumentRegistryObserver.h"
#include "utils/ObserverRegistration.h"
#include "utils/Range.h"

#include <functional>
#include <memory>

class Command;
class CommandChain;
class Document;

/// The stretch of a document that one streamed answer takes: where its response begins, where
/// the answer's text begins (behind a label written first, if any) and where it ends. It
/// follows every content change of the document as passages do, and tells the answer's own
/// writes from other edits:
///  - text the answer writes at its end (while an `OwnWrite` lives) extends it;
///  - text another edit puts at its start goes before it, text put at its end stays behind it;
///  - a removal narrows it; a removal of all of it by another edit marks it as deleted.
/// GUI thread; it hears the document registry's notices as long as it lives.
class AnswerRange : public DocumentRegistryObserver {
public:
    /// An empty answer at the position. Its writes run outside the undo history: the user's
    /// undo and redo never take back or bring again any part of the answer; the user's recorded
    /// steps follow its writes instead (`CommandStack::followOutsideChange`).
    AnswerRange(const std::shared_ptr<Document>& document, int position);
    ~AnswerRange() override;
    AnswerRange(const AnswerRange&) = delete;
    AnswerRange& operator=(const AnswerRange&) = delete;

    /// Marks the document changes made while it lives as the answer's own writes.
    class OwnWrite {
    public:
        explicit OwnWrite(AnswerRange& range) : range_(range) { ++range_.ownWrites_; }
        ~OwnWrite() { --range_.ownWrites_; }
        OwnWrite(const OwnWrite&) = delete;
        OwnWrite& operator=(const OwnWrite&) = delete;

    private:
        AnswerRange& range_;
    };

    std::shared_ptr<Document> getDocument() const { return document_.lock(); }
    int getStart() const { return start_; }
    int getContentStart() const { return contentStart_; }
    int getEnd() const { return end_; }
    /// From the response's start to its end, label included.
    Range getRange() const { return Range(start_, end_ - start_); }
    /// The answer's text without its label.
    Range getContentRange() const { return Range(contentStart_, end_ - contentStart_); }
    /// The answer's text begins at the current end (what was written so far is its label).
    void markContentStart() { contentStart_ = end_; }
    /// Another edit removed everything the answer had written.
    bool isDeleted() const { return deleted_; }

    /// Runs one of the answer's writes (see the constructor).
    void run(std::unique_ptr<Command> command);
    /// Runs the chain that `fill` builds as one of the answer's writes.
    void runChain(const std::function<void(CommandChain&)>& fill);

    void afterUpdateDocument(const DocumentChangeEvent& event) override;

private:
    void inserted(int position, int length);
    void removed(int position, int length);

    std::weak_ptr<Document> document_;
    const Document* documentAddress_;
    int start_;
    int contentStart_;
    int end_;
    int ownWrites_ = 0;
    bool deleted_ = false;
    ObserverRegistration registration_;
};
