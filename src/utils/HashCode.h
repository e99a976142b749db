#pragma once

#include <cstdint>
#include <string>

class wxString;

/// Combiner for the hash codes of value and model classes: starts at 17 and mixes every value
/// in as state * 31 + v, wrapping in 32 bits. The wrap is computed on unsigned numbers, so it is
/// defined behaviour, and cast back to a signed 32-bit result. Every add returns the combiner so
/// calls chain: HashCode().add(start).add(length).getHashCode().
class HashCode {
public:
    HashCode() = default;

    HashCode& add(int value);
    HashCode& add(bool value);
    /// The character as a signed 8-bit number.
    HashCode& add(char value);
    /// Only the low 32 bits take part, so the result is the same as where long has 32 bits.
    HashCode& add(long value);
    /// Each UTF-16 code unit of the text in turn: units up to 0x7F as themselves, every other
    /// unit as its single byte in Windows-1252 taken as a signed 8-bit number, or '?' when that
    /// encoding has no byte for it. The encoding is fixed, so the result never depends on the
    /// process locale.
    HashCode& add(const wxString& value);
    /// Each byte in turn, as a signed 8-bit number.
    HashCode& add(const std::string& value);
    /// Narrow literals go to the std::string overload, not to add(bool).
    HashCode& add(const char* value) { return add(std::string(value)); }

    int getHashCode() const { return static_cast<int32_t>(state_); }

    /// The 8-bit byte that add(wxString) mixes in for one UTF-16 code unit.
    static signed char toEightBit(char16_t unit);

private:
    void mix(int32_t v) { state_ = state_ * 31u + static_cast<uint32_t>(v); }

    uint32_t state_ = 17;
};
