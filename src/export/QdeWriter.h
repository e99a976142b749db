#pragma once

#include "export/RefiPlainText.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

class Code;
class Coding;
class Comment;
class Document;
class Group;
class Memo;
class Memoable;
class Passage;
class Project;
class Text;

/// Builds the REFI-QDA project document ("project.qde") of a project in memory; the archive
/// writer (RefiExport) prints it and packs it with the sources.
///
/// How the model maps onto the standard (the reader of these archives maps back):
///   code tree below the root code -> nested "Code" in "CodeBook"/"Codes" (guid, name,
///       isCodable="true", color "#RRGGBB"); each non-empty plain memo of a code -> "Note"
///       with a "NoteRef" in the code, before its child codes (the last memo's first)
///   text -> "TextSource" (title as "name", life-cycle dates, plainTextPath
///       "internal://<guid>.txt"; "richTextPath" only when the rich copies are written)
///   coding -> "PlainTextSelection" (export positions of the passage) holding one "Coding"
///       with a "CodeRef" to the code's guid
///   comment (AI comments too) -> "PlainTextSelection" with one "NoteRef" per non-empty plain
///       memo, or none
///   memo of a text -> "Note" + "NoteRef" at the end of the "TextSource"; codings inside a
///       memo -> "PlainTextSelection" children of its "Note", in the memo's own positions
///   group -> "Set" (name; "Description" = plain text of its first memo with text;
///       "MemberSource" per member text). Code and other members are not written.
/// Positions are those of `RefiPlainText`, whose text is also what goes into the ".txt"
/// entries (`getPlainText`).
///
/// References that would not resolve are never written: a coding whose code is outside the
/// exported code tree (a pseudo-code, a code cut off from the tree) and a group member that is
/// not an exported text are left out, with one log line giving the counts. Raises when the
/// random source cannot be read. One thread at a time; reads the model without locks, so it
/// must be given a project nothing else changes (a snapshot).
class QdeWriter {
public:
    /// With `richText`, sources and notes name a ".docx" copy as their "richTextPath" (the
    /// archive writer must then write it).
    explicit QdeWriter(const std::shared_ptr<Project>& project, bool richText = false);
    ~QdeWriter();
    QdeWriter(const QdeWriter&) = delete;
    QdeWriter& operator=(const QdeWriter&) = delete;

    /// Sets the project's "name" (UTF-8; the stem of the archive's file name) and returns the
    /// document.
    tinyxml2::XMLDocument& getDocument(const std::string& projectName);
    /// Frees the document (of a large project it is the largest thing the export holds) once it
    /// has been printed; the guids and plain texts stay. getDocument raises std::logic_error
    /// afterwards.
    void releaseDocument();

    /// The texts and memos whose sources go into "sources/", with their guids, in the order
    /// they were given guids (texts in registry order, then the memos).
    const std::vector<std::pair<std::shared_ptr<Document>, std::string>>&
    getDocumentUuidMap() const {
        return documentUuidMap_;
    }

    /// The exported plain text of a document of the map (built once and kept).
    const RefiPlainText& getPlainText(const Document& document);

    /// Counts of what was left out because it would not resolve.
    int skippedCodings() const { return skippedCodings_; }
    int skippedMembers() const { return skippedMembers_; }

private:
    using Element = tinyxml2::XMLElement;

    void buildCodebook();
    Element* buildCodeElement(const std::shared_ptr<Code>& code);
    void buildSources();
    Element* buildTextSourceElement(const std::shared_ptr<Text>& text);
    Element* buildPlainTextSelection(const Passage& passage);
    Element* buildCoding(const Coding& coding);
    Element* buildComment(const std::shared_ptr<Comment>& comment);
    void buildNoteRefs();
    std::string buildMemo(const std::shared_ptr<Memo>& memo);
    void buildGroups();
    Element* buildGroupElement(const Group& group);
    void setPaths(Element* element, const std::string& guid);
    void setText(Element* element, const std::u16string& text);

    struct NoteOwner {
        std::shared_ptr<Memoable> owner;
        Element* element;
        bool isCode; // a code's note references come before its child codes
    };

    std::shared_ptr<Project> project_;
    bool richText_;
    std::unique_ptr<tinyxml2::XMLDocument> document_;
    Element* projectElement_ = nullptr;
    Element* notesElement_ = nullptr;
    std::map<const Code*, std::string> codeGuids_;
    std::map<const Document*, std::string> textGuids_;
    std::vector<std::pair<std::shared_ptr<Document>, std::string>> documentUuidMap_;
    std::vector<NoteOwner> noteOwners_;
    std::map<const Document*, std::unique_ptr<RefiPlainText>> exportPositions_;
    int skippedCodings_ = 0;
    int skippedMembers_ = 0;
};
