// The SMB share passwords of the devices as the settings sheet edits them: typed values, keychain reads and
// writes, and the removal of a removed device's item.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

// Lives on the GUI thread and outlives every presentation of the sheet, so that a write typed just before the
// sheet closes still reaches the keychain. The keychain is asked on a worker thread, one call at a time in
// the order asked, so the window never waits for it; a value typed again before its write started replaces
// it, so the last value typed is the one that stays.
class SmbPasswordStore : public QObject {
    Q_OBJECT
public:
    explicit SmbPasswordStore(QObject *parent = nullptr);
    ~SmbPasswordStore() override;

    // A new presentation of the sheet: what was typed or read before is forgotten, so each device's password
    // is read from the keychain once again.
    void beginPresentation();

    // The password as typed during this presentation, else as read from the keychain; none while it is still
    // being read (passwordChanged follows). The first ask of a presentation starts the read.
    std::optional<QString> password(const QUuid &deviceID);
    // Keeps the typed text for this presentation and writes it to the keychain.
    void setPassword(const QUuid &deviceID, const QString &password);
    // Deletes the device's keychain item (after any write still waiting for it).
    void removePassword(const QUuid &deviceID);

    // The last write of the device's password failed: nothing was stored. Cleared by a write that succeeds.
    bool saveFailed(const QUuid &deviceID) const { return m_saveFailed.contains(deviceID); }
    // True while a keychain call is waiting or running.
    bool isBusy() const { return m_running || !m_queue.isEmpty(); }

signals:
    // The text password() gives for the device changed (a read arrived).
    void passwordChanged(const QUuid &deviceID);
    void saveFailedChanged(const QUuid &deviceID);
    // Every keychain call asked so far has ended.
    void idle();

private:
    enum class Kind { load, save, remove };
    struct Operation {
        Kind kind = Kind::load;
        QUuid deviceID;
        QString value;
        // The presentation that asked for a read; a read for an earlier one is dropped.
        quint64 presentation = 0;
    };

    void enqueue(Operation operation);
    void runNext();
    void finished(const Operation &operation, bool succeeded, const std::optional<QString> &loaded);
    void setSaveFailed(const QUuid &deviceID, bool failed);

    QHash<QUuid, QString> m_passwords;
    // Devices whose read has been asked for in this presentation.
    QHash<QUuid, bool> m_readRequested;
    QHash<QUuid, bool> m_saveFailed;
    QList<Operation> m_queue;
    bool m_running = false;
    quint64 m_presentation = 0;
};
