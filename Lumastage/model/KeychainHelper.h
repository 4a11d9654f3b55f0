// One secret text per (service, account) in the user's keychain (the desktop's Secret Service).
#pragma once

#include <QString>
#include <optional>

// Every call goes to the keychain and waits for it (a local event loop runs meanwhile); nothing is cached.
// Without a reachable keychain nothing is stored anywhere: QtKeychain's plain-text fallback stays off.
class KeychainHelper {
public:
    // The stored text (empty when an empty value was saved), or nothing when there is no such item, the
    // keychain cannot be reached or the stored bytes are not UTF-8.
    static std::optional<QString> load(const QString &service, const QString &account);
    // True when the item now holds value; an existing item is replaced in place.
    static bool save(const QString &value, const QString &service, const QString &account);
    // True when an item was removed; false when there was none or the keychain cannot be reached.
    static bool deleteItem(const QString &service, const QString &account);
};
