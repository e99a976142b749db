#pragma once

#include "files/Secret.h"
#include "services/DTOMapper.h"

#include <mutex>
#include <optional>
#include <string>

/// An account's e-mail and password as the service takes them: the `Secret` pair plus the JSON
/// form sent when a user is created or an e-mail or password is changed. Values without locks:
/// each thread works on its own copy. The destructor wipes the pair.
class Credentials : public Secret, public DTOMapper<Credentials> {
public:
    Credentials() = default;
    Credentials(std::string_view user, SecretValue password);
    explicit Credentials(const Secret& secret);
    Credentials(const Credentials& other);
    Credentials& operator=(const Credentials& other);
    Credentials(Credentials&& other) = default;
    Credentials& operator=(Credentials&& other) = default;
    ~Credentials() override;

    /// A user and a set password: the only credentials a client is made for.
    bool isOk() const { return !getUser().empty() && getPassword().isSet(); }

    /// Credentials are never read from an answer.
    void deserializeJson(const json_t* value) override;
    /// {"email": user, "password": password} as UTF-8 JSON text (the layout of the JSON
    /// library's default output). The text holds the password in the clear: the caller wipes it
    /// (`SecretValue::wipe`) once it has been sent, also when sending failed. No other copy of
    /// the password is left behind.
    std::string serialize() const override;
    /// {"password": password} in the same layout and with the same care (the caller wipes the
    /// text): the body of a password-policy check.
    static std::string serializePassword(const SecretValue& password);
};

/// Where the service clients obtain the two accounts they act for: the application's service
/// account (calls that need no logged-in user) and the user's own account.
class CredentialsProvider {
public:
    virtual ~CredentialsProvider() = default;
    virtual void setClientCredentials(const Credentials& credentials) = 0;
    virtual void setUserCredentials(const Credentials& credentials) = 0;
    /// Wipes and drops the user's credentials.
    virtual void clearUserCredentials() = 0;
    /// A copy; empty credentials (not ok) when none were set.
    virtual Credentials getClientCredentials() const = 0;
    /// A copy; none while no user is logged in.
    virtual std::optional<Credentials> getUserCredentials() const = 0;
};

/// The process-wide provider. It holds only what start-up and the login give it; nothing is
/// built in. Any thread: one mutex makes every operation atomic, and every result is a private
/// copy made under it.
class AppCredentialsProvider : public CredentialsProvider {
public:
    /// Created on first use, destroyed at process exit.
    static AppCredentialsProvider& getInstance();

    AppCredentialsProvider() = default;
    AppCredentialsProvider(const AppCredentialsProvider&) = delete;
    AppCredentialsProvider& operator=(const AppCredentialsProvider&) = delete;

    void setClientCredentials(const Credentials& credentials) override;
    void setUserCredentials(const Credentials& credentials) override;
    void clearUserCredentials() override;
    Credentials getClientCredentials() const override;
    std::optional<Credentials> getUserCredentials() const override;

private:
    mutable std::mutex mutex;
    Credentials clientCredentials;
    std::optional<Credentials> userCredentials;
};
