#pragma once

#include "files/SecretValue.h"

#include <string_view>

/// An account's user name (its e-mail, UTF-8) and password, both kept in wiping storage.
/// `wipe` (also run by the destructor) zero-fills both before their memory is given back.
/// Copies are made only on purpose (explicit copy constructor).
class Secret {
public:
    Secret() = default;
    Secret(std::string_view user, SecretValue secret);
    explicit Secret(SecretValue secret);
    explicit Secret(const Secret& other);
    Secret& operator=(const Secret& other);
    Secret(Secret&& other) noexcept = default;
    Secret& operator=(Secret&& other) noexcept = default;
    virtual ~Secret();

    /// The user; valid until the secret is changed or destroyed.
    std::string_view getUser() const { return user_.view(); }
    const SecretValue& getPassword() const { return secret_; }

    /// Zero-fills and releases the user, and unsets the password.
    void wipe() noexcept;
    /// True when the password is unset and the user is empty.
    bool isEmpty() const { return !secret_.isSet() && user_.empty(); }

private:
    SecretValue user_;
    SecretValue secret_;
};
