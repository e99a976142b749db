#include "export/QdeWriter.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "export/RefiXml.h"
#include "utils/Version.h"
#include "xml/XmlEscape.h"

#include <tinyxml2.h>
#include <wx/log.h>

#include <charconv>
#include <stdexcept>

namespace {

bool isPlainMemo(const Memo& memo) {
    return memo.TypedObject<DataItemType>::matchesExactType(DataItemType::Memo);
}

// The plain memos of an owner that have content, in the owner's order.
std::vector<std::shared_ptr<Memo>> notesOf(const Memoable& owner) {
    std::vector<std::shared_ptr<Memo>> notes;
    for (const auto& memo : owner.getMemos(Memoable::memosAndImpulses()))
        if (memo && isPlainMemo(*memo) && memo->getContentLength() > 0)
            notes.push_back(memo);
    return notes;
}

void setNumber(tinyxml2::XMLElement* element, const char* name, long long value) {
    char buf[24];
    *std::to_chars(buf, buf + sizeof buf - 1, value).ptr = '\0';
    element->SetAttribute(name, buf);
}

} // namespace

QdeWriter::QdeWriter(const std::shared_ptr<Project>& project, bool richText)
    // Entities are not processed by the library: every value is escaped with XmlEscape.
    : project_(project), richText_(richText),
      document_(std::make_unique<tinyxml2::XMLDocument>(false, tinyxml2::PRESERVE_WHITESPACE)) {
    document_->InsertEndChild(document_->NewDeclaration());
    projectElement_ = document_->NewElement("Project");
    projectElement_->SetAttribute("xmlns", RefiXml::PROJECT_NAMESPACE);
    projectElement_->SetAttribute("xmlns:xsi", RefiXml::XSI_NAMESPACE);
    projectElement_->SetAttribute(
        "xsi:schemaLocation",
        (std::string(RefiXml::PROJECT_NAMESPACE) + " " + RefiXml::PROJECT_SCHEMA_LOCATION).c_str());
    projectElement_->SetAttribute("origin", PRODUCT_VERSION);
    projectElement_->SetAttribute("name", "");
    document_->InsertEndChild(projectElement_);
    notesElement_ = document_->NewElement("Notes");

    if (!project_)
        return;
    const std::shared_ptr<Code> root = project_->getRootCode();
    if (root && !root->getChildren().empty())
        buildCodebook();
    if (!DocumentRegistry::getAllTexts(project_).empty())
        buildSources();
    buildNoteRefs();
    if (notesElement_->FirstChild())
        projectElement_->InsertEndChild(notesElement_);
    if (!GroupRegistry::getAllGroups(project_).empty())
        buildGroups();
    if (skippedCodings_ > 0 || skippedMembers_ > 0)
        wxLogWarning("REFI-QDA export: left out %d codings of codes outside the code tree and %d "
                     "group members that are not exported texts",
                     skippedCodings_, skippedMembers_);
}

// An unattached "Notes" element goes with the document.
QdeWriter::~QdeWriter() = default;

tinyxml2::XMLDocument& QdeWriter::getDocument(const std::string& projectName) {
    if (!document_)
        throw std::logic_error("The project document was released");
    std::string escaped;
    XmlEscape::appendAttributeUtf8(escaped, projectName);
    projectElement_->SetAttribute("name", escaped.c_str());
    return *document_;
}

void QdeWriter::releaseDocument() {
    projectElement_ = nullptr;
    notesElement_ = nullptr;
    document_.reset();
}

const RefiPlainText& QdeWriter::getPlainText(const Document& document) {
    auto& slot = exportPositions_[&document];
    if (!slot)
        slot = std::make_unique<RefiPlainText>(document);
    return *slot;
}

void QdeWriter::setPaths(Element* element, const std::string& guid) {
    element->SetAttribute("plainTextPath",
                          (std::string(RefiXml::INTERNAL_PREFIX) + guid + ".txt").c_str());
    if (richText_)
        element->SetAttribute("richTextPath",
                              (std::string(RefiXml::INTERNAL_PREFIX) + guid + ".docx").c_str());
}

void QdeWriter::setText(Element* element, const std::u16string& text) {
    element->SetText(XmlEscape::text(text).c_str());
}

// --- Codes -----------------------------------------------------------------------------------

void QdeWriter::buildCodebook() {
    Element* codeBook = document_->NewElement("CodeBook");
    Element* codes = document_->NewElement("Codes");
    codeBook->InsertEndChild(codes);
    for (const auto& code : project_->getRootCode()->getChildren())
        if (code)
            codes->InsertEndChild(buildCodeElement(code));
    projectElement_->InsertEndChild(codeBook);
}

QdeWriter::Element* QdeWriter::buildCodeElement(const std::shared_ptr<Code>& code) {
    const std::string guid = RefiXml::newGuid();
    Element* element = document_->NewElement("Code");
    element->SetAttribute("guid", guid.c_str());
    element->SetAttribute("name", XmlEscape::attribute(code->getName()).c_str());
    element->SetAttribute("isCodable", "true");
    element->SetAttribute("color", code->getColourString().c_str());
    if (code->hasMemos())
        noteOwners_.push_back({code, element, true});
    for (const auto& child : code->getChildren())
        if (child)
            element->InsertEndChild(buildCodeElement(child));
    codeGuids_.emplace(code.get(), guid);
    return element;
}

// --- Sources and selections ------------------------------------------------------------------

void QdeWriter::buildSources() {
    Element* sources = document_->NewElement("Sources");
    for (const auto& text : DocumentRegistry::getAllTexts(project_))
        if (text)
            sources->InsertEndChild(buildTextSourceElement(text));
    projectElement_->InsertEndChild(sources);
}

QdeWriter::Element* QdeWriter::buildTextSourceElement(const std::shared_ptr<Text>& text) {
    const std::string guid = RefiXml::newGuid();
    Element* element = document_->NewElement("TextSource");
    element->SetAttribute("guid", guid.c_str());
    RefiXml::addRefiDates(element, *text, true);
    element->SetAttribute("name", XmlEscape::attribute(text->getName()).c_str());
    setPaths(element, guid);
    for (const auto& coding : PassageRegistry::getCodings(text.get()))
        if (Element* selection = coding ? buildCoding(*coding) : nullptr)
            element->InsertEndChild(selection);
    for (const auto& comment : PassageRegistry::getComments(text.get()))
        if (comment)
            element->InsertEndChild(buildComment(comment));
    if (text->hasMemos())
        noteOwners_.push_back({text, element, false});
    textGuids_.emplace(text.get(), guid);
    documentUuidMap_.emplace_back(text, guid);
    return element;
}

QdeWriter::Element* QdeWriter::buildPlainTextSelection(const Passage& passage) {
    const RefiPlainText& positions = getPlainText(*passage.getDocument());
    Element* selection = document_->NewElement("PlainTextSelection");
    selection->SetAttribute("guid", RefiXml::newGuid().c_str());
    RefiXml::addRefiDates(selection, passage, true);
    setNumber(selection, "startPosition", positions.exportPosition(passage.getStart()));
    setNumber(selection, "endPosition", positions.exportPosition(passage.getEnd()));
    return selection;
}

QdeWriter::Element* QdeWriter::buildCoding(const Coding& coding) {
    const auto target = codeGuids_.find(coding.getCode().get());
    if (target == codeGuids_.end()) {
        ++skippedCodings_;
        return nullptr;
    }
    Element* selection = buildPlainTextSelection(coding);
    Element* element = document_->NewElement("Coding");
    element->SetAttribute("guid", RefiXml::newGuid().c_str());
    RefiXml::addRefiDates(element, coding, false);
    Element* codeRef = document_->NewElement("CodeRef");
    codeRef->SetAttribute("targetGUID", target->second.c_str());
    element->InsertEndChild(codeRef);
    selection->InsertEndChild(element);
    return selection;
}

QdeWriter::Element* QdeWriter::buildComment(const std::shared_ptr<Comment>& comment) {
    Element* selection = buildPlainTextSelection(*comment);
    noteOwners_.push_back({comment, selection, false});
    return selection;
}

// --- Notes -----------------------------------------------------------------------------------

void QdeWriter::buildNoteRefs() {
    for (const NoteOwner& owner : noteOwners_) {
        for (const auto& memo : notesOf(*owner.owner)) {
            const std::string guid = buildMemo(memo);
            Element* noteRef = document_->NewElement("NoteRef");
            noteRef->SetAttribute("targetGUID", guid.c_str());
            if (owner.isCode)
                owner.element->InsertFirstChild(noteRef);
            else
                owner.element->InsertEndChild(noteRef);
            documentUuidMap_.emplace_back(memo, guid);
        }
    }
}

std::string QdeWriter::buildMemo(const std::shared_ptr<Memo>& memo) {
    const std::string guid = RefiXml::newGuid();
    Element* note = document_->NewElement("Note");
    note->SetAttribute("guid", guid.c_str());
    RefiXml::addRefiDates(note, *memo, true);
    setPaths(note, guid);
    for (const auto& coding : PassageRegistry::getCodings(memo.get()))
        if (Element* selection = coding ? buildCoding(*coding) : nullptr)
            note->InsertEndChild(selection);
    notesElement_->InsertEndChild(note);
    return guid;
}

// --- Sets ------------------------------------------------------------------------------------

void QdeWriter::buildGroups() {
    Element* sets = document_->NewElement("Sets");
    for (const auto& group : GroupRegistry::getAllGroups(project_))
        if (group)
            sets->InsertEndChild(buildGroupElement(*group));
    projectElement_->InsertEndChild(sets);
}

QdeWriter::Element* QdeWriter::buildGroupElement(const Group& group) {
    Element* element = document_->NewElement("Set");
    element->SetAttribute("guid", RefiXml::newGuid().c_str());
    element->SetAttribute("name", XmlEscape::attribute(group.getName()).c_str());
    for (const auto& memo : group.getMemos(Memoable::memosAndImpulses())) {
        if (!memo || !isPlainMemo(*memo))
            continue;
        const std::u16string& text = getPlainText(*memo).text();
        if (text.empty())
            continue;
        Element* description = document_->NewElement("Description");
        setText(description, text);
        element->InsertEndChild(description);
        break;
    }
    for (const auto& weak : group.getMember()) {
        const auto member = weak.lock();
        const auto* text = dynamic_cast<const Text*>(member.get());
        if (!text)
            continue; // codes and other kinds are not written
        const auto guid = textGuids_.find(text);
        if (guid == textGuids_.end()) {
            ++skippedMembers_;
            continue;
        }
        Element* source = document_->NewElement("MemberSource");
        source->SetAttribute("targetGUID", guid->second.c_str());
        element->InsertEndChild(source);
    }
    return element;
}
