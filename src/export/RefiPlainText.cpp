/*
 * Renders a document once, keeping the text and the edits made on the way, so that positions are
 * later mapped without reading the document again.
 */
#include "export/RefiPlainText.h"

#include "data/Document.h"
#include "data/MarkerWriter.h"
#include "utils/Utf16.h"
#include "xml/XmlStrings.h"

#include <vector>

namespace {

MarkerWriterOptions refiOptions() {
    MarkerWriterOptions options;
    options.displayTimes = false;
    options.paragraphBreak = u"\n";
    options.unifyLineEnds = true;
    options.loneSurrogates = MarkerWriterOptions::LoneSurrogate::REPLACE;
    return options;
}

} // namespace

// The lambda fills text_ while map_ is being initialised, so text_ must stay declared before map_.
RefiPlainText::RefiPlainText(const Document& document)
    : map_([&] {
          std::vector<TextReplacementMap::Edit> edits;
          text_ = MarkerWriter::write(document, Range(0, document.getContentLength()),
                                      refiOptions(), &edits);
          return TextReplacementMap(std::move(edits), true);
      }()) {}

std::string RefiPlainText::utf8() const {
    return XmlStrings::toUtf8(text_);
}

int RefiPlainText::exportPosition(int contentPosition) const {
    // With "Ann: " written for a speaker marker at content position 0, position 1 becomes 5.
    const int units = map_.mapPosition(contentPosition, true);
    if constexpr (!countsCodePoints) {
        return units;
    } else {
        int points = 0;
        // A surrogate pair counts once, at its high half: a letter and a pair, 3 units, give 2.
        for (int i = 0; i < units && i < static_cast<int>(text_.size()); ++i)
            if (!(Utf16::isLowSurrogate(text_[i]) && i > 0 && Utf16::isHighSurrogate(text_[i - 1])))
                ++points;
        return points;
    }
}
