#pragma once

#include "import/rtf/KaDocument.h"

#include <boost/spirit/include/qi_symbols.hpp>

#include <string>

/// The RTF vocabulary the reader knows beyond the grammar's own literals: process-wide keyword
/// tables, filled during static initialisation and read-only afterwards (any number of parses
/// may read them at once). Keys are case-sensitive ASCII.
namespace ka::rtf::parser {

/// Special-character words and the UTF-8 text they stand for ("par" gives U+2029).
struct specChars_ : boost::spirit::qi::symbols<char, std::string> {
    specChars_();
};
/// Character-format words and their command.
struct cwords_ : boost::spirit::qi::symbols<char, CommandEnum> {
    cwords_();
};
/// The character after a backslash that forms a control symbol, and its text.
struct csymbols_ : boost::spirit::qi::symbols<char, std::string> {
    csymbols_();
};
/// Destinations whose group is skipped.
struct ignDests_ : boost::spirit::qi::symbols<char> {
    ignDests_();
};

extern const specChars_ specChars;
extern const cwords_ cwords;
extern const csymbols_ csymbols;
extern const ignDests_ ignDests;

/// The command of a character-format word; COMMAND_UNKNOWN for every other word.
CommandEnum getCE(std::string word);

} // namespace ka::rtf::parser
