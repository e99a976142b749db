/*
 * Makes font keys and masks the start of an embedded font with such a key by XOR. The masking and
 * the GUID byte layout read the key through one digit parser, so braces, hyphens and letter case
 * change neither result.
 */
#include "export/docx/DocxFontObfuscation.h"
#include "utils/AsciiCase.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

/// The values of the byte pairs of the text's hexadecimal digits; empty unless there are 32.
std::vector<unsigned char> hexPairs(const std::string& text) {
    std::vector<int> digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digits.push_back(c - '0');
        else if (c >= 'a' && c <= 'f')
            digits.push_back(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digits.push_back(c - 'A' + 10);
    }
    std::vector<unsigned char> pairs;
    if (digits.size() != 32)
        return pairs;
    // Two digits make one byte, the high digit first: "1F" gives 1 * 16 + 15 = 31.
    for (std::size_t i = 0; i < 32; i += 2)
        pairs.push_back(static_cast<unsigned char>(digits[i] * 16 + digits[i + 1]));
    return pairs;
}

} // namespace

std::string generateFontKey() {
    boost::uuids::random_generator generator;
    return "{" + ascii::upper(boost::uuids::to_string(generator())) + "}";
}

void guidStringToBytes(const std::string& guid, unsigned char* out) {
    // The caller provides 16 bytes at out; both paths below fill them all.
    const std::vector<unsigned char> p = hexPairs(guid);
    if (p.empty()) {
        std::memset(out, 0, 16);
        return;
    }
    // A text starting 00112233-4455-6677 comes out as 33 22 11 00 55 44 77 66; the last eight
    // bytes keep the order of the text.
    const unsigned char layout[16] = {p[3], p[2], p[1],  p[0],  p[5],  p[4],  p[7],  p[6],
                                      p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]};
    std::memcpy(out, layout, 16);
}

void obfuscateFontData(unsigned char* data, unsigned long long size, const std::string& fontKey) {
    const std::vector<unsigned char> p = hexPairs(fontKey);
    if (p.empty())
        return;
    const unsigned long long count = std::min<unsigned long long>(size, 32);
    // The key repeats after 16 bytes: data[0] and data[16] take p[15], data[15] and data[31] take
    // p[0].
    for (unsigned long long i = 0; i < count; ++i)
        data[i] ^= p[15 - (i % 16)];
}

std::array<unsigned char, 16> ka_docx_guid_string_to_bytes_test(const std::string& guid) {
    std::array<unsigned char, 16> bytes{};
    guidStringToBytes(guid, bytes.data());
    return bytes;
}
