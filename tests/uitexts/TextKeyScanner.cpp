/*
 * Finds text keys in C++ sources with regular expressions instead of a parser. scanTree reads the
 * files and hands them to scan, which blanks comments and raw strings, then collects constants
 * from all files, and only then looks for lookups, so a constant may be defined in any file.
 * Blanking keeps the length and the line breaks of a text, which is why an offset in the stripped
 * text gives the right line of the source. A lookup ends up as used, composed or unresolved, or is
 * dropped when its argument is a name that says nothing about the key.
 */
#include "uitexts/TextKeyScanner.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

// A string literal, optionally wrapped in one of the toolkit's string macros or constructors.
// Group 1 is the literal's body (escape sequences kept).
const std::string kLiteral =
    R"re((?:(?:wxT|wxS|_T|wxString::FromUTF8|wxString::FromAscii|wxString)\s*\(\s*)?(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"\s*\)?)re";
// Takes upper-case parts joined by underscores, or one word of at least two letters: "COPY_HINT"
// and "OK" fit, "RYN_" does not, as something must follow each underscore.
const std::string kKeyShape = "^[A-Z][A-Z0-9]*(?:_[A-Z0-9/]+)+$|^[A-Z]{2,}$";

int lineOf(const std::string& text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

bool isKeyShaped(const std::string& s) {
    static const std::regex shape(kKeyShape);
    return std::regex_match(s, shape);
}

bool isConstantName(const std::string& s) {
    static const std::regex shape("^[A-Z][A-Z0-9_]*$");
    return std::regex_match(s, shape);
}

std::string lookupPattern() {
    std::string names = R"(languagePrefs\s*(?:->|\.)\s*GetPref)";
    // The pattern wants an opening bracket right after the name, apart from blanks, so "uiText"
    // does not match the start of "uiTextOr(".
    for (const std::string& f : TextKeyScanner::lookupFunctions())
        names += "|\\b" + f;
    // Group 1: literal body; group 2: identifier; group 3: what follows the argument.
    return "(?:" + names + R"()\s*\(\s*(?:)" + kLiteral +
           R"(|((?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*))\s*([,)+]))";
}

} // namespace

const std::vector<std::string>& TextKeyScanner::lookupFunctions() {
    static const std::vector<std::string> names = {"uiText", "uiTextOr", "uiTextf"};
    return names;
}

std::string TextKeyScanner::stripComments(const std::string& in) {
    std::string out = in;
    std::size_t i = 0;
    const std::size_t n = in.size();
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < n) {
        char c = in[i];
        if (c == '/' && i + 1 < n && in[i + 1] == '/') {
            std::size_t end = in.find('\n', i);
            end = end == std::string::npos ? n : end;
            blank(i, end);
            i = end;
        } else if (c == '/' && i + 1 < n && in[i + 1] == '*') {
            std::size_t end = in.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            blank(i, end);
            // The character before the R tells a raw string from a longer name that merely ends in
            // R; u, U, L and the 8 of u8 are let through as encoding prefixes. The cast is needed
            // because isalnum is undefined for negative values other than EOF.
            i = end;
        } else if (c == 'R' && i + 1 < n && in[i + 1] == '"' &&
                   (i == 0 ||
                    !(std::isalnum(static_cast<unsigned char>(in[i - 1])) || in[i - 1] == '_') ||
                    in[i - 1] == 'u' || in[i - 1] == 'U' || in[i - 1] == 'L' || in[i - 1] == '8')) {
            // Raw string R"delim( ... )delim": its body is blanked too. Raw strings hold
            // patterns and embedded documents, never text keys, and their content may look
            // like code.
            std::size_t open = in.find('(', i + 2);
            if (open == std::string::npos)
                break;
            // For a raw string that opens with R"x( this is )x", so a plain quote or bracket in
            // the body does not end it.
            std::string close = ")" + in.substr(i + 2, open - i - 2) + "\"";
            std::size_t end = in.find(close, open);
            end = end == std::string::npos ? n : end;
            blank(open + 1, end);
            i = end + close.size();
        } else if (c == '"' || c == '\'') {
            std::size_t k = i + 1;
            // An escape skips two characters, so \" does not end the literal. A line break does,
            // which keeps an unpaired quote from running on into the following lines.
            while (k < n && in[k] != c && in[k] != '\n')
                k += in[k] == '\\' ? 2 : 1;
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

TextKeyScanner::Result TextKeyScanner::scan(const std::vector<Source>& sources) {
    static const std::regex constantDef(
        R"(\b([A-Za-z_]\w*)\s*(?:\[\s*\])?\s*(?:=\s*\{?|\{|\()\s*)" + kLiteral + R"(\s*[;},)])");
    static const std::regex defineDef(R"(#\s*define\s+([A-Za-z_]\w*)\s+)" + kLiteral);
    static const std::regex keyConstant(
        R"(\b((?:I18N|PREFOPT)_[A-Z0-9_]+)\s*(?:\[\s*\])?\s*(?:=\s*\{?|\{|\()\s*)" + kLiteral);
    static const std::regex keyDefine(R"(#\s*define\s+((?:I18N|PREFOPT)_[A-Z0-9_]+)\s+)" +
                                      kLiteral);
    static const std::regex lookup(lookupPattern());
    static const std::regex anyLiteral(kLiteral);

    std::vector<std::string> stripped;
    stripped.reserve(sources.size());
    for (const Source& s : sources)
        stripped.push_back(stripComments(s.text));

    Result result;
    // Constant values by name; a name defined with different values is ambiguous and dropped.
    std::map<std::string, std::string> constants;
    std::set<std::string> ambiguous;
    // emplace keeps the first value, and a repeat with the same value does no harm. A name with
    // differing values is only noted here and erased after all files are read, because erasing it
    // at once would let a third definition put it back.
    auto define = [&](const std::string& name, const std::string& value) {
        auto [it, inserted] = constants.emplace(name, value);
        if (!inserted && it->second != value)
            ambiguous.insert(name);
    };
    for (const std::string& text : stripped) {
        for (const std::regex* re : {&constantDef, &defineDef})
            for (std::sregex_iterator m(text.begin(), text.end(), *re), end; m != end; ++m)
                define((*m)[1], (*m)[2]);
    }
    for (const std::string& name : ambiguous)
        constants.erase(name);

    for (std::size_t f = 0; f < sources.size(); ++f) {
        const std::string& text = stripped[f];
        const std::string& file = sources[f].file;
        // Runs before the lookups, so the uses of one file are not in line order.
        for (const std::regex* re : {&keyConstant, &keyDefine})
            for (std::sregex_iterator m(text.begin(), text.end(), *re), end; m != end; ++m)
                result.uses.push_back({(*m)[2], file, lineOf(text, m->position(0))});
        for (std::sregex_iterator m(text.begin(), text.end(), lookup), end; m != end; ++m) {
            // The position is where the lookup begins, so a key written on the line after the call
            // is reported at the line of the call.
            Use use{"", file, lineOf(text, m->position(0))};
            const bool composed = (*m)[3] == "+";
            if ((*m)[1].matched) {
                use.key = (*m)[1];
            } else {
                std::string name = (*m)[2];
                // Constants are stored without their scope, so "ka::PREFID_COPY_HINT" is cut to
                // "PREFID_COPY_HINT". find_last_of looks for either character, so a blank after
                // the colons is cut off too.
                name = name.substr(
                    name.find_last_of(": ") == std::string::npos ? 0 : name.find_last_of(": ") + 1);
                auto it = constants.find(name);
                if (it == constants.end()) {
                    // Any other name, such as the variable in GetPref(key), is passed over
                    // silently, because its value can't be read from the source. A name followed
                    // by + is not reported either.
                    if (isConstantName(name) && !composed) {
                        use.key = name;
                        result.unresolved.push_back(use);
                    }
                    continue;
                }
                use.key = it->second;
            }
            (composed ? result.composed : result.uses).push_back(use);
        }
        for (std::sregex_iterator m(text.begin(), text.end(), anyLiteral), end; m != end; ++m)
            if (isKeyShaped((*m)[1]))
                result.mentioned.insert((*m)[1]);
    }
    // Adds used keys that lack the usual key shape, so that none of them is later counted as
    // unused.
    for (const Use& use : result.uses)
        result.mentioned.insert(use.key);
    return result;
}

TextKeyScanner::Result TextKeyScanner::scanTree(const std::filesystem::path& root,
                                                const std::vector<std::filesystem::path>& skip) {
    namespace fs = std::filesystem;
    static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".inl"};
    std::vector<Source> sources;
    // Throws if root can't be opened, as no error code is passed.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // Paths are compared as written, not by the folder they lead to, so an entry of skip must
        // be built from the same root, as in root / "uitexts".
        if (it->is_directory() && std::find(skip.begin(), skip.end(), it->path()) != skip.end()) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !extensions.count(it->path().extension().string()))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        sources.push_back({fs::relative(it->path(), root).string(), text.str()});
    }
    // Directory iteration has no specified order; sorting by relative path makes the results come
    // out alike on each run.
    std::sort(sources.begin(), sources.end(),
              [](const Source& a, const Source& b) { return a.file < b.file; });
    return scan(sources);
}
