// The measurer of the editor benchmarks (fixed advances: 10 px, bold 11 px; 20 px lines) and
// their generated paragraph.
#pragma once

#include "editorcore/EditorTextMeasurer.h"
#include "utils/kastr.h"

#include <random>

class FixedAdvanceMeasurer : public EditorTextMeasurer {
public:
    TextExtent getTextExtent(const kastr& text, const TextFont& font) override {
        return {static_cast<int>(text.size()) * ((font.style & 1) ? 11 : 10), 20};
    }
    int getAverageCharWidth(const TextFont&) override { return 10; }
    int getCharHeight(const TextFont&) override { return 20; }
};

/// Words of two to nine letters, with a comma now and then (the same text for one length).
inline kastr benchParagraph(std::size_t length) {
    std::mt19937 random(7);
    kastr text;
    while (text.size() < length) {
        const int word = 2 + static_cast<int>(random() % 8);
        for (int i = 0; i < word && text.size() < length; ++i)
            text += static_cast<kachar>(u'a' + random() % 26);
        if (text.size() < length)
            text += random() % 9 == 0 ? u',' : u' ';
    }
    return text;
}
