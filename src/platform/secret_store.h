#pragma once

#include "files/Secret.h"

#include <memory>
#include <optional>

#include <wx/string.h>

/// The system's credential store (the account's target is SECRET_KA of utils/PrefIds.h) (on Linux
/// the Secret Service, through libsecret).
///
/// One entry per target: user and password both live inside the stored secret, and the entry is
/// found by one attribute holding the target, so nothing of the account is readable without
/// unlocking the keyring. Storing again replaces the entry.
///
/// Whether the store is available is decided once, on first use, within 2 seconds: without a
/// session bus or without a Secret Service it is not, and every operation then answers false or
/// nothing at once. The store never asks the user anything (no unlock prompt): a locked keyring
/// answers like a missing one. No user name, password or secret byte is ever logged; failures
/// are logged with the target only. Operations may be called from any thread, one at a time.
class SecretStore {
public:
    /// The process-wide store, made on first use and never destroyed.
    static SecretStore& getInstance();

    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    bool isAvailable();
    /// False when the store is not available, the secret is empty (no password and no user),
    /// its password is empty, the target is empty or holds a NUL, the user holds a NUL, or the
    /// store refuses the write.
    bool storeSecret(const wxString& target, const Secret& secret);
    /// Nothing when the store is not available, nothing is stored under the target or the entry
    /// is locked.
    std::optional<Secret> loadSecret(const wxString& target);
    /// False when the store is not available or the entry could not be deleted; true when no
    /// entry is left (also when there was none).
    bool deleteSecret(const wxString& target);

private:
    SecretStore();
    ~SecretStore();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
