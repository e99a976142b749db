/*
 * Turns a document into a DOCX package by feeding its tokens to a fresh DocxBuilder for each
 * export, then having the builder write either to a file or into memory. The public entry points
 * all end in the same filling step, so file and in-memory exports share their content and
 * settings.
 */
#include "export/docx/DocxTextExporter.h"

#include "data/Text.h"
#include "export/docx/DocxBuilder.h"
#include "export/docx/DocxExporterBase.h"
#include "utils/Converter.h"

#include <sstream>

void DocxTextExporter::doExport(const std::shared_ptr<Text>& text,
                                const std::filesystem::path& target) {
    // The cast picks the Document overload; passing the Text pointer on unchanged would call this
    // same function again without end.
    doExport(std::static_pointer_cast<Document>(text), target);
}

void DocxTextExporter::doExport(const std::shared_ptr<Document>& document,
                                const std::filesystem::path& target) {
    DocxBuilder builder(docxOptions_);
    fill(document, builder);
    builder.writeDocx(target);
}

std::string DocxTextExporter::exportToPackage(const std::shared_ptr<Document>& document) {
    DocxBuilder builder(docxOptions_);
    fill(document, builder);
    // Room for the embedded fonts and the fixed parts up front: grown by doubling instead, the
    // package was copied several times on its way.
    std::string room;
    room.reserve(DocxBuilder::packageSizeHint());
    // The moved string is still empty, so writing starts at offset 0 and only its capacity is
    // used.
    std::ostringstream out(std::move(room), std::ios::binary | std::ios::out);
    builder.writePackage(out);
    return std::move(out).str();
}

std::string DocxTextExporter::exportToBytes(const std::shared_ptr<Text>& text) {
    return exportToPackage(text);
}

void DocxTextExporter::fill(const std::shared_ptr<Document>& document, DocxBuilder& builder) {
    DocumentTokenizer tokenizer(document, timestampStyle_, useTimeOffset_);
    int paragraphs = 0;
    for (const auto& token : tokenizer.getAllTokens()) {
        if (token.isParaStart()) {
            builder.newStandardParagraph();
            ++paragraphs;
        }
        if (token.isNewline())
            builder.newLine();
        // The number must follow the opening of its paragraph and precede the token's own text;
        // the third paragraph start gives "3." and a tab.
        if (withParaNumbers_ && token.isParaStart())
            builder.addText(std::to_string(paragraphs) + ".\t");
        builder.addText(DocxExporterBase::runText(token.getContent()),
                        static_cast<unsigned char>(token.getStylings()));
    }
    // An unset answer is not equal to true, so nothing is removed then.
    if (builder.isParaEmpty() == std::optional<bool>(true))
        builder.removeLastParagraph();
}
