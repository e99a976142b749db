/*
 * Serves exactly one preference from the system keyring: each call compares the key first, and for
 * another key keep returns false, fetch returns nothing and forget does nothing.
 */
#include "prefs/CredentialKeeper.h"

#include "platform/secret_store.h"

KeyringCredentialKeeper::KeyringCredentialKeeper(const wxString& key, const wxString& target)
    : key_(key), target_(target) {}

bool KeyringCredentialKeeper::keep(const wxString& key, const Secret& secret) {
    // The comparison comes first, so another preference's password cannot overwrite the entry
    // under target_.
    return key == key_ && SecretStore::getInstance().storeSecret(target_, secret);
}

std::optional<Secret> KeyringCredentialKeeper::fetch(const wxString& key) {
    if (key != key_)
        return std::nullopt;
    return SecretStore::getInstance().loadSecret(target_);
}

void KeyringCredentialKeeper::forget(const wxString& key) {
    if (key == key_)
        SecretStore::getInstance().deleteSecret(target_);
}
