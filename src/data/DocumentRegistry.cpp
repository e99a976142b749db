/*
 * Keeps an ordered document list per project and tells observers about changes to it. Creating a
 * text or memo is separate from listing it: the create functions only build the object, and insert
 * files it under its project. Lookups go from a document to its own project and then to that
 * project's list, so the two must agree. One process-wide state with a reader-writer lock backs
 * all functions; notices are sent after the lock is released, which lets observers call back into
 * the registry.
 */
#include "data/DocumentRegistry.h"

#include "data/Code.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistryObserver.h"
#include "data/Memo.h"
#include "data/ModelLog.h"
#include "data/ObserverList.h"
#include "data/Paragraph.h"
#include "data/Project.h"
#include "data/ProjectKeyedRegistries.h"
#include "data/Text.h"
#include "data/UniqueTitle.h"
#include "utils/Converter.h"

#include <algorithm>
#include <map>
#include <shared_mutex>
#include <unordered_set>

namespace {

/// A project's documents in their order, and the same documents as a set: inserting and asking
/// for a document that is not there stay constant time however many documents the project has.
struct ProjectDocuments {
    // Owns the documents; the raw pointers in members rely on that, so an entry must leave both
    // containers together.
    std::vector<std::shared_ptr<Document>> list;
    std::unordered_set<const Document*> members;
};

// The mutex covers the document lists and the two recent pointers. The observer list is used
// without it.
struct DocumentRegistryState {
    std::shared_mutex mutex;
    // Keyed by address, which does not keep the project alive; clear drops the entry.
    std::map<const Project*, ProjectDocuments> documents;
    // Weak, so being recent does not keep a document alive.
    std::weak_ptr<Document> recent;
    std::weak_ptr<Text> recentText;
    ObserverList<DocumentRegistryObserver> observers;
};

// The state is created on first use and never freed, so it can still be reached while other static
// objects are being destroyed. The callback registered here calls this function again, so it must
// not run before the initialisation has finished: re-entering a static's initialisation is
// undefined behaviour.
DocumentRegistryState& documentRegistryState() {
    static DocumentRegistryState* s = [] {
        ProjectKeyedRegistries::add("document", [](const Project* project) {
            std::shared_lock lock(documentRegistryState().mutex);
            auto it = documentRegistryState().documents.find(project);
            return it != documentRegistryState().documents.end() && !it->second.list.empty();
        });
        return new DocumentRegistryState;
    }();
    return *s;
}

// Returns the position in the list or -1. The caller must hold the registry lock, shared or
// exclusive, because both containers are read. The set answers for absent documents, so the linear
// search runs only when there is something to find.
int documentRegistryIndexIn(const ProjectDocuments& documents, const Document* document) {
    if (!documents.members.contains(document))
        return -1;
    // From the end: the documents asked for most, the ones just made, are near it.
    const auto& list = documents.list;
    // The decrement sits in the condition because size_t cannot go below zero: with 3 entries i
    // takes 2, 1, 0, and an empty list skips the loop.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].get() == document)
            return static_cast<int>(i);
    return -1;
}

// Gives null when the owner has expired or is not a data item. The local shared pointer keeps the
// owner alive while its project is read.
std::shared_ptr<Project> projectOf(const std::weak_ptr<Memoable>& owner) {
    auto o = owner.lock();
    auto item = dynamic_cast<const DataItem*>(o.get());
    return item ? item->getProject() : nullptr;
}

} // namespace

std::shared_ptr<Text> DocumentRegistry::createText(const kastr& title,
                                                   const std::shared_ptr<Project>& project) {
    return createText(title, kastr(), {0}, project);
}

// The title is compared with listed texts only, since testTitle reads the project's list.
std::shared_ptr<Text> DocumentRegistry::createText(const kastr& title, const kastr& content,
                                                   const std::vector<int>& paraStarts,
                                                   const std::shared_ptr<Project>& project) {
    auto text = std::make_shared<Text>(testTitle(title, project), project);
    // An empty list of starts becomes a single paragraph at 0.
    text->setContent(content, paraStarts.empty() ? std::vector<int>{0} : paraStarts);
    // Taken only now because testTitle locks the same mutex for reading, and a std::shared_mutex
    // must not be locked twice by one thread.
    std::unique_lock lock(documentRegistryState().mutex);
    documentRegistryState().recent = text;
    documentRegistryState().recentText = text;
    return text;
}

std::shared_ptr<Text> DocumentRegistry::createText(const kastr& title, const kastr& content,
                                                   const std::vector<int>& paraStarts,
                                                   const std::shared_ptr<Memo>& memo,
                                                   const std::shared_ptr<Project>& project) {
    // The title, content and recent pointers are settled by the other overload; a null memo leaves
    // the text as that made it.
    auto text = createText(title, content, paraStarts, project);
    if (memo) {
        memo->setOwner(std::static_pointer_cast<Memoable>(text));
        text->insertMemo(memo, -1);
    }
    return text;
}

std::shared_ptr<Memo> DocumentRegistry::createMemo(const std::weak_ptr<Memoable>& owner) {
    return std::make_shared<Memo>(owner, projectOf(owner));
}

// The content is set after construction, and as with texts an empty list of starts stands for one
// paragraph at 0.
std::shared_ptr<Memo> DocumentRegistry::createMemo(const std::weak_ptr<Memoable>& owner,
                                                   const kastr& content,
                                                   const std::vector<int>& paraStarts) {
    auto memo = createMemo(owner);
    memo->setContent(content, paraStarts.empty() ? std::vector<int>{0} : paraStarts);
    return memo;
}

std::shared_ptr<AIImpuls> DocumentRegistry::createImpuls(const std::weak_ptr<Memoable>& owner) {
    return std::make_shared<AIImpuls>(owner, projectOf(owner));
}

// Follows the same steps as createMemo, with the project again taken from the owner.
std::shared_ptr<AIImpuls> DocumentRegistry::createImpuls(const std::weak_ptr<Memoable>& owner,
                                                         const kastr& content,
                                                         const std::vector<int>& paraStarts) {
    auto impuls = createImpuls(owner);
    impuls->setContent(content, paraStarts.empty() ? std::vector<int>{0} : paraStarts);
    return impuls;
}

// The null document is recognised by identity and refused, as is a null pointer.
void DocumentRegistry::insert(const std::shared_ptr<Document>& document, int index,
                              const std::shared_ptr<Project>& project, bool notify) {
    if (!document || document == getNullDocument())
        return;
    // Later lookups find the list through the document's own project, so this has to match the key
    // used below.
    document->setProject(project);
    {
        std::unique_lock lock(documentRegistryState().mutex);
        auto& documents = documentRegistryState().documents[project.get()];
        // The set's insert reports a duplicate, which ends the call before the list, the recent
        // pointer or the observers are touched.
        if (!documents.members.insert(document.get()).second)
            return;
        auto& list = documents.list;
        // With 3 documents, index 1 puts the new one second, while 3 or -1 appends it.
        if (index < 0 || index >= static_cast<int>(list.size()))
            list.push_back(document);
        else
            list.insert(list.begin() + index, document);
        documentRegistryState().recent = document;
    }
    // The lock's scope has ended here; an observer that calls getIndex would otherwise lock the
    // mutex a second time on this thread.
    if (notify)
        documentRegistryState().observers.notify(project.get(), [&](DocumentRegistryObserver& o) {
            o.afterCreateDocument(document.get());
        });
}

void DocumentRegistry::remove(const std::shared_ptr<Document>& document) {
    if (!document || getIndex(document.get()) < 0)
        return;
    // Held as a shared pointer so that the project outlives both notices, whatever observers
    // release.
    auto project = document->getProject();
    documentRegistryState().observers.notify(project.get(), [&](DocumentRegistryObserver& o) {
        o.beforeDeleteDocument(document.get());
    });
    {
        std::unique_lock lock(documentRegistryState().mutex);
        // Looked up afresh, because observers of the first notice ran without the lock and may
        // have changed the list.
        auto it = documentRegistryState().documents.find(project.get());
        if (it != documentRegistryState().documents.end()) {
            const int index = documentRegistryIndexIn(it->second, document.get());
            if (index >= 0)
                it->second.list.erase(it->second.list.begin() + index);
            it->second.members.erase(document.get());
        }
    }
    // Passed on as an untyped address: observers can compare it with one they stored, but cannot
    // call the document through it.
    const void* former = document.get();
    documentRegistryState().observers.notify(
        project.get(), [&](DocumentRegistryObserver& o) { o.afterDeleteDocument(former); });
}

// Only the order changes, so the member set is left as it is and the document counts as listed
// throughout.
void DocumentRegistry::moveBefore(const std::shared_ptr<Document>& document,
                                  const std::shared_ptr<Document>& other) {
    if (!document)
        return;
    auto project = document->getProject();
    {
        std::unique_lock lock(documentRegistryState().mutex);
        auto it = documentRegistryState().documents.find(project.get());
        const int from = it == documentRegistryState().documents.end()
                             ? -1
                             : documentRegistryIndexIn(it->second, document.get());
        if (from < 0) {
            // Released early so that logging does not run under the exclusive lock.
            lock.unlock();
            logModelWarning("DocumentRegistry::moveBefore: document not in registry");
            return;
        }
        auto& list = it->second.list;
        list.erase(list.begin() + from);
        // Searched after the removal, since that shifts later entries. Moving A before C in A, B,
        // C leaves B, C with C at 1, and inserting there gives B, A, C; the old index 2 would have
        // put A behind C.
        const int to = documentRegistryIndexIn(it->second, other.get());
        if (to < 0)
            list.push_back(document);
        else
            list.insert(list.begin() + to, document);
    }
    documentRegistryState().observers.notify(
        project.get(), [&](DocumentRegistryObserver& o) { o.afterMoveDocument(document.get()); });
}

// The document is dereferenced for its project, so the pointer must refer to a live object even
// when it is not listed.
int DocumentRegistry::getIndex(const Document* document) {
    if (!document)
        return -1;
    std::shared_lock lock(documentRegistryState().mutex);
    auto it = documentRegistryState().documents.find(document->getProject().get());
    return it == documentRegistryState().documents.end()
               ? -1
               : documentRegistryIndexIn(it->second, document);
}

// Gives null for the last document as well as for one that is not listed. Position and neighbour
// are read under one lock, so they belong to the same state of the list.
std::shared_ptr<Document> DocumentRegistry::getSuccessor(const Document* document) {
    if (!document)
        return nullptr;
    std::shared_lock lock(documentRegistryState().mutex);
    auto it = documentRegistryState().documents.find(document->getProject().get());
    if (it == documentRegistryState().documents.end())
        return nullptr;
    const int i = documentRegistryIndexIn(it->second, document);
    if (i < 0 || i + 1 >= static_cast<int>(it->second.list.size()))
        return nullptr;
    return it->second.list[i + 1];
}

// Null when nothing was recorded yet or the document no longer exists.
std::shared_ptr<Document> DocumentRegistry::getRecent() {
    std::shared_lock lock(documentRegistryState().mutex);
    return documentRegistryState().recent.lock();
}

void DocumentRegistry::setRecent(const std::shared_ptr<Document>& document) {
    std::unique_lock lock(documentRegistryState().mutex);
    documentRegistryState().recent = document;
}

std::shared_ptr<Text> DocumentRegistry::getRecentText() {
    std::shared_lock lock(documentRegistryState().mutex);
    return documentRegistryState().recentText.lock();
}

// Uses find rather than the index operator, which would add an entry for an unknown project and so
// write under a shared lock. The copy lets callers loop while the list changes.
std::vector<std::shared_ptr<Document>>
DocumentRegistry::getAllDocuments(const std::shared_ptr<Project>& project) {
    std::shared_lock lock(documentRegistryState().mutex);
    auto it = documentRegistryState().documents.find(project.get());
    return it == documentRegistryState().documents.end() ? std::vector<std::shared_ptr<Document>>{}
                                                         : it->second.list;
}

// Works on the copy from getAllDocuments, so no registry lock is held while the documents are
// asked for their type.
std::vector<std::shared_ptr<Text>>
DocumentRegistry::getAllTexts(const std::shared_ptr<Project>& project) {
    std::vector<std::shared_ptr<Text>> texts;
    for (const auto& d : getAllDocuments(project))
        if (d->matchesType(typeBits(DataItemType::Text)))
            if (auto t = std::dynamic_pointer_cast<Text>(d))
                texts.push_back(t);
    return texts;
}

// Returns null when no title matches; among equal titles the list order decides.
std::shared_ptr<Text> DocumentRegistry::getText(const std::shared_ptr<Project>& project,
                                                const kastr& title) {
    for (const auto& t : getAllTexts(project))
        if (t->getTitle() == title)
            return t;
    return nullptr;
}

// Turns a raw pointer into a share in ownership, taken from the list while it is locked. The
// pointer must still be valid, since its project is read first.
std::shared_ptr<Document> DocumentRegistry::getDocument(const Document* document) {
    if (!document)
        return nullptr;
    std::shared_lock lock(documentRegistryState().mutex);
    auto it = documentRegistryState().documents.find(document->getProject().get());
    if (it == documentRegistryState().documents.end())
        return nullptr;
    const int i = documentRegistryIndexIn(it->second, document);
    return i < 0 ? nullptr : it->second.list[i];
}

// Created on first call and the same object from then on, which the identity test in insert
// depends on.
std::shared_ptr<Document> DocumentRegistry::getNullDocument() {
    static const std::shared_ptr<Document> nullDocument = std::make_shared<Document>();
    return nullDocument;
}

// Locks the registry for reading through getAllTexts, so it must not be called with the lock held.
kastr DocumentRegistry::testTitle(const kastr& title, const std::shared_ptr<Project>& project) {
    return uniqueTitle(title, getAllTexts(project), [](const auto& t) { return t->getTitle(); });
}

// Goes backwards over a copy, because remove changes the real list. Each document is then normally
// the last entry, which the search from the end finds at once and which is erased without shifting
// others.
void DocumentRegistry::clear(const std::shared_ptr<Project>& project) {
    auto documents = getAllDocuments(project);
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        remove(*it);
    std::unique_lock lock(documentRegistryState().mutex);
    // Drops the entry itself, which remove leaves behind empty; its key is a bare address that a
    // later project could receive.
    documentRegistryState().documents.erase(project.get());
}

// An event without a document is dropped, as there is no project to deliver it for.
void DocumentRegistry::updateNotification(const DocumentChangeEvent& event) {
    Document* document = event.getDocument();
    if (!document || !document->isInfoOnUpdate())
        return;
    auto project = document->getProject();
    documentRegistryState().observers.notify(
        project.get(), [&](DocumentRegistryObserver& o) { o.afterUpdateDocument(event); });
}

// Shorthand for a subscription built from the flag alone; the caller has to keep the result, as
// its destruction ends the registration.
ObserverRegistration DocumentRegistry::enregisterObserver(DocumentRegistryObserver* observer,
                                                          bool activeOnly) {
    return documentRegistryState().observers.add(observer, Subscription(activeOnly));
}

ObserverRegistration DocumentRegistry::enregisterObserver(DocumentRegistryObserver* observer,
                                                          const Subscription& subscription) {
    return documentRegistryState().observers.add(observer, subscription);
}

void DocumentRegistry::deregisterObserver(DocumentRegistryObserver* observer) {
    documentRegistryState().observers.remove(observer);
}

// A null document gives an empty list. The paragraphs are new objects on each call, built from the
// ranges at that moment.
std::vector<std::shared_ptr<Paragraph>>
DocumentRegistry::buildParagraphList(const std::shared_ptr<Document>& document) {
    std::vector<std::shared_ptr<Paragraph>> result;
    if (!document)
        return result;
    for (int i = 0; i < document->getParagraphCount(); ++i)
        result.push_back(std::make_shared<Paragraph>(document, document->getParaRange(i)));
    return result;
}

// The filter lets impulses through along with memos, and both arrive as Memo pointers; a null
// project gives an empty list.
std::vector<std::shared_ptr<Memo>>
DocumentRegistry::getAllCodeComments(const std::shared_ptr<Project>& project) {
    std::vector<std::shared_ptr<Memo>> result;
    if (!project)
        return result;
    for (const auto& code : project->getCodes())
        for (const auto& memo : code->getMemos(Memoable::memosAndImpulses()))
            result.push_back(memo);
    return result;
}
