/*
 * Lowers its own copies of both strings, one unit for one unit, so a position found there also
 * holds in the caller's text.
 */
#include "commands/CommandUtils.h"

#include <unicode/uchar.h>

#include <utility>

namespace {

void lowerEachUnit(kastr& text) {
    for (kachar& unit : text) {
        const UChar32 lower = u_tolower(static_cast<UChar32>(unit));
        // A mapping above 0xFFFF does not fit one unit, which then stays unchanged.
        if (lower <= 0xFFFF)
            unit = static_cast<kachar>(lower);
    }
}

} // namespace

int CommandUtils::find(kastr text, kastr part) {
    lowerEachUnit(text);
    lowerEachUnit(part);
    const auto position = text.find(part);
    return position == kastr::npos ? -1 : static_cast<int>(position);
}

bool CommandUtils::contains(kastr text, kastr part) {
    return find(std::move(text), std::move(part)) != -1;
}
