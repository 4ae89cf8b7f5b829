#include "DaxelPlatform/Keychain/LibsecretKeychain.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace daxel {

namespace {

const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = LibsecretKeychain::schemaName;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &value;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct TableUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct ItemsFree {
    void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct TextFree {
    void operator()(gchar* t) const { g_free(t); }
};

/// The status a failure of the service stands for.
int32_t statusOf(const GError* error) {
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED: return KeychainStatus::interactionNotAllowed;
        case SECRET_ERROR_NO_SUCH_OBJECT: return KeychainStatus::itemNotFound;
        case SECRET_ERROR_ALREADY_EXISTS: return KeychainStatus::duplicateItem;
        default: return KeychainStatus::internalComponent;
        }
    }
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) return KeychainStatus::userCanceled;
    // No session bus, no owner of the service name, a bus that cannot be spawned or reached:
    // there is no keychain to talk to.
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR) {
        return KeychainStatus::notAvailable;
    }
    return KeychainStatus::internalComponent;
}

/// Runs one libsecret call with an error slot and turns its failure into a status. A call that
/// reports failure without an error (libsecret refusing its arguments) is an internal failure.
template <class Call>
int32_t calling(Call&& call) {
    GError* raw = nullptr;
    const bool succeeded = call(&raw);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (error) return statusOf(error.get());
    return succeeded ? KeychainStatus::success : KeychainStatus::internalComponent;
}

/// The table borrows the two texts, which must outlive every call made with it.
std::unique_ptr<GHashTable, TableUnref> attributes(const std::string& service, const std::string& account) {
    std::unique_ptr<GHashTable, TableUnref> table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    return table;
}

std::unique_ptr<SecretValue, ValueUnref> valueOf(const std::string& data) {
    return std::unique_ptr<SecretValue, ValueUnref>(
        secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain"));
}

/// The matching items, unlocked (prompting when the keyring asks for it).
int32_t search(const KeychainQuery& query, SecretSearchFlags flags, std::unique_ptr<GList, ItemsFree>& found) {
    auto table = attributes(query.service, query.account);
    return calling([&](GError** error) {
        found.reset(secret_service_search_sync(
            nullptr, schema(), table.get(), static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_UNLOCK), nullptr,
            error));
        return true;  // an empty list is a search that found nothing
    });
}

}  // namespace

KeychainReadResult LibsecretKeychain::copyMatching(const KeychainQuery& query) {
    std::unique_ptr<GList, ItemsFree> found;
    if (int32_t status = search(query, SECRET_SEARCH_LOAD_SECRETS, found); status != KeychainStatus::success) {
        return {status, std::nullopt};
    }
    if (!found) return {KeychainStatus::itemNotFound, std::nullopt};
    auto* secretItem = static_cast<SecretItem*>(found->data);
    std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(secretItem));
    if (!value) return {KeychainStatus::interactionNotAllowed, std::nullopt};  // still locked
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    std::unique_ptr<gchar, TextFree> label(secret_item_get_label(secretItem));
    KeychainItem item{query.service, query.account, std::string(bytes, length), label ? label.get() : "",
                      KeychainAccessibility::afterFirstUnlockThisDeviceOnly};
    return {KeychainStatus::success, std::move(item)};
}

int32_t LibsecretKeychain::update(const KeychainQuery& query, const std::string& data) {
    std::unique_ptr<GList, ItemsFree> found;
    if (int32_t status = search(query, SECRET_SEARCH_ALL, found); status != KeychainStatus::success) return status;
    if (!found) return KeychainStatus::itemNotFound;
    auto value = valueOf(data);
    for (GList* each = found.get(); each; each = each->next) {
        int32_t status = calling([&](GError** error) {
            return secret_item_set_secret_sync(static_cast<SecretItem*>(each->data), value.get(), nullptr, error);
        });
        if (status != KeychainStatus::success) return status;
    }
    return KeychainStatus::success;
}

int32_t LibsecretKeychain::add(const KeychainItem& item) {
    auto table = attributes(item.service, item.account);
    auto value = valueOf(item.data);
    return calling([&](GError** error) {
        return secret_service_store_sync(nullptr, schema(), table.get(), SECRET_COLLECTION_DEFAULT,
                                         item.label.c_str(), value.get(), nullptr, error);
    });
}

int32_t LibsecretKeychain::remove(const KeychainQuery& query) {
    auto table = attributes(query.service, query.account);
    bool removed = false;
    int32_t status = calling([&](GError** error) {
        removed = secret_service_clear_sync(nullptr, schema(), table.get(), nullptr, error);
        return true;  // false without an error means that nothing matched
    });
    if (status != KeychainStatus::success) return status;
    return removed ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

}  // namespace daxel
