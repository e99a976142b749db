#pragma once

#include <string>

/// What an exporter writes a document through: paragraphs, headings and runs of UTF-8 text.
/// Every operation returns the builder, so calls can be chained.
class DocumentBuilder {
public:
    virtual ~DocumentBuilder() = default;

    virtual DocumentBuilder& addText(std::string text) = 0;
    /// A run with the run flags of `DocxParagraph`.
    virtual DocumentBuilder& addText(std::string text, unsigned char flags) = 0;
    virtual DocumentBuilder& newPage() = 0;
    virtual DocumentBuilder& newStandardParagraph() = 0;
    virtual DocumentBuilder& newMemoParagraph() = 0;
    virtual DocumentBuilder& newCommentParagraph() = 0;
    virtual DocumentBuilder& newLine() = 0;
    virtual DocumentBuilder& insertTitle(std::string text) = 0;
    virtual DocumentBuilder& insertSubtitle(std::string text) = 0;
    virtual DocumentBuilder& insertHeading(std::string text, unsigned char level) = 0;

protected:
    DocumentBuilder() = default;
    DocumentBuilder(const DocumentBuilder&) = default;
    DocumentBuilder& operator=(const DocumentBuilder&) = default;
};
