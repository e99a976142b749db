#include "export/docx/DocxFontObfuscation.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <set>
#include <vector>

// The first three groups come out with their bytes reversed, 00112233 as 33 22 11 00 and 4455 as
// 55 44, while the last two keep their order.
TEST(DocxFontObfuscationTest, GuidBytes) {
    using Bytes = std::array<unsigned char, 16>;
    EXPECT_EQ(ka_docx_guid_string_to_bytes_test("{00112233-4455-6677-8899-AABBCCDDEEFF}"),
              (Bytes{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                     0xDD, 0xEE, 0xFF}));
    // Braces, hyphens and the case of the letters make no difference.
    EXPECT_EQ(ka_docx_guid_string_to_bytes_test("00112233445566778899aabbccddeeff"),
              ka_docx_guid_string_to_bytes_test("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    // Strings with 0, 4 and 34 digits instead of 32 give sixteen zero bytes, not an exception.
    for (const char* bad : {"", "{0011}", "00112233445566778899AABBCCDDEEFF00"})
        EXPECT_EQ(ka_docx_guid_string_to_bytes_test(bad), Bytes{}) << bad;
}

TEST(DocxFontObfuscationTest, FirstThirtyTwoBytesMeetTheReversedKeyTwice) {
    std::vector<unsigned char> data(40);
    std::iota(data.begin(), data.end(), 0);
    const auto original = data;
    const std::string key = "{00112233-4455-6677-8899-AABBCCDDEEFF}";
    obfuscateFontData(data.data(), data.size(), key);
    // The key's digits read backwards give FF, EE, DD and so on down to 00, then start again at
    // byte 16. Byte 2 becomes 0x02 ^ 0xDD = 0xDF and byte 18 becomes 0x12 ^ 0xDD = 0xCF. This is
    // not the group-wise order tested in GuidBytes.
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(data[i], original[i] ^ (0xFF - 0x11 * (i % 16))) << i;
    for (std::size_t i = 32; i < 40; ++i)
        EXPECT_EQ(data[i], original[i]);
    obfuscateFontData(data.data(), data.size(), key);
    EXPECT_EQ(data, original);
    // A short font and a bad key.
    unsigned char shortFont[3] = {1, 2, 3};
    // Data shorter than 32 bytes is changed only up to its length; the third byte becomes 3 ^ 0xDD
    // = 0xDE.
    obfuscateFontData(shortFont, 3, key);
    EXPECT_EQ(shortFont[2], 3 ^ 0xDD);
    // The data was restored above, so equality here means that a malformed key changes nothing.
    obfuscateFontData(data.data(), data.size(), "{not a key}");
    EXPECT_EQ(data, original);
}

TEST(DocxFontObfuscationTest, KeysAreFreshVersionFourUuids) {
    std::set<std::string> keys;
    for (int i = 0; i < 3; ++i) {
        const std::string key = generateFontKey();
        // 32 digits, four hyphens and two braces make 38 characters.
        ASSERT_EQ(key.size(), 38u);
        EXPECT_EQ(key.front(), '{');
        EXPECT_EQ(key.back(), '}');
        // Index 15 is the first digit of the third group, where a UUID holds its version: one
        // brace, eight digits, a hyphen, four digits and a hyphen come before it.
        EXPECT_EQ(key[15], '4') << key;
        EXPECT_EQ(key.find_first_of("abcdef"), std::string::npos) << key;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 3u);
}

// An independent reader (the usual de-obfuscation in Python) restores what we obfuscated.
TEST(DocxFontObfuscationTest, PythonReaderRestoresTheFont) {
    if (std::system("command -v python3 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    katest::TempDir dir;
    // The length is given because the literal starts with a zero byte, at which the string would
    // otherwise end.
    std::string font = std::string("\x00\x01\x00\x00", 4);
    for (int i = 0; i < 200; ++i)
        font += static_cast<char>(i * 7);
    const std::string key = generateFontKey();
    std::string obfuscated = font;
    obfuscateFontData(reinterpret_cast<unsigned char*>(obfuscated.data()), obfuscated.size(), key);
    ASSERT_NE(obfuscated.substr(0, 32), font.substr(0, 32));
    katest::writeFile(dir / "font.odttf", obfuscated);
    katest::writeFile(dir / "read.py",
                      "import sys\n"
                      "key = bytes.fromhex(sys.argv[1].strip('{}').replace('-', ''))[::-1]\n"
                      "data = bytearray(open(sys.argv[2], 'rb').read())\n"
                      "for i in range(min(32, len(data))):\n"
                      "    data[i] ^= key[i % 16]\n"
                      "open(sys.argv[3], 'wb').write(bytes(data))\n");
    const std::string command = "python3 '" + (dir / "read.py").string() + "' '" + key + "' '" +
                                (dir / "font.odttf").string() + "' '" +
                                (dir / "font.ttf").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(katest::readFile(dir / "font.ttf"), font);
}
