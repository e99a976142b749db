#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Code;
class Coding;
class Comment;
class Document;
class Group;
class LifeCycle;
class Memo;
class Memoable;
class Passage;
class Project;
class RefiPlainText;
class Text;

/// Writes the REFI-QDA project document ("project.qde") of a project as text, in pieces handed
/// to a sink as it goes, so that the document of a large project is never held whole: the
/// archive writer (RefiExport) compresses and validates each piece while the next is written.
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
/// entries.
///
/// References that would not resolve are never written: a coding whose code is outside the
/// exported code tree (a pseudo-code, a code cut off from the tree) and a group member that is
/// not an exported text are left out, with one log line giving the counts. Raises when the
/// random source cannot be read. One thread at a time; reads the model without locks, so it
/// must be given a project nothing else changes (a snapshot).
class QdeWriter {
public:
    /// Receives the next piece of the document's text.
    using Sink = std::function<void(std::string&& piece)>;

    /// Gives every source and note its guid at once (`getDocumentUuidMap` is complete before the
    /// document is written). With `richText`, sources and notes name a ".docx" copy as their
    /// "richTextPath" (the archive writer must then write it).
    explicit QdeWriter(const std::shared_ptr<Project>& project, bool richText = false);
    ~QdeWriter();
    QdeWriter(const QdeWriter&) = delete;
    QdeWriter& operator=(const QdeWriter&) = delete;

    /// Writes the document with the project's "name" (UTF-8; the stem of the archive's file
    /// name), handing the sink pieces of at least `pieceSize` bytes (the last one may be
    /// shorter). Once per writer: raises std::logic_error when called again.
    void write(const std::string& projectName, const Sink& sink, std::size_t pieceSize);
    /// The whole document as one text (small projects, tests). Once per writer, as `write`.
    std::string print(const std::string& projectName);

    /// The texts and memos whose sources go into "sources/", with their guids: texts in
    /// registry order, then the notes in the order the document lists them.
    const std::vector<std::pair<std::shared_ptr<Document>, std::string>>&
    getDocumentUuidMap() const {
        return documentUuidMap_;
    }

    /// Counts of what was left out because it would not resolve (known after `write`).
    int skippedCodings() const { return skippedCodings_; }
    int skippedMembers() const { return skippedMembers_; }

private:
    void collectNotes(const Memoable& owner);
    void writeCodebook();
    void writeCode(const std::shared_ptr<Code>& code);
    void writeSources();
    void writeTextSource(const std::shared_ptr<Text>& text);
    void openPlainTextSelection(const Passage& passage, const RefiPlainText& positions);
    void writeCoding(const Coding& coding, const RefiPlainText& positions);
    void writeComment(const Comment& comment, const RefiPlainText& positions);
    void writeNoteRefs(const Memoable& owner, bool lastFirst);
    void writeNotes();
    void writeGroups();
    void writeGroup(const Group& group);
    void writePaths(const std::string& guid);
    // Printing as the document is written: a start tag stays open ("<Code guid=...") until a
    // child or its end shows whether it is empty ("/>") or not (">...</Code>").
    void open(const char* name);
    void attribute(std::string_view name, std::string_view escapedValue);
    void dates(const LifeCycle& item, bool withModified);
    void content();
    void close();
    void piecePoint();

    std::shared_ptr<Project> project_;
    bool richText_;
    bool written_ = false;
    // The text not yet handed on, and where it goes.
    std::string out_;
    const Sink* sink_ = nullptr;
    std::size_t pieceSize_ = 0;
    std::vector<std::pair<const char*, bool>> open_; // element names, whether they have content

    std::map<const Code*, std::string> codeGuids_;
    std::map<const Document*, std::string> textGuids_;
    std::vector<std::pair<std::shared_ptr<Document>, std::string>> documentUuidMap_;
    std::size_t textCount_ = 0;
    // Each memo owner's notes: where they begin in documentUuidMap_ and how many there are.
    std::map<const Memoable*, std::pair<std::size_t, std::size_t>> notes_;
    int skippedCodings_ = 0;
    int skippedMembers_ = 0;
};
