#pragma once

#include "utils/CoreColour.h"

namespace corecolours {

/// The backgrounds that mark AI content wherever the program shows or writes it: a passage an
/// AI comment covers, and an AI impulse's surface. In their own namespace: the GUI
/// foundation defines toolkit colours of the same names, and a file that sees both (a window
/// test beside the core's) names the core's with the namespace.
constexpr CoreColour AI_COMMENT_BG_CLR{233, 241, 245};
constexpr CoreColour AI_SHORT_IMPULS_BG_CLR{203, 222, 243};

} // namespace corecolours
