#pragma once

#include <string>

/// Handing links to the desktop: a web page to the browser, a "mailto:" link to the mail
/// program. Only the two kinds the program produces are passed on; anything else is refused.
namespace platform {

enum class LinkKind {
    REFUSED, ///< not a link this program opens
    WEB,     ///< an "https://" address with a host
    MAIL,    ///< a "mailto:" link
};

/// What kind of link `link` is. The scheme is compared without regard to case; control
/// characters anywhere (line ends, NUL, tab, DEL) refuse it. Blanks and quotes are kept: the
/// link is passed on whole, as one argument, and no shell ever reads it.
LinkKind classifyLink(const std::string& link);

/// Opens the link with the desktop's handler ("xdg-open" for web pages, "xdg-email" for mail
/// links), started without a shell and with the link as its only argument. Waits at most two
/// seconds for the handler; a handler still running then counts as having taken the link and
/// is reaped in the background. On failure `error` says why, without repeating the link.
bool openLink(const std::string& link, std::string& error);

} // namespace platform
