#pragma once

#include "files/Secret.h"

#include <optional>

#include <wx/string.h>

/// Where a preference store keeps the passwords of its credential keys between runs, so that
/// the preference file never holds them (see PreferenceManager::setCredentialKeeper). Called
/// from whichever thread changes or first reads such a preference.
class CredentialKeeper {
public:
    virtual ~CredentialKeeper() = default;
    /// Keeps user and password of the preference; false when they could not be kept.
    virtual bool keep(const wxString& key, const Secret& secret) = 0;
    /// What was kept for the preference; nothing when nothing is kept or it cannot be reached.
    virtual std::optional<Secret> fetch(const wxString& key) = 0;
    /// Drops what was kept for the preference.
    virtual void forget(const wxString& key) = 0;
};

/// Keeps them in the system keyring (SecretStore), the preference named `key` under `target`.
class KeyringCredentialKeeper : public CredentialKeeper {
public:
    KeyringCredentialKeeper(const wxString& key, const wxString& target);
    bool keep(const wxString& key, const Secret& secret) override;
    std::optional<Secret> fetch(const wxString& key) override;
    void forget(const wxString& key) override;

private:
    wxString key_;
    wxString target_;
};
