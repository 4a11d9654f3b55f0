// One secret text per (service, account) in the user's keychain (the desktop's Secret Service).
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

// Every call goes to the keychain; nothing is cached. The keychain's work runs on a thread of its own.
// The waiting calls (load, save, deleteItem, read) block their caller, with no event loop running on its
// thread, so no timer, socket or queued report can run in the middle of the caller's own change: they are
// for threads that may block (workers, tests). The GUI thread uses the ...Later forms, which return at once
// and hand the result to a continuation. Either way the wait is bounded; a keychain that does not answer in
// time counts as unreachable and a line is logged. Without a reachable keychain nothing is stored anywhere:
// QtKeychain's plain-text fallback stays off.
class KeychainHelper {
public:
    // The longest a call waits for the keychain (before timer scaling).
    static constexpr int waitLimitMs = 10000;

    struct Result {
        // The keychain gave an answer in time; a missing item is an answer too.
        bool answered = false;
        // The operation did what was asked: an item was read, stored or removed.
        bool done = false;
        // What a read found: the stored text (empty for an empty value), or nothing when there is no such
        // item, the keychain did not answer or the stored bytes are not UTF-8.
        std::optional<QString> value;
    };
    using Continuation = std::function<void(const Result &result)>;

    // The stored text (empty when an empty value was saved), or nothing when there is no such item, the
    // keychain cannot be reached or the stored bytes are not UTF-8.
    static std::optional<QString> load(const QString &service, const QString &account);
    // load, telling apart a keychain that did not answer.
    static Result read(const QString &service, const QString &account);
    // True when the item now holds value; an existing item is replaced in place.
    static bool save(const QString &value, const QString &service, const QString &account);
    // True when an item was removed; false when there was none or the keychain cannot be reached.
    static bool deleteItem(const QString &service, const QString &account);

    // Without waiting, for the GUI thread (context lives there): then runs exactly once, from the GUI
    // thread's event loop, within the wait limit; never after context is gone.
    static void loadLater(const QString &service, const QString &account, QObject *context,
                          Continuation then);
    static void saveLater(const QString &value, const QString &service, const QString &account,
                          QObject *context, Continuation then);
    static void deleteItemLater(const QString &service, const QString &account, QObject *context,
                                Continuation then);
};
