#pragma once

#include <array>
#include <string>

/// Embedded-font obfuscation of Office Open XML packages (ECMA-376 Part 1): the first 32 bytes
/// of a font are XORed with its font key, a GUID, so that the font part is not a plain
/// TrueType file.

/// A new font key: a random version-4 UUID from the system's cryptographic random source, in
/// upper case and braces ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"). Throws Boost's entropy
/// error when the random source fails.
std::string generateFontKey();

/// The GUID's in-memory byte layout from its text: the hexadecimal digits in order, the first
/// three groups little-endian. 16 zero bytes unless the text holds exactly 32 hexadecimal
/// digits.
void guidStringToBytes(const std::string& guid, unsigned char* out);

/// XORs bytes 0 to min(size, 32) - 1 with the key bytes in reverse written order; a key without
/// exactly 32 hexadecimal digits leaves the data unchanged. Applying it twice restores the
/// data.
void obfuscateFontData(unsigned char* data, unsigned long long size, const std::string& fontKey);

/// The 16 bytes that guidStringToBytes writes (for tests).
std::array<unsigned char, 16> ka_docx_guid_string_to_bytes_test(const std::string& guid);
