/*
 * Compares trimPath's results with strings put together from the same pieces as its inputs. Two
 * builders make a directory and a name part with an exact number of characters, so that cases can
 * sit on or just past a limit: 80 for the whole path, 50 for the directory and 30 for the name.
 * Expected values are made by cutting these pieces by hand.
 */
#include "dialogs/TrimPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three bytes but one character: a directory cut to 49 characters and this mark together count as
// 50.
const wxString ELLIPSIS = wxString::FromUTF8("\xE2\x80\xA6");

/// A directory part of the given number of characters ("/" and then the filler).
wxString directory(std::size_t length, const wxString& filler = "d") {
    wxString text = "/";
    // The length is exact only for a filler of one character; a longer one could overshoot.
    while (text.length() < length)
        text += filler;
    return text;
}

/// A name part of the given number of characters: "/", the filler, ".qdpx".
wxString namePart(std::size_t length, const wxString& filler = "n") {
    wxString text = "/";
    // The 5 is the length of the ending: for 20 the loop stops at 15 characters.
    while (text.length() + 5 < length)
        text += filler;
    return text + ".qdpx";
}

TEST(TrimPath, ShortensDirectoryAndNameSeparately) {
    struct Case {
        const char* name;
        wxString path;
        wxString expected;
    };
    const std::vector<Case> cases = {
        {"80 characters stay", directory(60) + namePart(20), directory(60) + namePart(20)},
        {"81 are shortened", directory(51) + namePart(30),
         directory(51).Left(49) + ELLIPSIS + namePart(30)},
        {"a directory of 50 stays whole, the long name is cut", directory(50) + namePart(40),
         directory(50) + namePart(40).Left(29) + ELLIPSIS},
        {"a name part of 30 stays whole", directory(60) + namePart(30),
         directory(60).Left(49) + ELLIPSIS + namePart(30)},
        {"a short name in a deep directory", directory(150) + "/p.qdpx",
         directory(150).Left(49) + ELLIPSIS + "/p.qdpx"},
        {"60 and 40 give 80", directory(60) + namePart(40),
         directory(60).Left(49) + ELLIPSIS + namePart(40).Left(29) + ELLIPSIS},
        {"non-ASCII: 80 characters of 150 bytes stay",
         directory(60, wxString::FromUTF8("\xC3\xA4")) + namePart(20),
         directory(60, wxString::FromUTF8("\xC3\xA4")) + namePart(20)},
        {"non-ASCII: cut by characters",
         directory(70, wxString::FromUTF8("\xC3\xA4")) +
             namePart(40, wxString::FromUTF8("\xC3\xB6")),
         directory(70, wxString::FromUTF8("\xC3\xA4")).Left(49) + ELLIPSIS +
             namePart(40, wxString::FromUTF8("\xC3\xB6")).Left(29) + ELLIPSIS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimPath(c.path), c.expected);
    }
    // 49 + 1 for the directory and 29 + 1 for the name.
    EXPECT_EQ(trimPath(directory(60) + namePart(40)).length(), 80u);
    EXPECT_EQ(trimPath(directory(51) + namePart(30)).length(), 80u);
    EXPECT_EQ(trimPath(""), "");
}

} // namespace
