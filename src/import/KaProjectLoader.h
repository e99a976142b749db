#pragma once

#include "import/ProjectLoader.h"
#include "xml/KaSchemaResolver.h"
#include "xml/XmlTree.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class AIDialog;
class Code;
class Comment;
class Document;
class LifeCycle;
class Memo;
class Memoable;
class MetaInfo;
class Person;
class Range;
class Text;

/// The reader of the program's own project files. One code path reads every format version:
/// the file's namespace picks the built-in schema that validates it, and every element the
/// reader knows is read wherever it occurs. Ids of the file are names valid within the file only;
/// references that do not resolve are dropped (a coding without its code, a range without its
/// meta information, ...), never guessed.
///
/// Order of reading (what makes references resolvable): project version, persons, meta
/// information (with the AI prompts, whose codings wait for the codes), resources, the code tree
/// with the code memos, the deferred codings, the person memos, the project-wide memos, texts,
/// AI dialogs, groups, then the persons are attached to their documents and the passages of the
/// project are tidied.
///
/// See `ProjectLoader` for the all-or-nothing contract. GUI thread.
class KaProjectLoader : public ProjectLoader {
public:
    /// Reads into the given project (put into state `LOADING`).
    explicit KaProjectLoader(std::shared_ptr<Project> project);
    /// Reads into a new registered project of its own (`ProjectRegistry::create`).
    KaProjectLoader();
    ~KaProjectLoader() override;

    bool loadProject(const std::filesystem::path& path) override;

    /// Opening a project file: reads it into a new project and, only when the whole load
    /// succeeded, makes that project the active one. Returns it, or empty after a failed load
    /// (with the reason in `error` when given); then no project of the file exists anywhere.
    static std::shared_ptr<Project> openProject(const std::filesystem::path& path,
                                                std::string* error = nullptr);

    /// The format version the file carried ("ka:projectVersion"); empty when it had none (the
    /// formats of 2013 and 2020) or before a load. With the file name it decides the hint
    /// after opening (`projectFormatHint`).
    std::optional<int> getFileVersion() const { return fileVersion_; }

    /// The load reports its progress to the thread's `WorkProgress` in this many steps, each
    /// phase within its share (measured on large projects: the file's reading and validation
    /// take most of the time, then the texts).
    static constexpr std::size_t LOAD_STEPS = 1000;
    static constexpr std::size_t READ_STEPS_END = 600;
    static constexpr std::size_t CODES_STEPS_END = 620;
    static constexpr std::size_t CODINGS_STEPS_END = 700;
    static constexpr std::size_t TEXTS_STEPS_END = 950;
    /// A file whose codes are nested deeper (a top-level code has depth 1) is refused, as the
    /// REFI-QDA reader refuses one.
    static constexpr int MAX_CODE_DEPTH = 1000;

protected:
    using Element = XmlElement;

    /// One "ka:code" of the file, for building the tree after all codes exist.
    struct CodeElement {
        std::shared_ptr<Code> code;
        std::u16string id;
        int pos = 0;
        std::u16string parent; ///< empty for a code directly below the root
    };
    /// Order by parent id (shorter ids first, then by code units), then by pos.
    static bool parentPosCompare(const CodeElement& a, const CodeElement& b);
    /// Order by parent id only.
    static bool parentStrCompare(const CodeElement& a, const CodeElement& b);

    // Steps of `loadProject`, in the order it calls them. The format-specific parts of older
    // versions hook in here (the reader itself does not branch on the version).
    virtual bool importProjectXml(const std::filesystem::path& path);
    virtual void loadProjectInfos();
    virtual void preloadPersons();
    virtual void loadMetaInfos();
    virtual void loadResources();
    void loadCodes() override;
    void loadAllMemosMemo() override;
    void loadTexts() override;
    virtual void loadDialogs();
    void loadGroups() override;
    virtual void finalizePersons();
    /// Merges overlapping or touching passages (see `PassageRegistry::fixPassages`); returns how
    /// many were merged into others.
    virtual int fixProjectPassages();

    std::shared_ptr<Text> loadText(const std::shared_ptr<Text>& text, const Element* element);
    void importDocument(const std::shared_ptr<Document>& document, const Element* element,
                        bool withCodings);
    std::vector<kastr> importContent(const Element* content);
    void importStylings(const std::shared_ptr<Document>& document, const Element* element);
    void importMetaInfoRanges(const std::shared_ptr<Document>& document, const Element* element);
    void importCodings(const std::shared_ptr<Document>& document, const Element* element);
    void importTimestamps(const std::shared_ptr<Document>& document, const Element* element);
    void importComments(const std::shared_ptr<Document>& document, const Element* element);
    /// The persons listed inside a text element (older versions).
    void importPersons(const std::shared_ptr<Text>& text, const Element* element);
    void importMemo(const Element* element, const std::shared_ptr<Memoable>& owner, bool asImpulse,
                    std::shared_ptr<Memo> memo);
    void importMemos(const Element* memos, const std::shared_ptr<Memoable>& owner);
    /// The memos of an owner element: its "ka:memos" group, or else its single "ka:memo".
    void importOwnerMemos(const Element* ownerElement, const std::shared_ptr<Memoable>& owner);
    void importLifeCycle(const Element* element, LifeCycle& lifeCycle);
    Range importRange(const Element* element);
    void ensureObjectComment(const std::shared_ptr<Memoable>& owner);
    /// Throws when a code of the file sits deeper than `MAX_CODE_DEPTH`; before any code is
    /// made.
    void refuseCodesNestedTooDeeply(const Element* codes);
    void buildCodeTree();
    /// Repairs of speaker markers that run for every text while it is read.
    void migratePersonChars(const std::shared_ptr<Text>& text);
    /// Person ranges that start at the timestamps before their marker start at the marker;
    /// counted for the one log line of the load.
    void moveRangeStartsToTheirMarkers(const std::shared_ptr<Text>& text);
    void removePersonCharsWithoutRange(const std::shared_ptr<Text>& text);

    kastr normalizePath(const kastr& path) const;
    kastr getResource(const std::u16string& id);
    void clear();

    /// The first element child of the parent in the parent's namespace with the local name
    /// (any "prefix:" of `name` is dropped); null when none, or for a null parent.
    static const Element* getDirectChild(const Element* parent, std::u16string_view name);
    /// The attribute's value; empty when absent.
    static std::u16string_view attribute(const Element* element, const char16_t* name);
    /// The attribute as an `int`; throws when it is absent, not a number or out of range.
    int intAttribute(const Element* element, const char16_t* name) const;

    std::optional<int> fileVersion_;
    KaSchemaResolver resolver_;
    XmlTree xml_;
    const Element* root_ = nullptr;
    kastr projectFolder_;

    std::unordered_map<std::u16string, std::shared_ptr<Code>> codesById_;
    std::unordered_map<std::u16string, std::shared_ptr<Text>> textsById_;
    std::unordered_map<std::u16string, std::shared_ptr<AIDialog>> dialogsById_;
    std::unordered_map<std::u16string, std::shared_ptr<MetaInfo>> metaInfosById_;
    std::unordered_map<std::u16string, std::shared_ptr<Person>> personsById_;
    /// Persons with the id of their document, in the order of the file.
    std::vector<std::pair<std::u16string, std::shared_ptr<Person>>> personsByDocument_;
    /// Anchor id to the ids of its source and destination range.
    std::unordered_map<std::u16string, std::pair<std::u16string, std::u16string>> anchorRanges_;
    /// Person ranges of this load moved to their markers, and the texts that held them.
    int movedRangeStarts_ = 0;
    int textsWithMovedRangeStarts_ = 0;
    std::unordered_map<std::u16string, kastr> resourcePaths_;
    std::vector<CodeElement> codeElements_;
    std::vector<std::pair<std::shared_ptr<Document>, const Element*>> deferredCodings_;
    /// Person elements whose memos are read once codes and meta information exist.
    std::vector<std::pair<std::shared_ptr<Person>, const Element*>> deferredPersonMemos_;
};
