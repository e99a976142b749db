/*
 * Builds the whole codebook tree in the constructor; nothing is added later. The constructor sets
 * up the root element with its "Codes", then hands each child of the root code to a recursive step
 * that writes one element and descends into its children. The root code itself gets no element.
 * With a null project or no root code the document keeps an empty "Codes".
 */
#include "export/QdcWriter.h"

#include "data/Code.h"
#include "data/DataItemType.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "export/RefiXml.h"
#include "utils/Markers.h"
#include "utils/Version.h"
#include "xml/XmlEscape.h"

#include <tinyxml2.h>

// Entity processing is switched off (false), so tinyxml2 prints values as they stand. Names and
// descriptions must be escaped before they are set, or a name like "A & B" would give malformed
// XML.
QdcWriter::QdcWriter(const std::shared_ptr<Project>& project)
    : project_(project),
      document_(std::make_unique<tinyxml2::XMLDocument>(false, tinyxml2::PRESERVE_WHITESPACE)) {
    document_->InsertEndChild(document_->NewDeclaration());
    codeBookElement_ = document_->NewElement("CodeBook");
    codeBookElement_->SetAttribute("xmlns", RefiXml::CODEBOOK_NAMESPACE);
    codeBookElement_->SetAttribute("xmlns:xsi", RefiXml::XSI_NAMESPACE);
    codeBookElement_->SetAttribute("xsi:schemaLocation", (std::string(RefiXml::CODEBOOK_NAMESPACE) +
                                                          " " + RefiXml::CODEBOOK_SCHEMA_LOCATION)
                                                             .c_str());
    codeBookElement_->SetAttribute("origin", PRODUCT_VERSION);
    document_->InsertEndChild(codeBookElement_);
    codesElement_ = document_->NewElement("Codes");
    codeBookElement_->InsertEndChild(codesElement_);
    const std::shared_ptr<Code> root = project_ ? project_->getRootCode() : nullptr;
    if (root)
        for (const auto& code : root->getChildren())
            if (code)
                addCode(code, codesElement_);
}

QdcWriter::~QdcWriter() = default;

bool QdcWriter::hasCodes() const {
    return codesElement_->FirstChildElement("Code") != nullptr;
}

void QdcWriter::addCode(const std::shared_ptr<Code>& code, tinyxml2::XMLElement* parent) {
    tinyxml2::XMLElement* element = document_->NewElement("Code");
    element->SetAttribute("name", XmlEscape::attribute(code->getName()).c_str());
    element->SetAttribute("color", code->getColourString().c_str());
    element->SetAttribute("guid", RefiXml::newGuid().c_str());
    element->SetAttribute("isCodable", "true");
    bool hasPlainMemo = false;
    std::u16string description;
    for (const auto& memo : code->getMemos(Memoable::memosAndImpulses())) {
        if (!memo || !memo->TypedObject<DataItemType>::matchesExactType(DataItemType::Memo))
            continue;
        hasPlainMemo = true;
        // Memos "", "A", "B" give "A\n\nB": the empty first one brings no separator.
        if (!description.empty())
            description += u"\n\n";
        description += memo->getContent();
    }
    // The flag decides, not the text: a code whose plain memos are all empty still gets an empty
    // "Description".
    if (hasPlainMemo) {
        for (char16_t& c : description)
            if (c == PAR_CHAR)
                c = u'\n';
        tinyxml2::XMLElement* text = document_->NewElement("Description");
        text->SetText(XmlEscape::text(description).c_str());
        element->InsertEndChild(text);
    }
    parent->InsertEndChild(element);
    for (const auto& child : code->getChildren())
        if (child)
            addCode(child, element);
}
