#pragma once

#include "utils/kastr.h"

#include <string_view>
#include <vector>

/// Whether `cleanIncomingText` also drops the control characters below U+0020 other than tab,
/// line feed and carriage return. Importers keep them (a project carries them through); what the
/// user types or pastes into the editor drops them.
enum class IncomingControls { Keep, Drop };

/// The one rule for text that enters the program from outside (an imported file, a pasted or
/// typed text, a reply of an outside service): drops the inline marker characters (the
/// timestamp marker U+F475 and the speaker marker U+F476), which would otherwise stand in a text
/// as a marker with nothing behind it, and the non-characters U+FFFE and U+FFFF; turns a lone
/// surrogate into U+FFFD (a valid surrogate pair stays); with `IncomingControls::Drop` also
/// drops the control characters below U+0020 other than tab, line feed and carriage return.
/// When `dropped` is given, it receives the indexes in `text` of the dropped code units in
/// ascending order, for callers that map positions counted in the original text.
/// Any thread.
kastr cleanIncomingText(std::u16string_view text,
                        IncomingControls controls = IncomingControls::Keep,
                        std::vector<int>* dropped = nullptr);
/// The same on the text itself, without a copy (for long imported texts).
void cleanIncomingTextInPlace(kastr& text, IncomingControls controls = IncomingControls::Keep,
                              std::vector<int>* dropped = nullptr);

/// Whether `cleanIncomingText` drops the code unit (surrogates are mended, never dropped): for
/// callers that keep positions of a text that is cleaned later.
bool isDroppedFromIncomingText(kachar c, IncomingControls controls = IncomingControls::Keep);
