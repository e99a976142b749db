#include "controls/EmailAddress.h"

#include <boost/regex/icu.hpp>

#include <exception>

namespace EmailAddress {

bool looksValid(const wxString& text) {
    static const boost::u32regex pattern =
        boost::make_u32regex(R"(^[\w\.-]+@[\w\.-]+\.[a-z]{2,}$)", boost::regex::perl);
    wxString lower = text;
    lower.MakeLower();
    const wxScopedCharBuffer utf8 = lower.utf8_str();
    try {
        return boost::u32regex_match(utf8.data(), utf8.data() + utf8.length(), pattern);
    } catch (const std::exception&) {
        // The matcher's own limit on backtracking: no address.
        return false;
    }
}

} // namespace EmailAddress
