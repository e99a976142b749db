#pragma once

#include "data/Subscription.h"
#include "utils/ObserverRegistration.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class AIImpuls;
class Document;
class DocumentChangeEvent;
class DocumentRegistryObserver;
class Memo;
class Memoable;
class Paragraph;
class Project;
class Text;

/// The texts and memos of every project in their order (AI dialog documents and prompts are
/// not listed), the most recent document and text, and the null document. Process-wide;
/// mutations on the GUI thread, getters (copies) on any thread.
class DocumentRegistry {
public:
    /// A new text with a title made unique among the project's texts (`testTitle`), made the
    /// recent document and text; neither listed nor announced.
    static std::shared_ptr<Text> createText(const kastr& title,
                                            const std::shared_ptr<Project>& project);
    static std::shared_ptr<Text> createText(const kastr& title, const kastr& content,
                                            const std::vector<int>& paraStarts,
                                            const std::shared_ptr<Project>& project);
    /// As above; the memo is handed to the text (appended, its owner set).
    static std::shared_ptr<Text> createText(const kastr& title, const kastr& content,
                                            const std::vector<int>& paraStarts,
                                            const std::shared_ptr<Memo>& memo,
                                            const std::shared_ptr<Project>& project);
    /// A new memo whose owner reference is set (the owner's list is not changed); in the
    /// owner's project when the owner is a data item. Not listed.
    static std::shared_ptr<Memo> createMemo(const std::weak_ptr<Memoable>& owner);
    static std::shared_ptr<Memo> createMemo(const std::weak_ptr<Memoable>& owner,
                                            const kastr& content,
                                            const std::vector<int>& paraStarts);
    static std::shared_ptr<AIImpuls> createImpuls(const std::weak_ptr<Memoable>& owner);
    static std::shared_ptr<AIImpuls> createImpuls(const std::weak_ptr<Memoable>& owner,
                                                  const kastr& content,
                                                  const std::vector<int>& paraStarts);

    /// Sets the document's project; a listed document stays where it is and nothing else
    /// happens. Otherwise it goes before the index-th document (negative or beyond the end:
    /// appended), becomes recent and with notify `afterCreateDocument` is sent.
    static void insert(const std::shared_ptr<Document>& document, int index,
                       const std::shared_ptr<Project>& project, bool notify = true);
    /// For a listed document: `beforeDeleteDocument`, removal, `afterDeleteDocument`.
    static void remove(const std::shared_ptr<Document>& document);
    /// Puts the document before the other (at the end when other is null or absent), then
    /// `afterMoveDocument`; a document not listed logs a warning and changes nothing.
    static void moveBefore(const std::shared_ptr<Document>& document,
                           const std::shared_ptr<Document>& other);

    /// −1 when absent.
    static int getIndex(const Document* document);
    static std::shared_ptr<Document> getSuccessor(const Document* document);
    static std::shared_ptr<Document> getRecent();
    /// Records a document as the recent one (a selection in the GUI does this).
    static void setRecent(const std::shared_ptr<Document>& document);
    /// The most recently created text of any project.
    static std::shared_ptr<Text> getRecentText();
    static std::vector<std::shared_ptr<Text>> getAllTexts(const std::shared_ptr<Project>& project);
    static std::vector<std::shared_ptr<Document>>
    getAllDocuments(const std::shared_ptr<Project>& project);
    /// The first text of the project with exactly the title.
    static std::shared_ptr<Text> getText(const std::shared_ptr<Project>& project,
                                         const kastr& title);
    /// The listed document's shared pointer; empty when not listed (see `isNullDocument`).
    static std::shared_ptr<Document> getDocument(const Document* document);
    /// One shared empty document without project, never listed.
    static std::shared_ptr<Document> getNullDocument();
    /// The document's paragraphs in order, each from its start to the next start (separator
    /// included), the last one to the end of the content.
    static std::vector<std::shared_ptr<Paragraph>>
    buildParagraphList(const std::shared_ptr<Document>& document);
    /// For every code of the project (depth first) that has memos, all its memos in order.
    static std::vector<std::shared_ptr<Memo>>
    getAllCodeComments(const std::shared_ptr<Project>& project);
    /// The title itself when no text of the project has it; else title + "_" + the first n
    /// from 1 for which no text has that title.
    static kastr testTitle(const kastr& title, const std::shared_ptr<Project>& project);
    /// Removes every document of the project (with their notices).
    static void clear(const std::shared_ptr<Project>& project);

    /// `afterUpdateDocument`, unless the document's notifications are off (and subject to the
    /// delivery rules of its project).
    static void updateNotification(const DocumentChangeEvent& event);

    /// Registers the observer (true: active projects only); it stays registered while the
    /// returned registration lives (keep it as a member) or until `deregisterObserver`.
    [[nodiscard]] static ObserverRegistration enregisterObserver(DocumentRegistryObserver* observer,
                                                                 bool activeOnly);
    [[nodiscard]] static ObserverRegistration enregisterObserver(DocumentRegistryObserver* observer,
                                                                 const Subscription& subscription);
    static void deregisterObserver(DocumentRegistryObserver* observer);
};
