#pragma once

#include "import/rtf/KaDocument.h"
#include "import/rtf/RtfGrammar.h"

#include <optional>
#include <string>

namespace rtftest {

/// One line of KaDocument::toString.
inline std::string te(const std::string& text, const std::string& commands = "") {
    return "<te text=\"" + text + "\" commands=\"" + commands + "\" />\n";
}

/// The model's toString after a successful parse; nothing after a failed one.
inline std::optional<std::string> parsed(const std::string& rtf) {
    ka::rtf::KaDocument doc;
    if (!ka::rtf::parser::parseRtf(rtf, doc))
        return std::nullopt;
    return doc.toString();
}

/// The concatenated text of all elements after a successful parse.
inline std::optional<std::string> parsedText(const std::string& rtf) {
    ka::rtf::KaDocument doc;
    if (!ka::rtf::parser::parseRtf(rtf, doc))
        return std::nullopt;
    std::string text;
    for (auto it = doc.getElementsBegin(); it != doc.getElementsEnd(); ++it)
        text += (*it)->text();
    return text;
}

} // namespace rtftest
