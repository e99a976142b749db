#pragma once

#include "export/docx/DocxOptions.h"
#include "export/docx/DocxProperties.h"
#include "utils/CoreColour.h"

#include <cstddef>
#include <memory>
#include <string>

class Code;

/// One paragraph (`w:p`) of a DOCX main document under construction: the runs appended so far,
/// the paragraph style id and extra paragraph properties. Every run is printed by the XML
/// library's printer, so the markup is well-formed and text is escaped whatever it holds;
/// characters that XML 1.0 forbids (control characters other than tab, line feed and carriage
/// return, U+FFFE, U+FFFF) and bytes that are not UTF-8 are dropped from texts.
/// All texts are UTF-8.
class DocxParagraph {
public:
    /// Run flags of `appendText`.
    static constexpr unsigned char FLAG_BOLD = 0x01;
    static constexpr unsigned char FLAG_ITALIC = 0x02;
    static constexpr unsigned char FLAG_UNDERLINE = 0x04;
    static constexpr unsigned char FLAG_STRIKE = 0x08;
    static constexpr unsigned char FLAG_COMMENT = 0x10;
    static constexpr unsigned char FLAG_AI_COMMENT = 0x20;
    static constexpr unsigned char FLAG_AI_EMPHASIS = 0x40;

    /// Colour of AI emphasis and the background of code names in code labels.
    static constexpr CoreColour AI_WORD_CLR{0, 128, 192};
    static constexpr CoreColour CODE_MANAGER_CODELABEL_BG_CLR{94, 94, 94};

    /// Style "kaStandard", or "kaMono" with `DocxOptions::textsMono`.
    explicit DocxParagraph(const DocxOptions& options = DocxOptions());

    /// A run with the properties of the set flags (AI emphasis: the character style and its
    /// colour; bold, italic, underline, strike-through; comment or AI-comment shading, the
    /// AI comment's when both are set), written in the schema's order; 0x80 selects none.
    void appendText(std::string text, unsigned char flags);
    /// A run with the character style; no run properties for an empty style.
    void appendTextWithCharStyle(std::string text, const std::string& charStyle);
    /// A run shaded with the background; an unset foreground is "auto".
    void appendColoredText(const std::string& text, const CoreColour& foreground,
                           const CoreColour& background);
    /// A code label: a space on the code's colour, then its name between spaces on dark grey.
    void appendCode(const std::shared_ptr<Code>& code);
    void addLineBreak();
    void addTab();
    void addPageBreak();
    /// Adds paragraph properties (XML of elements of `w:pPr`), written after the style in the
    /// schema's order, an element given twice merged into one (see `DocxProperties`). Throws
    /// std::invalid_argument when the fragment is not well-formed XML or holds what is no
    /// paragraph property (the style included); nothing is added then.
    void addProperty(const std::string& xml);
    void setStyle(const std::string& styleId) { style_ = styleId; }
    const std::string& getStyle() const { return style_; }
    /// No run appended yet (properties and style do not count).
    bool isEmpty() const;
    /// The whole `w:p` element.
    std::string toString() const;
    /// Appends the whole `w:p` element to the text.
    void appendTo(std::string& out) const;
    /// The length of the whole `w:p` element, not counting the style's escapes.
    std::size_t sizeHint() const;

    /// `<w:t xml:space="preserve">` with the escaped text.
    static std::string getTextElement(std::string text);
    /// The text without what XML 1.0 forbids and without bytes that are not UTF-8.
    static std::string xmlSafeText(const std::string& text);
    /// Six upper-case hexadecimal digits, red, green, blue.
    static std::string toHex(const CoreColour& colour);

private:
    /// `withProperties`: an empty `w:rPr` even without properties.
    void appendRun(const DocxProperties& properties, const std::string& text,
                   bool withProperties = false);

    std::string runs_;
    DocxProperties properties_{DocxProperties::Kind::PARAGRAPH};
    std::string style_;
};
