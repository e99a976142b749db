/*
 * Derives all names once, in the constructor, from a colour number and a tree coordinate.
 */
#include "files/CodeStyle.h"

#include <algorithm>

CodeStyle::CodeStyle() : CodeStyle(0, {}) {}

CodeStyle::CodeStyle(int colourNumber, const std::vector<int>& coordinate) {
    for (std::size_t i = 0; i < coordinate.size(); ++i) {
        if (i > 0)
            coordinate_ += "-";
        coordinate_ += std::to_string(coordinate[i]);
    }
    // {1, 4, 2} gives the coordinate "1-4-2" and the id "c_1_4_2".
    std::string id = coordinate_.empty() ? std::string("0") : coordinate_;
    std::replace(id.begin(), id.end(), '-', '_');
    codeId_ = "c_" + id;
    borderStyle_ = "bc" + std::to_string(colourNumber);
    backgroundStyle_ = "bgc" + std::to_string(colourNumber);
    textStyle_ = "tc" + std::to_string(colourNumber);
    // The level is the depth less one, so {1, 4, 2} gives 2; the empty case avoids wrapping the
    // unsigned size below zero.
    int level = coordinate.empty() ? 0 : static_cast<int>(coordinate.size()) - 1;
    indentStyle_ = "indent-level" + std::to_string(level);
}
