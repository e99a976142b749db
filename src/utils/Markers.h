#pragma once

#include "utils/kastr.h"

#include <array>
#include <cstddef>

// Marker characters that the document model embeds in text, and short separators used when
// texts are shown. Document text is kastr (UTF-16), so the markers are char16_t: every string
// constant appends to, compares with and searches in a kastr directly (text += PAR_SIGN,
// text.find(TS_STRING)); the *_CHAR twins compare with a single code unit.
// constexpr arrays: usable from any static initialiser, whatever the order of translation units.

/// The paragraph break inside document content (U+2029); imports and conversions turn line
/// breaks into it.
inline constexpr kachar PAR_CHAR = u'\u2029';
inline constexpr kachar PAR_SIGN[] = u"\u2029";

/// The no-break space (U+00A0).
inline constexpr kachar NBSP_CHAR = u'\u00A0';
inline constexpr kachar NBSP_STRING[] = u"\u00A0";

/// Line break of imported rich text (U+000A).
inline constexpr kachar NEW_LIGN_CHAR = u'\n';
inline constexpr kachar NEW_LIGN_SIGN[] = u"\n";

/// A single blank, used by the commands that insert white space or speaker markers and by
/// speaker detection.
inline constexpr kachar WHITESPACE_CHAR = u' ';
inline constexpr kachar WHITESPACE_CHAR_STRING[] = u" ";

/// Tab of text import and DOCX export.
inline constexpr kachar TAB_CHAR = u'\t';
inline constexpr kachar CHAR_TAB[] = u"\t";

/// The inline timestamp marker (U+F475, private use): the timestamp's text follows it.
inline constexpr kachar TS_CHAR = u'\uF475';
inline constexpr kachar TS_STRING[] = u"\uF475";

/// The inline speaker marker (U+F476, private use).
inline constexpr kachar PERSON_CHAR = u'\uF476';
inline constexpr kachar PERSON_STRING[] = u"\uF476";

/// Separator between the names of a code's path, from the top-level code down (" \u2014 ").
inline constexpr kachar CODE_PATH_SEP[] = u" \u2014 ";

/// The horizontal ellipsis (U+2026) appended to a text cut to fit its space.
inline constexpr kachar OMISSION_CHAR = u'\u2026';

// Toolkit-side twins. wxString holds wchar_t (UTF-32) on this platform and takes a wide literal
// exactly, in any locale: wxString(wxNBSP_STRING), wxString(OMISSION_POINTS).

/// The no-break space that the editor inserts.
inline constexpr wchar_t wxNBSP_STRING[] = L"\u00A0";
/// Appended to a text that was cut to fit its space.
inline constexpr wchar_t OMISSION_POINTS[] = L"\u2026";

/// A small fixed set of UTF-16 code units, usable in constant expressions.
template <std::size_t N> struct KaCharSet {
    std::array<kachar, N> chars;

    constexpr bool contains(kachar c) const {
        for (kachar m : chars)
            if (m == c)
                return true;
        return false;
    }
    constexpr std::size_t count(kachar c) const { return contains(c) ? 1 : 0; }
    constexpr std::size_t size() const { return N; }
    constexpr auto begin() const { return chars.begin(); }
    constexpr auto end() const { return chars.end(); }
};

/// The characters that bound a mnemonic: when the editor expands a typed abbreviation, the
/// abbreviation is the run of text ending at the caret that contains none of these.
inline constexpr KaCharSet<11> mnemonicDelimiters{
    {u' ', u'\t', u'\n', PAR_CHAR, TS_CHAR, PERSON_CHAR, u',', u'.', u';', u'?', u'!'}};
