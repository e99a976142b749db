#pragma once

#include "utils/CoreColour.h"

/// The backgrounds that mark AI content wherever the program shows or writes it: a passage an
/// AI comment covers, and an AI impulse's surface. Internal to each file (not inline): the GUI
/// foundation defines toolkit colours of the same names, and a program holding both must not
/// see one symbol twice.
constexpr CoreColour AI_COMMENT_BG_CLR{233, 241, 245};
constexpr CoreColour AI_SHORT_IMPULS_BG_CLR{203, 222, 243};
