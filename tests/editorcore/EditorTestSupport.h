#pragma once

#include "editorcore/EditorTextMeasurer.h"
#include "editorcore/StyledToken.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

/// Measures with fixed advances per UTF-16 code unit (10 px, bold 11 px), a kerning table for
/// chosen pairs and a line height of 20 px (bold 24 px), everything scaled by the zoom; counts
/// and records its calls.
class FakeMeasurer : public EditorTextMeasurer {
public:
    std::map<std::pair<kachar, kachar>, int> kerningPairs{{{u'A', u'V'}, 3}, {{u'T', u'o'}, 2}};
    std::vector<kastr> measured;
    int extentCalls = 0;
    int charWidthCalls = 0;
    int charHeightCalls = 0;

    static int advance(const TextFont& font) {
        return static_cast<int>(((font.style & 1) ? 11 : 10) * font.zoom);
    }
    static int lineHeight(const TextFont& font) {
        return static_cast<int>(((font.style & 1) ? 24 : 20) * font.zoom);
    }

    TextExtent getTextExtent(const kastr& text, const TextFont& font) override {
        ++extentCalls;
        measured.push_back(text);
        int width = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            width += advance(font);
            if (i > 0) {
                const auto k = kerningPairs.find({text[i - 1], text[i]});
                if (k != kerningPairs.end())
                    width -= k->second;
            }
        }
        return {width, lineHeight(font)};
    }
    int getAverageCharWidth(const TextFont& font) override {
        ++charWidthCalls;
        return advance(font);
    }
    int getCharHeight(const TextFont& font) override {
        ++charHeightCalls;
        return lineHeight(font);
    }
    void reset() {
        measured.clear();
        extentCalls = charWidthCalls = charHeightCalls = 0;
    }
};

class FakeImage : public TokenImage {
public:
    explicit FakeImage(kastr t) : text(std::move(t)) {}
    bool isValid() const override { return valid; }
    kastr text;
    bool valid = true;
};

/// Makes a new image for every call and counts them.
class FakeRenderer : public TokenRenderer {
public:
    int renders = 0;
    std::shared_ptr<TokenImage> render(const StyledToken& token, const TextFont&) override {
        ++renders;
        return std::make_shared<FakeImage>(token.getText());
    }
};
