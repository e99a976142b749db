/*
 * Turns a configured address into an HTTPS query, sorts the reply by its prefix and leads the user
 * to a download page. The work is cut at the Fetched value: fetch fills it without touching the
 * user interface, present reads only that value and opens the dialogs, so the two can run on
 * different threads. Failures in fetch leave Fetched at its defaults, which present reports as
 * NO_ANSWER. setFetch and setCancellation change members that fetch reads without a lock, so they
 * have to be called before it starts.
 */
#include "lifecycle/UpdateCheck.h"

#include "uihooks/LinkLauncher.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/AsciiCase.h"

#include <wx/defs.h>
#include <wx/log.h>

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include <utf8.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace {

// The space belongs to the prefix: "MESSAGE:hi" counts as no update.
constexpr std::string_view MESSAGE_PREFIX = "MESSAGE: ";
constexpr std::string_view NEW_VERSION_PREFIX = "NEW VERSION: ";
constexpr std::size_t MAX_TOKEN_LENGTH = 128;

/// The server's text for the user: invalid UTF-8 replaced, NUL characters dropped.
wxString messageText(const std::string& bytes) {
    std::string valid;
    // Has to come before the conversion, because wxString::FromUTF8 returns an empty string for
    // invalid input and the whole message would be lost.
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(valid), 0xFFFD);
    valid.erase(std::remove(valid.begin(), valid.end(), '\0'), valid.end());
    return wxString::FromUTF8(valid);
}

const char* describe(HttpsResponse::Outcome outcome) {
    switch (outcome) {
    case HttpsResponse::Outcome::OK:
        return "answer";
    case HttpsResponse::Outcome::BAD_ADDRESS:
        return "unusable address";
    case HttpsResponse::Outcome::CONNECTION_FAILED:
        return "no connection";
    case HttpsResponse::Outcome::TIMED_OUT:
        return "no answer in time";
    case HttpsResponse::Outcome::TLS_FAILED:
        return "certificate or handshake not accepted";
    case HttpsResponse::Outcome::HTTP_STATUS:
        return "error status";
    case HttpsResponse::Outcome::CANCELLED:
        return "cancelled";
    }
    return "?";
}

} // namespace

// The text behind the prefix is not trimmed: a token followed by a line break keeps it and is
// later refused by isUsableToken.
UpdateAnswer UpdateAnswer::classify(std::string_view answer) {
    UpdateAnswer result;
    if (answer.starts_with(MESSAGE_PREFIX)) {
        result.kind = Kind::MESSAGE;
        result.rest = std::string(answer.substr(MESSAGE_PREFIX.size()));
    } else if (answer.starts_with(NEW_VERSION_PREFIX)) {
        result.kind = Kind::NEW_VERSION;
        result.rest = std::string(answer.substr(NEW_VERSION_PREFIX.size()));
    }
    return result;
}

UpdateCheck::UpdateCheck(const wxString& address, std::string version, const wxString& proxySetting)
    : address_(address), version_(std::move(version)), proxySetting_(proxySetting),
      fetch_([](const HttpsRequest& request) { return HttpsClient::get(request); }) {}

std::optional<std::string> UpdateCheck::normalizeAddress(const wxString& address) {
    std::string text = address.utf8_string();
    const std::size_t separator = text.find("://");
    if (separator == std::string::npos)
        return "https://" + text;
    const wxString scheme = wxString::FromUTF8(text.substr(0, separator));
    if (!ascii::equalsIgnoringCase(scheme, wxString("https")))
        return std::nullopt;
    return "https" + text.substr(separator);
}

namespace {

// The address with the parameters added to its query (behind one it may already have);
// unchanged when it cannot be read as an address.
std::string withQuery(const std::string& address,
                      std::initializer_list<std::pair<const char*, std::string_view>> params) {
    try {
        Poco::URI uri(address);
        for (const auto& [name, value] : params)
            uri.addQueryParameter(name, std::string(value));
        return uri.toString();
    } catch (const Poco::Exception&) {
        // Poco could not parse the address, so the parameters are joined on as text, with the
        // values percent-encoded here: "?" opens the query unless the address already has one, and
        // "&" goes before each further parameter.
        std::string result = address;
        char separator = address.find('?') == std::string::npos ? '?' : '&';
        for (const auto& [name, value] : params) {
            result += separator + std::string(name) + "=" + HttpsClient::percentEncode(value);
            separator = '&';
        }
        return result;
    }
}

} // namespace

std::string UpdateCheck::checkUrl(const std::string& httpsAddress, std::string_view version) {
    return withQuery(httpsAddress, {{"os", "linux"}, {"v", version}});
}

bool UpdateCheck::isUsableToken(std::string_view token) {
    if (token.empty() || token.size() > MAX_TOKEN_LENGTH ||
        token.find("..") != std::string_view::npos)
        return false;
    // None of the accepted characters separates or escapes anything in a query, so a token cannot
    // add a parameter of its own.
    return std::all_of(token.begin(), token.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

std::optional<std::string> UpdateCheck::downloadPageUrl(const std::string& httpsAddress,
                                                        std::string_view token) {
    if (!isUsableToken(token))
        return std::nullopt;
    return withQuery(httpsAddress, {{"os", "linux"}, {"u", token}});
}

// Both halves run on the calling thread, so it has to be the GUI thread, which waits while fetch
// blocks.
int UpdateCheck::getUpdate() {
    return present(fetch());
}

UpdateCheck::Fetched UpdateCheck::fetch() const {
    Fetched fetched;
    const std::optional<std::string> address = normalizeAddress(address_);
    if (!address) {
        wxLogWarning("Update check skipped: the update address is not an https address");
        return fetched;
    }
    HttpsRequest request;
    request.url = checkUrl(*address, version_);
    request.cancelled = cancelled_;
    if (!proxySetting_.empty()) {
        request.proxy = HttpsProxy::parse(proxySetting_.utf8_string());
        // A proxy setting that cannot be read ends the check instead of falling back to a direct
        // connection.
        if (!request.proxy) {
            // The setting is not repeated: it may hold the proxy's password.
            wxLogWarning("Update check skipped: the proxy setting is not of the form "
                         "[user:password@]host:port");
            return fetched;
        }
    }

    const HttpsResponse response = fetch_(request);
    if (!response.ok()) {
        wxLogMessage("Update check: no usable answer (%s)",
                     response.error.empty() ? wxString(describe(response.outcome))
                                            : wxString::FromUTF8(response.error));
        return fetched;
    }
    wxLogMessage("NO ERROR WHILE UPDATE-CHECK");
    // A cut answer is logged but still classified, since its beginning decides the kind.
    if (response.truncated)
        wxLogMessage("Update check: the answer was cut at %lu bytes",
                     static_cast<unsigned long>(response.body.size()));
    fetched.answered = true;
    // Stored without the "os" and "v" parameters, so that downloadPageUrl does not carry the
    // check's query into the page link.
    fetched.address = *address;
    fetched.answer = UpdateAnswer::classify(response.body);
    return fetched;
}

int UpdateCheck::present(const Fetched& fetched) const {
    if (!fetched.answered)
        return NO_ANSWER;
    const UpdateAnswer& answer = fetched.answer;
    if (answer.kind == UpdateAnswer::Kind::MESSAGE) {
        UserMessage message;
        message.text = messageText(answer.rest);
        message.buttons = MessageButtons::OK;
        UserMessages::get().ask(message);
        return NOTHING_NEW;
    }
    if (answer.kind != UpdateAnswer::Kind::NEW_VERSION)
        return NOTHING_NEW;

    wxLogMessage("NEW VERSION AVAILABLE");
    // Built before the question, so that the user is not asked about a page for which there is no
    // link.
    const std::optional<std::string> page = downloadPageUrl(fetched.address, answer.rest);
    if (!page) {
        wxLogWarning("Update check: the download token of the answer is refused (only 1 to 128 "
                     "letters, digits, '.', '_' and '-' are taken)");
        return NO_ANSWER;
    }
    UserMessage question;
    question.text = uiText("LOAD_UPDATE");
    question.buttons = MessageButtons::YES_NO;
    // Any reply other than Yes counts as declined.
    if (UserMessages::get().ask(question) != wxID_YES)
        return DECLINED;
    if (!LinkLauncher::get().openLink(*page)) {
        wxLogWarning("Update check: the download page could not be opened");
        return NO_ANSWER;
    }
    wxLogMessage("Update check: download page opened");
    return PAGE_OPENED;
}
