#include "export/docx/DocxParagraph.h"

#include "data/Code.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace {

/// Prints one element tree of the run markup without any layout white space.
class RunPrinter {
public:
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
        printer_.PushText(DocxParagraph::xmlSafeText(content).c_str());
        return close();
    }
    std::string str() const { return printer_.CStr(); }
    std::string_view view() const {
        return std::string_view(printer_.CStr(), static_cast<std::size_t>(printer_.CStrSize() - 1));
    }

private:
    tinyxml2::XMLPrinter printer_;
};

bool preferenceOn(const char* key) {
    return mainPrefs && mainPrefs->keyExists(key) && mainPrefs->GetPrefBool(key);
}

} // namespace

DocxParagraph::DocxParagraph()
    : style_(preferenceOn(PREFID_TEXT_IN_FIXED_WIDTH) || preferenceOn(PREFID_TEXT_AS_MONO)
                 ? "kaMono"
                 : "kaStandard") {}

std::string DocxParagraph::toHex(const CoreColour& colour) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", colour.red(), colour.green(), colour.blue());
    return hex;
}

void DocxParagraph::appendRun(const DocxProperties& properties, const std::string& text,
                              bool withProperties) {
    runs_ += "<w:r>";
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
    return runs_.empty();
}

std::string DocxParagraph::toString() const {
    std::string out;
    out.reserve(sizeHint());
    appendTo(out);
    return out;
}

std::size_t DocxParagraph::sizeHint() const {
    // <w:p><w:pPr><w:pStyle w:val="STYLE"/>PROPERTIES</w:pPr>RUNS</w:p>
    return 46 + style_.size() + properties_.sizeHint() + runs_.size();
}

void DocxParagraph::appendTo(std::string& out) const {
    RunPrinter head;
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
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07u;
        }
        bool valid = length > 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (valid &&
            ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            valid = false;
        if (!valid) {
            ++i; // not UTF-8: dropped
            continue;
        }
        const bool forbidden = (cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0D) ||
                               (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF;
        if (!forbidden)
            out.append(text, i, length);
        i += length;
    }
    return out;
}
