#pragma once

class KaRestError;

/// Asks the user to accept the service's current terms after a request was refused because
/// they are not accepted (reason KAE15), and confirms an acceptance with the service. The
/// account coordinator implements it and installs it; tests install a fake. Without an
/// installed implementation nothing is asked and the answer is `FAILED`. GUI thread only.
class TermsConfirmation {
public:
    /// 0: accepted and confirmed; 1: declined; 2: not asked or failed (another question was
    /// open, the terms could not be fetched, the confirmation failed).
    enum Result : int { ACCEPTED = 0, DECLINED = 1, FAILED = 2 };

    virtual ~TermsConfirmation() = default;

    /// `error` is the refusal (its request context holds the client to reuse). `isUpdate`
    /// chooses the wording for updated terms; `loginAfterAccept` and `logoutAfterDecline` run
    /// those steps afterwards. May return any value: callers treat every value other than 0
    /// and 1 as `FAILED`.
    virtual int confirmAGBFromError(const KaRestError& error, bool isUpdate, bool loginAfterAccept,
                                    bool logoutAfterDecline) = 0;

    /// The installed implementation, or the default that asks nothing.
    static TermsConfirmation& get();
    /// Installs an implementation (null restores the default); returns the previous one. The
    /// caller keeps ownership and uninstalls before it dies.
    static TermsConfirmation* install(TermsConfirmation* impl);
};
