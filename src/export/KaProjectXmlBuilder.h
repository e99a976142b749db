#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

class AIDialog;
class Code;
class Comment;
class Document;
class Group;
class LifeCycle;
class Memo;
class Memoable;
class MetaInfo;
class MetaInfoRange;
class Person;
class Project;
class Text;

/// Turns one project into the XML document of the current project file format (version 3).
/// Every written object gets a fresh id that lives only in this document; every reference is
/// written as the id of its target, and whatever cannot be referenced consistently is left out
/// (with one log line each), so the document always satisfies the format's schema:
/// - persons whose document is not written, or is no text or dialog document (an AI prompt);
/// - group members without an id; codings without a code;
/// - meta information of other kinds, anchors without a written source range, ranges whose
///   meta information is not written;
/// - codes outside the code tree (a broken parent chain) are written as top-level codes,
///   numbered after the last real top-level code.
///
/// Use: construct, `addProjectElements` once, `getDocument` once, print, destroy. Never changes
/// the model. Reads the registries through their copying getters only, so it may run on a
/// worker thread over a snapshot project while the GUI thread works on the live one.
class KaProjectXmlBuilder {
public:
    explicit KaProjectXmlBuilder(std::shared_ptr<Project> project);
    ~KaProjectXmlBuilder();
    KaProjectXmlBuilder(const KaProjectXmlBuilder&) = delete;
    KaProjectXmlBuilder& operator=(const KaProjectXmlBuilder&) = delete;

    void addProjectElements();
    /// Called by `addProjectElements` after each text with the texts done and their number
    /// (for a progress). Empty: nothing.
    std::function<void(std::size_t done, std::size_t total)> onTextAdded;

    /// The finished document (owned by the builder, valid until it is destroyed). Drops an
    /// empty "ka:resources" and any reference that would not resolve.
    tinyxml2::XMLDocument& getDocument();

    /// The major number of the program version ("2026" for "2026.2.0").
    static std::string programMajorVersion();

private:
    using Element = tinyxml2::XMLElement;

    void addCodes();
    /// Writes the code (and first its ancestors not written yet); with `recursive` its
    /// descendants as well. The code's id.
    std::string addCode(const std::shared_ptr<Code>& code, bool recursive);
    std::string newCodeId(const Code& code);
    /// The element of a code whose id (and, in the tree, whose parent's id) is given.
    void writeCodeElement(const std::shared_ptr<Code>& code);
    /// The codes of the tree below the root, each with its index in its parent's children;
    /// made once, at the first use.
    const std::unordered_map<const Code*, int>& treePositions();
    void addCodeComments();
    void addAllMemosComment();
    void addTexts();
    bool addText(const std::shared_ptr<Text>& text);
    Element* createTextElement(const Text& text);
    Element* createEmptyTextElement(const char* name);
    void addDocElements(Element* parent, const Document& document);
    Element* createContentElement(const Document& document);
    Element* createStylingsElement(const Document& document);
    Element* createMetaInfoRangesElement(const Document& document);
    Element* createMetaInfoRangeElement(const std::shared_ptr<MetaInfoRange>& range);
    std::string getMetaInfoRangeId(const std::shared_ptr<MetaInfoRange>& range);
    std::string addMetaInfo(const std::shared_ptr<MetaInfo>& metaInfo);
    std::string addPerson(const std::shared_ptr<Person>& person);
    void addPersons();
    Element* createCodingsElement(const Document& document);
    Element* createTimestampsElement(const Text& text);
    Element* createCommentsElement(const Document& document);
    Element* createCommentElement(const std::shared_ptr<Comment>& comment, bool ai);
    Element* createMemosElement(const Memoable* owner, bool skipEmpty);
    Element* createRequiredMemosElement(const Comment& comment);
    Element* createMemoElement(const std::shared_ptr<Memo>& memo);
    void addDialogs();
    void addGroups();
    bool addGroup(const std::shared_ptr<Group>& group);
    Element* createGroupElement(const Group& group);
    void addGroupElements(Element* groupElement, const Group& group);
    std::string addRess(const std::u16string& mediaPath);
    void addRangeInfos(Element* element, int start, int length);
    void addLifeCycle(Element* element, const LifeCycle& lifeCycle);
    void removeUnresolvableReferences();

    Element* newElement(const char* name);
    static void setAttribute(Element* element, const char* name, const std::u16string& value);
    static void setAttribute(Element* element, const char* name, const std::string& utf8Value);
    static void setAttribute(Element* element, const char* name, long long value);

    int promptCounter_ = 0;
    std::unique_ptr<tinyxml2::XMLDocument> document_;
    Element* root_ = nullptr;
    Element* resources_ = nullptr;
    Element* persons_ = nullptr;
    Element* metaInfos_ = nullptr;
    Element* texts_ = nullptr;
    Element* dialogs_ = nullptr;
    Element* codes_ = nullptr;
    Element* groups_ = nullptr;

    // Keyed by object identity; the objects stay alive in the project's registries.
    std::unordered_map<std::u16string, std::string> resourceIds_;
    std::unordered_map<const Text*, std::string> textIds_;
    std::unordered_map<const Document*, std::string> documentIds_;
    /// The documents a person may belong to: texts, dialog originals and dialog texts.
    std::unordered_set<const Document*> personDocuments_;
    std::unordered_map<const Code*, std::string> codeIds_;
    std::unordered_map<const Person*, std::string> personIds_;
    std::unordered_map<const AIDialog*, std::string> dialogIds_;
    std::unordered_map<const MetaInfo*, std::string> metaInfoIds_;
    std::unordered_set<const MetaInfo*> metaInfosInProgress_;
    std::unordered_map<const MetaInfoRange*, std::string> metaInfoRangeIds_;
    std::unordered_set<const Group*> writtenGroups_;
    std::vector<std::pair<std::shared_ptr<Code>, Element*>> codeElements_;
    int nextDetachedCodePos_ = 0;
    std::unordered_map<const Code*, int> treePositions_;
    bool treeIndexed_ = false;
    std::shared_ptr<Project> project_;
};
