/*
 * Keeps each device's SMB password for the current presentation of the sheet and sends keychain
 * loads, saves and removals through one queue. Each request becomes an Operation stamped with the
 * presentation counter. runNext starts the head of the queue on the global thread pool, and the
 * result comes back to finished on the GUI thread, which applies it, records failures and starts
 * the next. Only one call runs at a time, so calls reach the keychain in the order asked, and idle
 * is emitted once the queue drains.
 */
#include "SmbPasswordStore.h"

#include "model/KeychainHelper.h"
#include "model/Log.h"
#include "sync/SmbShare.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

SmbPasswordStore::SmbPasswordStore(QObject *parent) : QObject(parent) {}

SmbPasswordStore::~SmbPasswordStore() = default;

void SmbPasswordStore::beginPresentation()
{
    // Reads asked before this point carry the old number and are dropped in finished; waiting and
    // running writes are kept and still reach the keychain.
    ++m_presentation;
    m_passwords.clear();
    m_readRequested.clear();
    m_saveFailed.clear();
}

std::optional<QString> SmbPasswordStore::password(const QUuid &deviceID)
{
    if (const auto found = m_passwords.constFind(deviceID); found != m_passwords.cend())
        return *found;
    // A read is asked once per device per presentation, so repeated calls while it is under way
    // queue nothing more.
    if (!m_readRequested.contains(deviceID)) {
        m_readRequested.insert(deviceID, true);
        enqueue({Kind::load, deviceID, QString(), m_presentation});
    }
    return std::nullopt;
}

void SmbPasswordStore::setPassword(const QUuid &deviceID, const QString &password)
{
    m_passwords.insert(deviceID, password);
    // A write that has not started yet is overtaken: only the newest text needs to reach the keychain.
    for (Operation &waiting : m_queue) {
        if (waiting.kind == Kind::save && waiting.deviceID == deviceID) {
            waiting.value = password;
            return;
        }
    }
    enqueue({Kind::save, deviceID, password, m_presentation});
}

void SmbPasswordStore::removePassword(const QUuid &deviceID)
{
    m_passwords.remove(deviceID);
    // Waiting loads and saves of the device are dropped; a call already running ends first, since
    // calls run one at a time.
    m_queue.removeIf([&](const Operation &waiting) {
        return waiting.deviceID == deviceID && waiting.kind != Kind::remove;
    });
    setSaveFailed(deviceID, false);
    enqueue({Kind::remove, deviceID, QString(), m_presentation});
}

void SmbPasswordStore::enqueue(Operation operation)
{
    m_queue.append(std::move(operation));
    runNext();
}

void SmbPasswordStore::runNext()
{
    if (m_running)
        return;
    if (m_queue.isEmpty()) {
        emit idle();
        return;
    }
    m_running = true;
    const Operation operation = m_queue.takeFirst();
    // The store may be deleted while the worker runs; the guarded pointer lets the result be
    // dropped then.
    const QPointer<SmbPasswordStore> self(this);
    QThreadPool::globalInstance()->start([self, operation] {
        const QString service = smbKeychainService();
        const QString account = smbKeychainAccount(operation.deviceID);
        bool succeeded = false;
        std::optional<QString> loaded;
        switch (operation.kind) {
        case Kind::load:
            loaded = KeychainHelper::load(service, account);
            succeeded = true;
            break;
        case Kind::save:
            succeeded = KeychainHelper::save(operation.value, service, account);
            break;
        case Kind::remove:
            // No item to remove is as good as removed.
            succeeded = KeychainHelper::deleteItem(service, account) ||
                        !KeychainHelper::load(service, account).has_value();
            break;
        }
        // Queued to the application object so that finished always runs on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, operation, succeeded, loaded] {
                if (self)
                    self->finished(operation, succeeded, loaded);
            },
            Qt::QueuedConnection);
    });
}

void SmbPasswordStore::finished(const Operation &operation, bool succeeded,
                                const std::optional<QString> &loaded)
{
    m_running = false;
    switch (operation.kind) {
    case Kind::load:
        // Typing during the read wins over what the keychain held; a read of an earlier presentation is
        // stale.
        if (operation.presentation == m_presentation && !m_passwords.contains(operation.deviceID)) {
            // A device with no item reads as an empty text, so password() then returns an empty
            // string rather than none.
            m_passwords.insert(operation.deviceID, loaded.value_or(QString()));
            emit passwordChanged(operation.deviceID);
        }
        break;
    case Kind::save:
        if (!succeeded)
            logLine(
                QStringLiteral("Settings: the SMB password of a device could not be stored in the keychain"));
        if (operation.presentation == m_presentation)
            setSaveFailed(operation.deviceID, !succeeded);
        break;
    case Kind::remove:
        if (!succeeded)
            logLine(QStringLiteral("Settings: the SMB password of a removed device could not be deleted from "
                                   "the keychain"));
        break;
    }
    runNext();
}

void SmbPasswordStore::setSaveFailed(const QUuid &deviceID, bool failed)
{
    if (failed == m_saveFailed.contains(deviceID))
        return;
    if (failed)
        m_saveFailed.insert(deviceID, true);
    else
        m_saveFailed.remove(deviceID);
    emit saveFailedChanged(deviceID);
}
