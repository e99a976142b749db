#pragma once

#include "services/HttpsClient.h"

#include <wx/string.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// What the update server's answer to the check means. The whole answer is classified by its
/// beginning, exactly and case-sensitively; `rest` is what follows the prefix, unchanged.
struct UpdateAnswer {
    enum class Kind {
        NO_UPDATE,   ///< anything else, also an empty answer
        MESSAGE,     ///< "MESSAGE: ": `rest` is a message for the user
        NEW_VERSION, ///< "NEW VERSION: ": `rest` is the download token
    };
    Kind kind = Kind::NO_UPDATE;
    std::string rest;

    static UpdateAnswer classify(std::string_view answer);
};

/// The update check of start-up: asks the update server over HTTPS whether a newer version
/// exists, shows a message the server sends, and on a new version offers to open its download
/// page in the browser. Nothing is downloaded and nothing is run: installing stays with the
/// user and the system's package management. Questions go through `UserMessages`, the page
/// through `LinkLauncher`.
///
/// The check has two halves: `fetch` asks the server (any thread; it blocks for at most the
/// time-out of 5 seconds and talks to nobody but the log), `present` tells the user what the
/// answer means (GUI thread). `getUpdate` runs both in turn.
class UpdateCheck {
public:
    /// Results of `getUpdate`.
    enum Result {
        NO_ANSWER = -1,  ///< no usable answer (no connection, time-out, refused certificate,
                         ///< an unusable address or download token, the page could not open)
        PAGE_OPENED = 0, ///< the user accepted the new version: its download page was opened
        DECLINED = 1,    ///< the user declined the new version
        NOTHING_NEW = 4, ///< no new version (a message may have been shown)
    };

    using Fetch = std::function<HttpsResponse(const HttpsRequest&)>;

    /// What `fetch` brought back.
    struct Fetched {
        /// A usable answer came (else there is nothing to present).
        bool answered = false;
        /// The update address as the https address that was asked.
        std::string address;
        UpdateAnswer answer;
    };

    /// `address`: the update address ("https://host[:port]/path", or "host:port", which means
    /// https); `proxySetting`: the proxy preference as the preference store hands it out
    /// (with its password; empty for a direct connection).
    UpdateCheck(const wxString& address, std::string version, const wxString& proxySetting);

    /// Replaces the HTTPS request (tests).
    void setFetch(Fetch fetch) { fetch_ = std::move(fetch); }
    /// A flag that cancels a running `fetch` when set (from any thread).
    void setCancellation(std::shared_ptr<const std::atomic<bool>> cancelled) {
        cancelled_ = std::move(cancelled);
    }

    /// `present(fetch())`: a Result.
    int getUpdate();
    /// Asks the server; any thread. Logs what went wrong; never asks the user.
    Fetched fetch() const;
    /// Shows the message or offers the download page of the answer; GUI thread. A Result:
    /// `NO_ANSWER` for a fetch without a usable answer.
    int present(const Fetched& fetched) const;

    /// The address as an "https://" address; nothing when it names another scheme.
    static std::optional<std::string> normalizeAddress(const wxString& address);
    /// The address with "os=linux&v=" + the version (percent-encoded) added to its query,
    /// behind a query it already has.
    static std::string checkUrl(const std::string& httpsAddress, std::string_view version);
    /// Whether the server's download token may go into a link: 1 to 128 of A-Z a-z 0-9 . _ -
    /// and no "..".
    static bool isUsableToken(std::string_view token);
    /// The address with "os=linux&u=" + the token added to its query; nothing for an unusable
    /// token.
    static std::optional<std::string> downloadPageUrl(const std::string& httpsAddress,
                                                      std::string_view token);

private:
    wxString address_;
    std::string version_;
    wxString proxySetting_;
    Fetch fetch_;
    std::shared_ptr<const std::atomic<bool>> cancelled_;
};
