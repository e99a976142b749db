#pragma once

#include <string_view>

/// The built-in text-shortcut presets: JSON arrays of {"text", "mnemonic"} objects in UTF-8, as
/// preset files hold them. Compiled in; the views live as long as the program.
namespace MnemonicPresets {

/// 389 entries: four symbols, 384 German typing errors with their corrections (abbreviations
/// distinct, sorted without regard to case), one entry with an empty text last.
std::string_view autocorrectionDe();
/// Nine simple transcription rules; also the list of a first start.
std::string_view torvaneIsmor();
/// Twelve symbols of Jefferson notation with explanations and their source.
std::string_view jefferson();

/// The list a first start begins with in the UI language: the German transcription rules for
/// German; none for every other language (their single-letter abbreviations would turn words
/// of another language, "a" or "i", into German notes).
std::string_view firstStartPreset(std::string_view language);

} // namespace MnemonicPresets
