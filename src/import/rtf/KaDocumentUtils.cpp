#include "import/rtf/KaDocumentUtils.h"

#include "data/Document.h"
#include "data/DocumentUtils.h"
#include "data/StyleList.h"
#include "import/rtf/KaDocument.h"
#include "utils/IncomingText.h"
#include "utils/Markers.h"
#include "utils/Utf16.h"

#include <utf8.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

/// UTF-16 of UTF-8 bytes; every invalid sequence becomes U+FFFD.
kastr utf8ToKastr(const std::string& bytes) {
    kastr out;
    out.reserve(bytes.size());
    auto it = bytes.begin();
    const auto end = bytes.end();
    while (it != end) {
        const auto before = it;
        try {
            Utf16::append(out, static_cast<char32_t>(utf8::next(it, end)));
        } catch (const utf8::exception&) {
            out.push_back(u'\uFFFD');
            // Skip the offending lead byte and any continuation bytes after it.
            it = before + 1;
            while (it != end && (static_cast<unsigned char>(*it) & 0xC0) == 0x80)
                ++it;
        }
    }
    return out;
}

/// Each run of line feeds and paragraph signs becomes one paragraph sign.
kastr collapseBreaks(const kastr& text) {
    kastr out;
    out.reserve(text.size());
    bool inRun = false;
    for (const kachar c : text) {
        if (c == NEW_LIGN_CHAR || c == PAR_CHAR) {
            if (!inRun)
                out.push_back(PAR_CHAR);
            inRun = true;
        } else {
            out.push_back(c);
            inRun = false;
        }
    }
    return out;
}

int styleOf(CommandEnum command) {
    switch (command) {
    case COMMAND_BOLD:
        return STYLE_BOLD;
    case COMMAND_ITALIC:
        return STYLE_ITALIC;
    case COMMAND_UNDERLINE:
        return STYLE_UNDERLINE;
    case COMMAND_STRIKETHROUGH:
        return STYLE_STRIKETHROUGH;
    default:
        return 0;
    }
}

} // namespace

void KaDocumentUtils::kadocToDoc(const ka::rtf::KaDocument& kadoc,
                                 const std::shared_ptr<Document>& document, bool keepBreaks) {
    if (!document)
        return;
    fill(document, kadocToContent(kadoc, keepBreaks));
}

KaDocumentUtils::Content KaDocumentUtils::kadocToContent(const ka::rtf::KaDocument& kadoc,
                                                         bool keepBreaks) {
    const kastr parSign(PAR_SIGN);
    Content result;
    kastr& content = result.text;
    // Collected per flag and normalised once: adding range by range would sort the growing
    // list again for every run of a long formatted text.
    std::map<int, std::vector<Range>> ranges;
    bool previousWasLonePar = false;
    for (auto it = kadoc.getElementsBegin(); it != kadoc.getElementsEnd(); ++it) {
        const auto& element = **it;
        // Marker characters in a file from outside would stand as markers with nothing behind.
        kastr converted = utf8ToKastr(element.text());
        cleanIncomingTextInPlace(converted);
        const bool lonePar = converted == parSign;
        if (lonePar && previousWasLonePar && !keepBreaks)
            continue;
        previousWasLonePar = lonePar;
        const kastr piece = keepBreaks ? converted : collapseBreaks(converted);
        const int offset = static_cast<int>(content.size());
        const int length = static_cast<int>(piece.size());
        content += piece;
        for (auto c = element.getActiveCommandsBegin(); c != element.getActiveCommandsEnd(); ++c)
            if (const int style = styleOf((*c)->getCommandEnum()); style && length > 0)
                ranges[style].emplace_back(offset, length);
    }
    StyleList styles;
    for (auto& [style, list] : ranges)
        styles.setStyleRanges(style, std::move(list));
    result.paraStarts = DocumentUtils::getParaStartsFromParaSeps(content);
    if (!result.paraStarts.empty() &&
        result.paraStarts.back() == static_cast<int>(content.size())) {
        result.paraStarts.pop_back();
        content.pop_back();
    }
    // A style over the dropped final paragraph sign ends with the content.
    result.styles = styles.clippedTo(Range(0, static_cast<int>(content.size())));
    return result;
}

void KaDocumentUtils::fill(const std::shared_ptr<Document>& document, const Content& content) {
    if (!document)
        return;
    document->insertTextWithParStarts(0, content.text, content.paraStarts);
    document->overrideStylings(content.styles);
}
