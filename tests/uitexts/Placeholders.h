#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The placeholders of a UI text, in the two styles the program fills:
/// - printf conversions `%s`, `%ls`, `%d`, `%i` (in order; a translation keeps them in number,
///   kind and order);
/// - named tokens, a lower-case name of at least three letters or digits between percent signs
///   (`%code%`, `%code1%`, `%hotkey%`), replaced by name, so their order may change.
/// `%%` is a literal percent sign. Any other percent sign is stray: harmless in a text that is
/// not formatted, but a formatted text would hand it to printf.
struct Placeholders {
    std::vector<std::u16string> conversions;
    std::vector<std::u16string> tokens; ///< sorted, repeats kept
    int strayPercents = 0;
    /// Stray percent signs followed by a letter: they look like a conversion the program does
    /// not use (a typo such as "%x" or "%S").
    int suspiciousPercents = 0;

    static Placeholders of(std::u16string_view text);
};
