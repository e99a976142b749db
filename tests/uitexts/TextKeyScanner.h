#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

/// Finds the text keys that C++ sources name, for the check that every key the code uses has
/// an English text.
///
/// A key counts as used when it is
/// - a string literal passed as the first argument of a lookup: `GetPref` called on
///   `languagePrefs`, or one of `lookupFunctions()` (plain, u, L or u8 literal, also wrapped
///   in wxT/wxS/_T/wxString(...)/wxString::FromUTF8/FromAscii);
/// - a named constant passed there instead, resolved through the constants the sources define
///   (`NAME = "..."`, `NAME[] = u"..."`, `NAME{"..."}`, `#define NAME "..."`);
/// - the value of any constant named `I18N_...` or `PREFOPT_...`: these exist to hold text keys.
/// A literal followed by `+` is the fixed part of a key composed at run time; it is listed in
/// `composed`, not checked (the composed families have checks of their own).
/// Comments and raw string literals are ignored; string contents never start a comment.
class TextKeyScanner {
public:
    struct Use {
        std::string key;
        std::string file;
        int line = 0;
    };
    struct Result {
        std::vector<Use> uses;
        std::vector<Use> composed;
        /// Constant-like arguments of a lookup (upper-case names) whose value was not found.
        std::vector<Use> unresolved;
        /// Every key-shaped string literal and constant value seen, for the list of keys no
        /// code uses (information only).
        std::set<std::string> mentioned;
    };
    struct Source {
        std::string file;
        std::string text;
    };

    /// Names of helpers whose first argument is a text key. A new helper that takes a key is
    /// added here so the check sees its call sites.
    static const std::vector<std::string>& lookupFunctions();

    /// Scans every C++ source below `root` (.h .hpp .cpp .cc .inl), skipping the folders in
    /// `skip`.
    static Result scanTree(const std::filesystem::path& root,
                           const std::vector<std::filesystem::path>& skip);
    static Result scan(const std::vector<Source>& sources);

    /// The text with comments and the bodies of raw string literals replaced by blanks (line
    /// breaks kept, so line numbers hold).
    static std::string stripComments(const std::string& text);
};
