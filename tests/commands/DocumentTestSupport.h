/*
 * Gives the document tests an observer that records model notices and a fixture that fills a
 * project without commands. The observer appends what it hears to one list per kind of notice, and
 * tests compare these lists or clear them between steps. The fixture counts the documents a new
 * project already has and leaves them out of its lists and indices, so tests can count from zero.
 */
#pragma once

#include "CommandTestSupport.h"

#include "data/Code.h"
#include "data/Document.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "data/Memo.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"
#include "data/PassageRegistryObserver.h"
#include "data/Text.h"

#include <memory>
#include <vector>

namespace cmdtest {

/// Hears the document and passage notices of every project.
class ModelEvents : public DocumentRegistryObserver, public PassageRegistryObserver {
public:
    ModelEvents() {
        // The casts pick the base class that belongs to each registry, since this object is an
        // observer of both kinds.
        registrations += DocumentRegistry::enregisterObserver(
            static_cast<DocumentRegistryObserver*>(this), false);
        registrations +=
            PassageRegistry::enregisterObserver(static_cast<PassageRegistryObserver*>(this), false);
    }
    // The registries are given the address of this very object, so a copy would not be the one
    // that is notified.
    ModelEvents(const ModelEvents&) = delete;
    ModelEvents& operator=(const ModelEvents&) = delete;

    ObserverRegistrations registrations;

    void afterCreateDocument(Document* d) override { created.push_back(d); }
    void afterUpdateDocument(const DocumentChangeEvent& e) override {
        // The values are copied out of the event, which is only lent for the call.
        updates.push_back({e.getDocument(), e.getMode(), e.getProperty()});
    }
    // Arrives as a bare address, good for comparing or counting but not for use as a document.
    void afterDeleteDocument(const void* d) override { deleted.push_back(d); }
    void afterMoveDocument(Document* d) override { moved.push_back(d); }
    void afterUpdatePassage(const PassageEvent& e) override {
        passageUpdates.push_back({e.getPassage().get(), e.getProperty()});
    }

    struct Update {
        Document* document;
        EditMode mode;
        DocumentProperty property;
    };
    struct PassageUpdate {
        Passage* passage;
        int property;
    };
    std::vector<Document*> created;
    std::vector<Update> updates;
    std::vector<const void*> deleted;
    std::vector<Document*> moved;
    std::vector<PassageUpdate> passageUpdates;

    void clear() {
        created.clear();
        updates.clear();
        deleted.clear();
        moved.clear();
        passageUpdates.clear();
    }
};

/// A command fixture with helpers that build listed texts, codes and memos directly in the
/// registries (the state a loaded project has).
class DocumentFixture : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // Has to come after the base set-up, which provides the project, and before a test lists
        // anything.
        initialDocuments_ = DocumentRegistry::getAllDocuments(project).size();
    }

    std::shared_ptr<Text> listedText(const kastr& title, const kastr& content = u"") {
        auto text = DocumentRegistry::createText(title, content,
                                                 Document::computeParaStarts(content), project);
        DocumentRegistry::insert(text, -1, project, false);
        return text;
    }
    // Makes no insert call, unlike the helpers for texts and memos, so the test should hold on to
    // the returned pointer.
    std::shared_ptr<Code> code(const kastr& name) { return std::make_shared<Code>(name, project); }
    /// A listed memo appended to the owner's list.
    template <class Owner>
    std::shared_ptr<Memo> listedMemo(const std::shared_ptr<Owner>& owner, const kastr& content) {
        // The conversion lets one helper serve texts, codes and passages alike, whatever can own
        // memos.
        std::shared_ptr<Memoable> memoable = owner;
        auto memo =
            DocumentRegistry::createMemo(memoable, content, Document::computeParaStarts(content));
        memoable->insertMemo(memo, -1);
        DocumentRegistry::insert(memo, -1, project, false);
        return memo;
    }
    /// The project's documents after those every new project has (the memos of its special
    /// codes).
    std::vector<std::shared_ptr<Document>> documents() const {
        auto all = DocumentRegistry::getAllDocuments(project);
        // Counts on the initial documents staying in front. With 3 of them, registry index 3
        // becomes element 0 here.
        all.erase(all.begin(), all.begin() + static_cast<long>(initialDocuments_));
        return all;
    }
    int indexOf(const std::shared_ptr<Document>& document) const {
        const int index = DocumentRegistry::getIndex(document.get());
        // A negative index is passed on unshifted, so -1 still means not listed. With 3 initial
        // documents, registry index 4 becomes 1.
        return index < 0 ? index : index - static_cast<int>(initialDocuments_);
    }
    static std::vector<Memo*> memosOf(const Memoable& owner) {
        std::vector<Memo*> out;
        for (const auto& m : owner.getMemos(Memoable::memosAndImpulses()))
            out.push_back(m.get());
        return out;
    }
    // Plain addresses for comparing identity; they keep nothing alive.
    static std::vector<Document*> raw(const std::vector<std::shared_ptr<Document>>& list) {
        std::vector<Document*> out;
        for (const auto& d : list)
            out.push_back(d.get());
        return out;
    }

private:
    size_t initialDocuments_ = 0;
};

} // namespace cmdtest
