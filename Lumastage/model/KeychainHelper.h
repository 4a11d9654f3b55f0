// One secret text per (service, account) in the user's keychain (the desktop's Secret Service).
#pragma once

#include <QString>
#include <optional>

// Every call goes to the keychain and waits for it; nothing is cached. The keychain's work runs on a thread
// of its own while the caller's thread simply blocks: no event loop runs on the caller's thread during a
// call, so no timer, socket or queued report can run in the middle of the caller's own change. The wait is
// bounded; a keychain that does not answer in time counts as unreachable and a line is logged.
// Without a reachable keychain nothing is stored anywhere: QtKeychain's plain-text fallback stays off.
class KeychainHelper {
public:
    // The longest a call waits for the keychain (before timer scaling).
    static constexpr int waitLimitMs = 10000;

    // The stored text (empty when an empty value was saved), or nothing when there is no such item, the
    // keychain cannot be reached or the stored bytes are not UTF-8.
    static std::optional<QString> load(const QString &service, const QString &account);
    // True when the item now holds value; an existing item is replaced in place.
    static bool save(const QString &value, const QString &service, const QString &account);
    // True when an item was removed; false when there was none or the keychain cannot be reached.
    static bool deleteItem(const QString &service, const QString &account);
};
