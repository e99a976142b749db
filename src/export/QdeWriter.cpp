/*
 * Prints a project as one XML document straight into a string buffer and passes it to a sink in
 * pieces, without building a tree. The constructor gives guids to the texts and to the notes of
 * codes, comments and texts, so references can be printed before the elements they point to. Code
 * guids arise only while the codebook is printed, so it must precede the sources and notes whose
 * codings look them up. Elements go through a stack of open tags: open, attributes, children or
 * text, close.
 */
#include "export/QdeWriter.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/LifeCycle.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "export/RefiPlainText.h"
#include "export/RefiXml.h"
#include "utils/Version.h"
#include "xml/XmlEscape.h"

#include <wx/log.h>

#include <charconv>
#include <functional>
#include <stdexcept>

namespace {

bool isPlainMemo(const Memo& memo) {
    return memo.TypedObject<DataItemType>::matchesExactType(DataItemType::Memo);
}

// The plain memos of an owner that have content, in the owner's order.
std::vector<std::shared_ptr<Memo>> notesOf(const Memoable& owner) {
    // A memo left out here gets no guid, and so neither a "Note" nor a "NoteRef".
    std::vector<std::shared_ptr<Memo>> notes;
    for (const auto& memo : owner.getMemos(Memoable::memosAndImpulses()))
        if (memo && isPlainMemo(*memo) && memo->getContentLength() > 0)
            notes.push_back(memo);
    return notes;
}

// The longest 64-bit value, -9223372036854775808, has 20 characters, so the buffer suffices and
// the conversion cannot fail. No terminator is written; the returned end pointer gives the length.
std::string number(long long value) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

} // namespace

QdeWriter::QdeWriter(const std::shared_ptr<Project>& project, bool richText)
    : project_(project), richText_(richText) {
    if (!project_)
        return;
    // The sources' guids first, then the notes' in the order the document lists their owners:
    // the codes depth first, then per text its comments and the text itself.
    for (const auto& text : DocumentRegistry::getAllTexts(project_))
        if (text) {
            // The same guid is stored twice: by address for looking up references, and in the list
            // that fixes the printing order and keeps the object alive.
            const std::string guid = RefiXml::newGuid();
            textGuids_.emplace(text.get(), guid);
            documentUuidMap_.emplace_back(text, guid);
        }
    // Splits the list: entries below this index are texts, the rest memos. The unchecked casts
    // further down rely on it. With 2 texts and 3 notes, the texts are 0 to 1 and the notes 2 to
    // 4.
    textCount_ = documentUuidMap_.size();
    const std::shared_ptr<Code> root = project_->getRootCode();
    if (root) {
        const std::function<void(const Code&)> codeNotes = [&](const Code& code) {
            if (code.hasMemos())
                collectNotes(code);
            for (const auto& child : code.getChildren())
                if (child)
                    codeNotes(*child);
        };
        for (const auto& code : root->getChildren())
            if (code)
                codeNotes(*code);
    }
    // The loop must stop at the text count because collecting notes appends to the very list it
    // walks. The plain pointer to the text survives a reallocation of that list; a reference to
    // the entry would not.
    for (std::size_t i = 0; i < textCount_; ++i) {
        const auto* text = static_cast<const Text*>(documentUuidMap_[i].first.get());
        for (const auto& comment : PassageRegistry::getComments(text))
            if (comment)
                collectNotes(*comment);
        if (text->hasMemos())
            collectNotes(*text);
    }
}

QdeWriter::~QdeWriter() = default;

void QdeWriter::collectNotes(const Memoable& owner) {
    const auto notes = notesOf(owner);
    // Records the owner's notes as start index and count, before they are appended. With 3 entries
    // so far and two notes this stores {3, 2}, meaning entries 3 and 4.
    notes_[&owner] = {documentUuidMap_.size(), notes.size()};
    for (const auto& memo : notes)
        documentUuidMap_.emplace_back(memo, RefiXml::newGuid());
}

// --- Printing --------------------------------------------------------------------------------

void QdeWriter::open(const char* name) {
    // Finishes the parent's start tag first. The new tag is left without its ">" so that
    // attributes can still follow.
    content();
    out_ += '<';
    out_ += name;
    open_.emplace_back(name, false);
}

// Valid only between opening an element and its first child or text. The value is copied as it is,
// so the caller must have escaped it.
void QdeWriter::attribute(std::string_view name, std::string_view escapedValue) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += escapedValue;
    out_ += '"';
}

void QdeWriter::dates(const LifeCycle& item, bool withModified) {
    attribute("creationDateTime",
              RefiXml::refiDateTime(item.getCreationTime().time_since_epoch().count()));
    if (withModified)
        attribute("modifiedDateTime",
                  RefiXml::refiDateTime(item.getModificationTime().time_since_epoch().count()));
}

// Ends the start tag of the innermost element once; further calls do nothing until another element
// is opened.
void QdeWriter::content() {
    if (!open_.empty() && !open_.back().second) {
        out_ += '>';
        open_.back().second = true;
    }
}

void QdeWriter::close() {
    // Copies the entry, so name and flag outlive the pop. An element that never got content is
    // closed as "/>".
    const auto [name, hasContent] = open_.back();
    open_.pop_back();
    if (!hasContent) {
        out_ += "/>";
    } else {
        out_ += "</";
        out_ += name;
        out_ += '>';
    }
    piecePoint();
}

// Runs only after a closed element, so a piece never ends inside a tag. Pieces therefore overshoot
// the limit, which the extra eighth of capacity allows for: 1048576 reserves 1179648 bytes.
void QdeWriter::piecePoint() {
    if (sink_ && out_.size() >= pieceSize_) {
        (*sink_)(std::move(out_));
        out_.clear();
        out_.reserve(pieceSize_ + pieceSize_ / 8);
    }
}

void QdeWriter::write(const std::string& projectName, const Sink& sink, std::size_t pieceSize) {
    // A second run would create new code guids, but the map keeps the first ones, so codings would
    // refer to codes that are not in the new document.
    if (written_)
        throw std::logic_error("The project document was written already");
    written_ = true;
    sink_ = &sink;
    pieceSize_ = pieceSize;
    out_.reserve(pieceSize_ + pieceSize_ / 8);
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    open("Project");
    attribute("xmlns", RefiXml::PROJECT_NAMESPACE);
    attribute("xmlns:xsi", RefiXml::XSI_NAMESPACE);
    attribute("xsi:schemaLocation",
              std::string(RefiXml::PROJECT_NAMESPACE) + " " + RefiXml::PROJECT_SCHEMA_LOCATION);
    attribute("origin", PRODUCT_VERSION);
    std::string name;
    XmlEscape::appendAttributeUtf8(name, projectName);
    attribute("name", name);
    if (project_) {
        const std::shared_ptr<Code> root = project_->getRootCode();
        // Empty sections are left out entirely. Without a codebook no code has a guid, so the
        // codings that follow are skipped and counted.
        if (root && !root->getChildren().empty())
            writeCodebook();
        if (textCount_ > 0)
            writeSources();
        if (documentUuidMap_.size() > textCount_)
            writeNotes();
        if (!GroupRegistry::getAllGroups(project_).empty())
            writeGroups();
    }
    close();
    // The sink belongs to the caller and is only borrowed for this call. The remainder is handed
    // over directly, whatever its size.
    sink_ = nullptr;
    if (!out_.empty())
        sink(std::move(out_));
    out_ = std::string();
    if (skippedCodings_ > 0 || skippedMembers_ > 0)
        wxLogWarning("REFI-QDA export: left out %d codings of codes outside the code tree and %d "
                     "group members that are not exported texts",
                     skippedCodings_, skippedMembers_);
}

std::string QdeWriter::print(const std::string& projectName) {
    std::string text;
    write(
        projectName, [&](std::string&& piece) { text += piece; }, std::size_t{1} << 20);
    return text;
}

void QdeWriter::writePaths(const std::string& guid) {
    attribute("plainTextPath", std::string(RefiXml::INTERNAL_PREFIX) + guid + ".txt");
    if (richText_)
        attribute("richTextPath", std::string(RefiXml::INTERNAL_PREFIX) + guid + ".docx");
}

void QdeWriter::writeNoteRefs(const Memoable& owner, bool lastFirst) {
    const auto found = notes_.find(&owner);
    if (found == notes_.end())
        return;
    const auto [first, count] = found->second;
    for (std::size_t k = 0; k < count; ++k) {
        open("NoteRef");
        // With first 5 and count 3, the entries are 5, 6, 7, or 7, 6, 5 when the last comes first,
        // as for codes.
        attribute("targetGUID",
                  documentUuidMap_[lastFirst ? first + count - 1 - k : first + k].second);
        close();
    }
}

// --- Codes -----------------------------------------------------------------------------------

void QdeWriter::writeCodebook() {
    open("CodeBook");
    open("Codes");
    for (const auto& code : project_->getRootCode()->getChildren())
        if (code)
            writeCode(code);
    close();
    close();
}

void QdeWriter::writeCode(const std::shared_ptr<Code>& code) {
    const std::string guid = RefiXml::newGuid();
    open("Code");
    attribute("guid", guid);
    attribute("name", XmlEscape::attribute(code->getName()));
    attribute("isCodable", "true");
    attribute("color", code->getColourString());
    writeNoteRefs(*code, true);
    for (const auto& child : code->getChildren())
        if (child)
            writeCode(child);
    close();
    // Registering after the subtree is early enough, since codings are printed only after the
    // whole codebook.
    codeGuids_.emplace(code.get(), guid);
}

// --- Sources and selections ------------------------------------------------------------------

void QdeWriter::writeSources() {
    open("Sources");
    for (std::size_t i = 0; i < textCount_; ++i)
        writeTextSource(std::static_pointer_cast<Text>(documentUuidMap_[i].first));
    close();
}

void QdeWriter::writeTextSource(const std::shared_ptr<Text>& text) {
    // Built once per text and shared by its codings and comments to convert their positions to
    // those of the exported plain text.
    const RefiPlainText positions(*text);
    open("TextSource");
    attribute("guid", textGuids_.at(text.get()));
    dates(*text, true);
    attribute("name", XmlEscape::attribute(text->getName()));
    writePaths(textGuids_.at(text.get()));
    for (const auto& coding : PassageRegistry::getCodings(text.get()))
        if (coding)
            writeCoding(*coding, positions);
    for (const auto& comment : PassageRegistry::getComments(text.get()))
        if (comment)
            writeComment(*comment, positions);
    writeNoteRefs(*text, false);
    close();
}

// Leaves the element open so the caller can add children; the caller must close it.
void QdeWriter::openPlainTextSelection(const Passage& passage, const RefiPlainText& positions) {
    open("PlainTextSelection");
    attribute("guid", RefiXml::newGuid());
    dates(passage, true);
    attribute("startPosition", number(positions.exportPosition(passage.getStart())));
    attribute("endPosition", number(positions.exportPosition(passage.getEnd())));
}

void QdeWriter::writeCoding(const Coding& coding, const RefiPlainText& positions) {
    const auto target = codeGuids_.find(coding.getCode().get());
    // Checked before anything is opened, so a skipped coding leaves no empty selection behind.
    if (target == codeGuids_.end()) {
        ++skippedCodings_;
        return;
    }
    openPlainTextSelection(coding, positions);
    open("Coding");
    attribute("guid", RefiXml::newGuid());
    dates(coding, false);
    open("CodeRef");
    attribute("targetGUID", target->second);
    close();
    close();
    close();
}

void QdeWriter::writeComment(const Comment& comment, const RefiPlainText& positions) {
    openPlainTextSelection(comment, positions);
    writeNoteRefs(comment, false);
    close();
}

// --- Notes -----------------------------------------------------------------------------------

void QdeWriter::writeNotes() {
    open("Notes");
    for (std::size_t i = textCount_; i < documentUuidMap_.size(); ++i) {
        const auto& [document, guid] = documentUuidMap_[i];
        const auto& memo = static_cast<const Memo&>(*document);
        open("Note");
        attribute("guid", guid);
        dates(memo, true);
        writePaths(guid);
        const auto codings = PassageRegistry::getCodings(&memo);
        // Notes can carry codings of their own; the position conversion is built only for those
        // that do.
        if (!codings.empty()) {
            const RefiPlainText positions(memo);
            for (const auto& coding : codings)
                if (coding)
                    writeCoding(*coding, positions);
        }
        close();
    }
    close();
}

// --- Sets ------------------------------------------------------------------------------------

void QdeWriter::writeGroups() {
    open("Sets");
    for (const auto& group : GroupRegistry::getAllGroups(project_))
        if (group)
            writeGroup(*group);
    close();
}

void QdeWriter::writeGroup(const Group& group) {
    open("Set");
    attribute("guid", RefiXml::newGuid());
    attribute("name", XmlEscape::attribute(group.getName()));
    for (const auto& memo : group.getMemos(Memoable::memosAndImpulses())) {
        if (!memo || !isPlainMemo(*memo))
            continue;
        // Only the first plain memo with text becomes the description; later ones are dropped, as
        // group memos get no "Note" either.
        const RefiPlainText plain(*memo);
        if (plain.text().empty())
            continue;
        open("Description");
        // The text goes directly into the buffer, so the start tag must be ended by hand, or the
        // text would land inside it.
        content();
        XmlEscape::appendText(out_, plain.text());
        close();
        break;
    }
    for (const auto& weak : group.getMember()) {
        // An expired member yields null, fails the cast and is passed over without being counted.
        // Only texts that have no guid count as skipped.
        const auto member = weak.lock();
        const auto* text = dynamic_cast<const Text*>(member.get());
        if (!text)
            continue; // codes and other kinds are not written
        const auto guid = textGuids_.find(text);
        if (guid == textGuids_.end()) {
            ++skippedMembers_;
            continue;
        }
        open("MemberSource");
        attribute("targetGUID", guid->second);
        close();
    }
    close();
}
