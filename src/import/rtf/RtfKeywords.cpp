/*
 * Loads the RTF vocabulary into four Spirit symbol tables: words that stand for text, words that
 * stand for commands, control symbols, and destinations to skip. Each constructor fills its own
 * table, and the const objects near the end run them during static initialisation. The matcher
 * takes the longest key that fits, so "ulw" wins over "ul" whatever the order of insertion.
 */
#include "import/rtf/RtfKeywords.h"

namespace ka::rtf::parser {

specChars_::specChars_() {
    add("sect", "\u2029")("par", "\u2029")("line", "\n")("tab", "\t")("bullet", "\u2022")(
        "emdash", "\u2014")("emspace", "\u2003")("endash", "\u2013")("enspace", "\u2002")(
        "qmspace", "\u2005")("lquote", "\u2018")("rquote", "\u2019")("ldblquote", "\u201C")(
        "rdblquote", "\u201D")("trowd", "\n");
}

cwords_::cwords_() {
    add("unknown", COMMAND_UNKNOWN)("b", COMMAND_BOLD)("i", COMMAND_ITALIC);
    for (const char* word : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                             "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                             "ulthldash", "ululdbwave", "ulw", "ulwave"})
        add(word, COMMAND_UNDERLINE);
    add("strike", COMMAND_STRIKETHROUGH)("striked", COMMAND_STRIKETHROUGH);
    add("ulnone", COMMAND_NO_UNDERLINE)("plain", COMMAND_RESET);
}

// Symbols with empty text are still recognised but add nothing. A backslash before a line break
// gives the same U+2029 as "par".
csymbols_::csymbols_() {
    add("\\", "\\")("{", "{")("}", "}")("~", "\u00A0")("_", "\u2011")("|", "")("-", "")(":", "")(
        "\n", "\u2029")("\r", "\u2029");
}

ignDests_::ignDests_() {
    for (const char* word :
         {"aftncn",       "aftnsep",  "aftnsepc",  "author",       "buptim",  "category",
          "colortbl",     "comment",  "company",   "creatim",      "field",   "header",
          "footer",       "headerl",  "headerr",   "headerf",      "footerl", "footerr",
          "footerf",      "footnote", "ftncn",     "ftnsep",       "g",       "gridtbl",
          "hl",           "hlloc",    "hlsrc",     "hlfr",         "keycode", "keywords",
          "listlevel",    "listtext", "leveltext", "levelnumbers", "manager", "nonesttables",
          "operator",     "password", "printim",   "private",      "revtim",  "xe",
          "shp",          "sp",       "pict",      "stylesheet",   "subject", "title",
          "windowcaption"})
        add(word);
}

const specChars_ specChars;
const cwords_ cwords;
const csymbols_ csymbols;
const ignDests_ ignDests;

// The lookup matches the whole word or returns null: "uldb" gives COMMAND_UNDERLINE, while "par",
// held in another table, gives COMMAND_UNKNOWN. Static initialisers in other source files must not
// call this, as cwords may not be built yet.
CommandEnum getCE(std::string word) {
    const CommandEnum* value = cwords.find(word);
    return value ? *value : COMMAND_UNKNOWN;
}

} // namespace ka::rtf::parser
