#include "controls/EmailAddress.h"

#include "utils/AsciiCase.h"

#include <boost/regex/icu.hpp>

#include <exception>

namespace EmailAddress {

bool looksValid(const wxString& text) {
    static const boost::u32regex pattern =
        boost::make_u32regex(R"(^[\w\.-]+@[\w\.-]+\.[a-z]{2,}$)", boost::regex::perl);
    // An address's case is an identifier's: a Turkish "IT" must not become "ıt".
    const wxString lower = ascii::lower(text);
    const wxScopedCharBuffer utf8 = lower.utf8_str();
    try {
        return boost::u32regex_match(utf8.data(), utf8.data() + utf8.length(), pattern);
    } catch (const std::exception&) {
        // The matcher's own limit on backtracking: no address.
        return false;
    }
}

} // namespace EmailAddress
