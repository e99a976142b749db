#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// An opaque RGB colour of the core, or no colour at all (unset). The model keeps its colours in
/// this type; the GUI layer converts to and from toolkit colours. Text form: "#RRGGBB".
class CoreColour {
public:
    /// No colour.
    constexpr CoreColour() = default;
    constexpr CoreColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
        : m_red(red), m_green(green), m_blue(blue), m_set(true) {}

    constexpr bool isSet() const { return m_set; }
    constexpr std::uint8_t red() const { return m_red; }
    constexpr std::uint8_t green() const { return m_green; }
    constexpr std::uint8_t blue() const { return m_blue; }

    /// red × 65536 + green × 256 + blue (0xRRGGBB); 0 when unset.
    constexpr std::uint32_t toInt() const {
        return m_set ? (std::uint32_t(m_red) << 16) | (std::uint32_t(m_green) << 8) | m_blue : 0;
    }

    /// Reads "#" followed by exactly six hexadecimal digits (either case). Anything else, such as
    /// an empty text, a missing "#", a short or long text or a blank, gives no value: the caller
    /// decides what a bad colour means (the model falls back to its default colour).
    static constexpr std::optional<CoreColour> fromHex(std::string_view text) {
        if (text.size() != 7 || text[0] != '#')
            return std::nullopt;
        int channels[3] = {};
        for (int c = 0; c < 3; ++c) {
            const int high = hexValue(text[1 + 2 * c]);
            const int low = hexValue(text[2 + 2 * c]);
            if (high < 0 || low < 0)
                return std::nullopt;
            channels[c] = high * 16 + low;
        }
        return CoreColour(std::uint8_t(channels[0]), std::uint8_t(channels[1]),
                          std::uint8_t(channels[2]));
    }

    /// "#" and six upper-case hexadecimal digits ("#044B9B"); empty when unset.
    std::string toHex() const { return m_set ? "#" + toHexDigits() : std::string(); }

    /// Six upper-case hexadecimal digits without "#" ("044B9B"); empty when unset.
    std::string toHexDigits() const {
        if (!m_set)
            return {};
        constexpr char digits[] = "0123456789ABCDEF";
        std::string out(6, '0');
        const std::uint8_t channels[3] = {m_red, m_green, m_blue};
        for (int c = 0; c < 3; ++c) {
            out[2 * c] = digits[channels[c] >> 4];
            out[2 * c + 1] = digits[channels[c] & 0xF];
        }
        return out;
    }

    /// Two unset colours are equal whatever their channels; a set colour never equals an unset one.
    friend constexpr bool operator==(const CoreColour& a, const CoreColour& b) {
        return a.m_set == b.m_set &&
               (!a.m_set || (a.m_red == b.m_red && a.m_green == b.m_green && a.m_blue == b.m_blue));
    }

private:
    static constexpr int hexValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    std::uint8_t m_red = 0;
    std::uint8_t m_green = 0;
    std::uint8_t m_blue = 0;
    bool m_set = false;
};

/// The palette of code colours that the colour dialog offers, 3 rows of 8, row by row.
inline constexpr std::array<CoreColour, 24> CODE_CLRS{{
    {210, 162, 215}, {152, 187, 223}, {183, 252, 189}, {220, 238, 127}, {242, 255, 127},
    {255, 167, 133}, {255, 194, 224}, {255, 255, 255}, {186, 79, 147},  {73, 147, 199},
    {7, 192, 178},   {124, 179, 33},  {235, 218, 114}, {239, 124, 0},   {224, 0, 43},
    {165, 165, 165}, {102, 0, 165},   {4, 75, 155},    {7, 146, 112},   {29, 106, 50},
    {242, 201, 53},  {154, 76, 37},   {128, 7, 18},    {0, 0, 0},
}};

/// The colour of a new code, and of a code whose stored colour is empty or missing.
inline constexpr CoreColour CODE_DEFAULT_CLR = CODE_CLRS[17];

/// The colour shown for "no code" (also the neutral counter colour of the AI prompt).
inline constexpr CoreColour NULL_CODE_CLR{190, 190, 190};
