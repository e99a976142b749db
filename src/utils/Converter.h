#pragma once

#include "utils/kastr.h"

#include <wx/string.h>

#include <filesystem>
#include <string>

struct json_t;

/// Conversions between the string and path types that meet in the program, and a few small text
/// clean-ups. All operations are static, free of state and safe to call from any thread.
///
/// Encodings: a narrow `std::string` holds UTF-8; `kastr` holds UTF-16 code units; wxString and
/// `std::wstring` hold UTF-32 on Linux (wchar_t is 32 bits), so a kastr is never handed to them
/// directly. Filesystem paths are `std::filesystem::path` (native text: bytes, expected to be
/// UTF-8).
///
/// Failure contract (each conversion says which applies):
/// - the wxString conversions `wxstr2str` and `str2wxstr` never throw and give an empty result for
///   invalid input;
/// - the UTF-validating conversions throw utfcpp's exceptions: `utf8::invalid_utf8` for bytes that
///   are not UTF-8, `utf8::invalid_utf16` for an unpaired surrogate in UTF-16 text,
///   `utf8::invalid_code_point` for a surrogate or out-of-range value in UTF-32 text;
/// - the path conversions catch everything, log a warning and return an empty result.
class Converter {
public:
    // --- wxString and UTF-8 -------------------------------------------------------------------

    /// UTF-8 of a wxString; empty when it holds a surrogate or a value beyond U+10FFFF.
    static std::string wxstr2str(const wxString& text);
    /// wxString of strict UTF-8; empty when the bytes are not valid UTF-8 (overlong forms and
    /// encoded surrogates included).
    static wxString str2wxstr(const std::string& text);

    // --- UTF-16 (kastr) and UTF-8 ---------------------------------------------------------------

    /// Throws utf8::invalid_utf16 on an unpaired surrogate.
    static std::string kastr2str(const kastr& text);
    /// Throws utf8::invalid_utf8 on bytes that are not valid UTF-8.
    static kastr str2kastr(const std::string& text);
    /// `kastr2str`, then `str2wxstr`; throws like kastr2str.
    static wxString kastr2wxstr(const kastr& text);
    /// `wxstr2str`, then `str2kastr`: empty when the wxString cannot be encoded.
    static kastr wxstr2kastr(const wxString& text);

    // --- native wide strings (std::wstring, UTF-32 on Linux) ------------------------------------
    // Only for toolkit and path APIs that need wchar_t text; document text is kastr.

    /// Throws utf8::invalid_code_point on a surrogate or a value beyond U+10FFFF.
    static std::string wstr2str(const std::wstring& text);
    /// Throws utf8::invalid_utf8 on bytes that are not valid UTF-8.
    static std::wstring str2wstr(const std::string& text);
    /// `wxstr2str`, then `str2wstr`: empty when the wxString cannot be encoded.
    static std::wstring wxstr2wstr(const wxString& text);
    /// `wstr2str`, then `str2wxstr`; throws like wstr2str.
    static wxString wstr2wxstr(const std::wstring& text);

    // --- numbers ------------------------------------------------------------------------------

    /// Decimal text, "-" before negative numbers; independent of the locale.
    static std::wstring int2wstr(int value);
    static kastr int2kastr(int value);

    // --- JSON -----------------------------------------------------------------------------------

    /// The compact text of a JSON array or object (jansson's serialiser without flags). Empty when
    /// `json` is null or cannot be serialised (for example a bare number or string).
    static std::string json2str(const json_t* json);

    // --- paths --------------------------------------------------------------------------------
    // Failures log a warning ("Error creating std::filesystem::path from ...: <reason>") and give
    // an empty result.

    static std::filesystem::path wxstr2StdPath(const wxString& text);
    static std::filesystem::path kastr2StdPath(const kastr& text);
    static std::filesystem::path str2StdPath(const std::string& text);
    static wxString stdPath2wxstr(const std::filesystem::path& path);
    /// Empty (with a warning) when the path's bytes are not UTF-8.
    static kastr stdPath2kastr(const std::filesystem::path& path);
    /// The path's bytes; throws utf8::invalid_utf8 when they are not UTF-8.
    static std::string stdPath2str(const std::filesystem::path& path);

    // --- text clean-ups -----------------------------------------------------------------------

    /// Removes every tag ("<" up to the next ">"), then decodes &amp; &lt; &gt; &quot; &apos;
    /// &#39; in that order (so "&amp;lt;" ends as "<", which is not removed again).
    static wxString removeSimpleHtml(const wxString& text);
    /// Replaces each mail anchor `<a href="mailto:ADDR" ...>text</a>` (any case) by ADDR.
    static wxString removeMailLink(const wxString& text);
    /// Replaces each non-breaking hyphen U+2011 by "-".
    static wxString nonBreakingToNormalHyphen(const wxString& text);
    /// Puts a backslash before each regular-expression metacharacter \ ^ $ . | ? * + ( ) [ { ] }
    /// and before each space, so the result matches the text literally.
    static kastr escape2wstr(const kastr& text);
    static std::wstring escape2wstr(const std::wstring& text);
};
