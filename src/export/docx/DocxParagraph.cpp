/*
 * Builds a paragraph as text: a run becomes markup as soon as it is appended, while the style and
 * the paragraph properties stay apart until appendTo puts them in front of the runs. Style and
 * properties can therefore still change after text was added, but an appended run cannot. Runs
 * with text meet in appendRun; breaks and tabs are added as fixed markup.
 */
#include "export/docx/DocxParagraph.h"

#include "data/Code.h"
#include "utils/Converter.h"

#include <tinyxml2.h>
#include <utf8.h>

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace {

/// Prints one element tree of the run markup without any layout white space.
class RunPrinter {
public:
    // With a null file the printer writes to memory; compact mode leaves out line breaks and
    // indentation.
    RunPrinter() : printer_(nullptr, true) {}
    RunPrinter& open(const char* name) {
        printer_.OpenElement(name, true);
        return *this;
    }
    RunPrinter& attribute(const char* name, const std::string& value) {
        printer_.PushAttribute(name, value.c_str());
        return *this;
    }
    RunPrinter& close() {
        printer_.CloseElement(true);
        return *this;
    }
    RunPrinter& empty(const char* name) { return open(name).close(); }
    RunPrinter& text(const std::string& content) {
        open("w:t").attribute("xml:space", "preserve");
        // The printer escapes markup characters but does not remove control characters, so the
        // text is filtered first. The attribute above has to be pushed before the text, and it
        // keeps leading and trailing spaces from being lost.
        printer_.PushText(DocxParagraph::xmlSafeText(content).c_str());
        return close();
    }
    std::string str() const { return printer_.CStr(); }
    std::string_view view() const {
        // CStrSize counts the terminating null, hence the minus one. The view points into the
        // printer's buffer, so it must be used before the printer is written to again or
        // destroyed.
        return std::string_view(printer_.CStr(), static_cast<std::size_t>(printer_.CStrSize() - 1));
    }

private:
    tinyxml2::XMLPrinter printer_;
};

} // namespace

DocxParagraph::DocxParagraph(const DocxOptions& options)
    : style_(options.textsMono ? "kaMono" : "kaStandard") {}

std::string DocxParagraph::toHex(const CoreColour& colour) {
    // Six digits and the null need seven bytes. The colour {0, 128, 192} gives "0080C0".
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", colour.red(), colour.green(), colour.blue());
    return hex;
}

void DocxParagraph::appendRun(const DocxProperties& properties, const std::string& text,
                              bool withProperties) {
    runs_ += "<w:r>";
    // The empty element appears just when the caller asks for it: appendText with flags 0x80 sets
    // no property, yet writes an empty w:rPr, while flags 0 write none.
    if (properties.empty() && withProperties) {
        runs_ += "<w:rPr/>";
    } else if (!properties.empty()) {
        runs_ += "<w:rPr>";
        properties.appendTo(runs_);
        runs_ += "</w:rPr>";
    }
    RunPrinter element;
    element.text(text);
    runs_ += element.view();
    runs_ += "</w:r>";
}

void DocxParagraph::appendText(std::string text, unsigned char flags) {
    // The order of the set calls does not shape the output, as DocxProperties sorts by schema
    // position: w:u is set before w:strike but written after it. Setting w:shd a second time
    // replaces the fill of the first.
    DocxProperties properties(DocxProperties::Kind::RUN);
    if (flags & FLAG_AI_EMPHASIS) {
        properties.set("w:rStyle", {{"w:val", "kaAIEmphasisChar"}});
        properties.set("w:color", {{"w:val", toHex(AI_WORD_CLR)}});
    }
    if (flags & FLAG_BOLD)
        properties.set("w:b");
    if (flags & FLAG_ITALIC)
        properties.set("w:i");
    if (flags & FLAG_UNDERLINE)
        properties.set("w:u", {{"w:val", "single"}});
    if (flags & FLAG_STRIKE)
        properties.set("w:strike");
    // A run both commented and AI-commented is shaded once, with the AI comment's fill.
    for (const auto& [flag, fill] :
         {std::pair{FLAG_COMMENT, "F6F6F0"}, std::pair{FLAG_AI_COMMENT, "E9F1F5"}})
        if (flags & flag)
            properties.set("w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", fill}});
    appendRun(properties, text, flags != 0);
}

void DocxParagraph::appendTextWithCharStyle(std::string text, const std::string& charStyle) {
    DocxProperties properties(DocxProperties::Kind::RUN);
    if (!charStyle.empty())
        properties.set("w:rStyle", {{"w:val", charStyle}});
    appendRun(properties, text);
}

void DocxParagraph::appendColoredText(const std::string& text, const CoreColour& foreground,
                                      const CoreColour& background) {
    DocxProperties properties(DocxProperties::Kind::RUN);
    // The w:color of a shading is the colour of its pattern, not of the text; with "clear" no
    // pattern is drawn and the fill shows.
    properties.set("w:shd", {{"w:val", "clear"},
                             {"w:color", foreground.isSet() ? toHex(foreground) : "auto"},
                             {"w:fill", toHex(background)}});
    appendRun(properties, text);
}

void DocxParagraph::appendCode(const std::shared_ptr<Code>& code) {
    if (!code)
        return;
    appendColoredText(" ", CoreColour(), code->getColour());
    appendColoredText(" " + Converter::kastr2str(code->getName()) + " ", CoreColour(),
                      CODE_MANAGER_CODELABEL_BG_CLR);
}

void DocxParagraph::addLineBreak() {
    runs_ += "<w:r><w:br/></w:r>";
}

void DocxParagraph::addTab() {
    runs_ += "<w:r><w:tab/></w:r>";
}

void DocxParagraph::addPageBreak() {
    runs_ += "<w:r><w:br w:type=\"page\"/></w:r>";
}

void DocxParagraph::addProperty(const std::string& xml) {
    properties_.addXml(xml);
}

bool DocxParagraph::isEmpty() const {
    // A break, a tab or a run with an empty text also counts as content.
    return runs_.empty();
}

std::string DocxParagraph::toString() const {
    std::string out;
    out.reserve(sizeHint());
    appendTo(out);
    return out;
}

// The 46 is the fixed markup: 12 characters of opening tags, 20 of w:pStyle without its value, 14
// of closing tags. The share of the properties allows six bytes for each byte of an attribute
// value, the length of an escaped quotation mark, so the sum can exceed what is written.
std::size_t DocxParagraph::sizeHint() const {
    // <w:p><w:pPr><w:pStyle w:val="STYLE"/>PROPERTIES</w:pPr>RUNS</w:p>
    return 46 + style_.size() + properties_.sizeHint() + runs_.size();
}

void DocxParagraph::appendTo(std::string& out) const {
    RunPrinter head;
    // The printer escapes the style id. The schema wants w:pStyle first, so it goes out before the
    // other properties.
    head.open("w:pStyle").attribute("w:val", style_).close();
    out += "<w:p><w:pPr>";
    out += head.view();
    properties_.appendTo(out);
    out += "</w:pPr>";
    out += runs_;
    out += "</w:p>";
}

std::string DocxParagraph::getTextElement(std::string text) {
    RunPrinter element;
    element.text(text);
    return element.str();
}

std::string DocxParagraph::xmlSafeText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    auto it = text.begin();
    // Each round copies one valid stretch and skips one bad byte: for a, 0x01, b, 0xFF, c the
    // first round keeps a and b and drops 0x01 as forbidden, then 0xFF is stepped over and the
    // second round adds c.
    while (it != text.end()) {
        // A valid stretch, then one byte that is not UTF-8 (dropped).
        const auto invalid = utf8::find_invalid(it, text.end());
        while (it != invalid) {
            const auto start = it;
            // Unchecked decoding is enough because find_invalid has already validated this
            // stretch. It moves the iterator past the whole character, so the bytes from start are
            // copied as they were.
            const char32_t cp = utf8::unchecked::next(it);
            const bool forbidden = (cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0D) ||
                                   cp == 0xFFFE || cp == 0xFFFF;
            if (!forbidden)
                out.append(start, it);
        }
        // At the end of the text there is no bad byte to skip, and stepping further would pass the
        // end.
        if (it != text.end())
            ++it;
    }
    return out;
}
