#include "platform/secret_store.h"

#include "utils/SafeThread.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <wx/log.h>

// libsecret names its C value type like ours; inside this file it is LibSecretValue.
#define SecretValue LibSecretValue
#include <libsecret/secret.h>
#undef SecretValue

namespace {

// Entries of this program: found by the target alone; the secret holds the user, a NUL byte
// and the password.
const SecretSchema kSchema = {
    "org.kat.Secret",
    SECRET_SCHEMA_NONE,
    {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

constexpr auto kProbeDeadline = std::chrono::milliseconds(1900);
constexpr gint kPingTimeoutMs = 1800;
constexpr char kContentType[] = "application/octet-stream";

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error != nullptr)
            g_error_free(error);
    }
};

struct Attributes {
    std::string target;
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    explicit Attributes(const wxString& t) : target(t.utf8_string()) {
        g_hash_table_insert(table, const_cast<char*>("target"), target.data());
    }
    ~Attributes() { g_hash_table_unref(table); }
};

// What the probe thread hands back; shared so that a probe past its deadline can finish alone.
struct ProbeState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    SecretService* service = nullptr;
    GCancellable* cancellable = g_cancellable_new();
    ~ProbeState() {
        if (service != nullptr)
            g_object_unref(service);
        g_object_unref(cancellable);
    }
};

SecretService* probeService(GCancellable* cancellable) {
    ErrorHolder e;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &e.error);
    if (bus == nullptr)
        return nullptr;
    // Starts the service when the bus can activate it, and tells whether anyone answers.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.DBus.Peer",
        "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, kPingTimeoutMs, cancellable, &e.error);
    g_object_unref(bus);
    if (reply == nullptr)
        return nullptr;
    g_variant_unref(reply);
    return secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &e.error);
}

} // namespace

struct SecretStore::Impl {
    std::mutex mutex;
    bool decided = false;
    SecretService* service = nullptr; // null: not available

    SecretService* get() {
        if (!decided) {
            decided = true;
            service = probe();
            if (service == nullptr)
                wxLogMessage("No system keyring (Secret Service) is available");
        }
        return service;
    }

    static SecretService* probe() {
        auto state = std::make_shared<ProbeState>();
        // Left to finish alone past its deadline: the bus calls are cancelled then, and the
        // probe runs once per process.
        SafeThread::create("KeyringProbe", [state] {
            SecretService* service = probeService(state->cancellable);
            std::lock_guard lock(state->mutex);
            state->service = service;
            state->finished = true;
            state->done.notify_all();
        }).detach();
        std::unique_lock lock(state->mutex);
        if (!state->done.wait_for(lock, kProbeDeadline, [&] { return state->finished; })) {
            g_cancellable_cancel(state->cancellable);
            return nullptr;
        }
        return std::exchange(state->service, nullptr);
    }
};

SecretStore& SecretStore::getInstance() {
    static SecretStore* instance = new SecretStore();
    return *instance;
}

SecretStore::SecretStore() : impl_(std::make_unique<Impl>()) {}

SecretStore::~SecretStore() = default;

bool SecretStore::isAvailable() {
    std::lock_guard lock(impl_->mutex);
    return impl_->get() != nullptr;
}

namespace {

bool acceptableTarget(const wxString& target) {
    return !target.empty() && target.find(wxUniChar(0)) == wxString::npos;
}

} // namespace

bool SecretStore::storeSecret(const wxString& target, const Secret& secret) {
    std::lock_guard lock(impl_->mutex);
    SecretService* service = impl_->get();
    if (service == nullptr || secret.isEmpty())
        return false;
    if (!acceptableTarget(target) || secret.getUser().find('\0') != std::string_view::npos ||
        secret.getPassword().empty()) {
        wxLogWarning("The keyring refuses the secret for \"%s\"", target);
        return false;
    }
    ErrorHolder e;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &e.error);
    if (collection == nullptr || secret_collection_get_locked(collection)) {
        if (collection != nullptr)
            g_object_unref(collection);
        wxLogWarning("Storing the secret for \"%s\" failed: the keyring is locked or has no "
                     "default collection",
                     target);
        return false;
    }
    g_object_unref(collection);

    const std::string_view user = secret.getUser();
    const std::string_view password = secret.getPassword().view();
    std::string payload;
    payload.reserve(user.size() + 1 + password.size()); // one buffer, no copies left behind
    payload.append(user).push_back('\0');
    payload.append(password);
    LibSecretValue* value =
        secret_value_new(payload.data(), static_cast<gssize>(payload.size()), kContentType);
    SecretValue::wipe(payload);

    Attributes attributes(target);
    const std::string label = attributes.target;
    const gboolean ok =
        secret_service_store_sync(service, &kSchema, attributes.table, SECRET_COLLECTION_DEFAULT,
                                  label.c_str(), value, nullptr, &e.error);
    secret_value_unref(value);
    if (!ok)
        wxLogWarning("Storing the secret for \"%s\" failed", target);
    return ok;
}

std::optional<Secret> SecretStore::loadSecret(const wxString& target) {
    std::lock_guard lock(impl_->mutex);
    SecretService* service = impl_->get();
    if (service == nullptr || !acceptableTarget(target))
        return std::nullopt;
    Attributes attributes(target);
    ErrorHolder e;
    // No unlocking: a locked entry gives no secret instead of a prompt.
    GList* items = secret_service_search_sync(service, &kSchema, attributes.table,
                                              SECRET_SEARCH_LOAD_SECRETS, nullptr, &e.error);
    std::optional<Secret> result;
    for (GList* it = items; it != nullptr && !result; it = it->next) {
        LibSecretValue* value = secret_item_get_secret(SECRET_ITEM(it->data));
        if (value == nullptr)
            continue;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        const void* nul = std::memchr(bytes, '\0', length);
        if (nul != nullptr) {
            const size_t userLength = static_cast<const gchar*>(nul) - bytes;
            result.emplace(std::string_view(bytes, userLength),
                           SecretValue(bytes + userLength + 1, length - userLength - 1));
        } else {
            result.emplace(SecretValue(bytes, length));
        }
        secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
    if (e.error != nullptr)
        wxLogWarning("Reading the secret for \"%s\" failed", target);
    return result;
}

bool SecretStore::deleteSecret(const wxString& target) {
    std::lock_guard lock(impl_->mutex);
    SecretService* service = impl_->get();
    if (service == nullptr)
        return false;
    if (!acceptableTarget(target)) {
        wxLogWarning("The keyring refuses to delete \"%s\"", target);
        return false;
    }
    Attributes attributes(target);
    ErrorHolder e;
    GList* items = secret_service_search_sync(service, &kSchema, attributes.table,
                                              SECRET_SEARCH_ALL, nullptr, &e.error);
    bool ok = e.error == nullptr;
    for (GList* it = items; it != nullptr && ok; it = it->next) {
        SecretItem* item = SECRET_ITEM(it->data);
        ErrorHolder itemError;
        ok = !secret_item_get_locked(item) &&
             secret_item_delete_sync(item, nullptr, &itemError.error);
    }
    g_list_free_full(items, g_object_unref);
    if (!ok)
        wxLogWarning("Deleting the secret for \"%s\" failed", target);
    return ok;
}
