// Sends the show's status document to the show's web host once a second, and keeps the cloud settings.
#pragma once

#include "model/BoundedReply.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>

class CloudPushSender;
class QSettings;
class QThread;

class CloudPush : public QObject {
    Q_OBJECT
public:
    // Writes the status document of one moment. It runs on the push's own thread, so it holds only values:
    // a long show's document is tens of megabytes, more than the GUI thread may write or copy at every push.
    using StatusDocument = std::function<QByteArray()>;
    // Gives the status document of this moment to write. None means there is no show to report on (the HTTP
    // server has not been started with the show model yet): nothing is sent and the status stays as it is.
    using StatusProvider = std::function<StatusDocument()>;

    static constexpr int pushIntervalMs = 1000;
    // The longest silence of one push, and the longest the whole push may take however steadily the host
    // drips its answer.
    static constexpr int pushTimeoutMs = 5000;
    static constexpr int pushDeadlineMs = 15000;
    // The secret is kept in the keychain under this service and account, never in the settings file.
    static inline const QString keychainService = QStringLiteral("nl.brevant.lumastage.cloud");
    static inline const QString keychainAccount = QStringLiteral("cloudPushSecret");

    explicit CloudPush(QSettings *settings, QObject *parent = nullptr);
    ~CloudPush() override;

    void setStatusProvider(StatusProvider provider) { m_statusProvider = std::move(provider); }

    QString cloudPushURL() const { return m_cloudPushURL; }
    // Stored under "cloudPushURL" on every change.
    void setCloudPushURL(const QString &url);
    QString cloudPushSecret() const { return m_cloudPushSecret; }
    // Stored in the keychain on every change (an empty secret removes the item), without waiting for it.
    // Without a reachable keychain the secret is kept for this run only and cloudPushSecretNotStored() is
    // emitted.
    void setCloudPushSecret(const QString &secret);
    bool isCloudPushEnabled() const { return m_isCloudPushEnabled; }
    QString cloudPushStatus() const { return m_cloudPushStatus; }
    // True while a push is being written or waits for its reply.
    bool isPushInFlight() const { return m_inFlight; }

    // The configured address trimmed, with "https://" put in front when it names no http(s) scheme.
    static QString normalisedAddress(const QString &cloudPushURL);
    // Where the status goes: a ".php" address as is, otherwise its "update.php".
    static QString pushAddress(const QString &cloudPushURL);
    // The folder on the host that holds the dashboard files; always ends in "/".
    static QString baseAddress(const QString &cloudPushURL);
    // The address as a URL a request can go to, or an invalid URL.
    static QUrl requestUrl(const QString &address);

    void startCloudPush();
    void stopCloudPush();
    // Sends the status document once, when it is written; at most one push is under way at a time (see
    // m_pushDue).
    void pushStatus();
    // Reads the stored URL at once and the secret without waiting for the keychain (secretLoaded() tells when
    // it is in); a secret still found in the settings file moves to the keychain first.
    void loadSettings();

signals:
    void cloudPushURLChanged();
    void cloudPushSecretChanged();
    void isCloudPushEnabledChanged();
    void cloudPushStatusChanged();
    // The keychain could not take the secret: it is not stored and will be gone at the next start.
    void cloudPushSecretNotStored();
    // The secret that loadSettings() asked the keychain for is in (or the keychain had none to give).
    void secretLoaded();
    // A keychain call got no answer: no keychain runs, or it hangs.
    void keychainNotAnswering();

private:
    void setEnabled(bool enabled);
    void setStatus(const QString &status);
    void onPushFinished(const BoundedReply::Result &result);
    // then runs once the old value has moved (or there was none); not when it could not move.
    void migrateSecretFromSettings(std::function<void()> then);
    void storeSecret();

    QSettings *m_settings = nullptr;
    StatusProvider m_statusProvider;
    QString m_cloudPushURL;
    QString m_cloudPushSecret;
    bool m_isCloudPushEnabled = false;
    // Counts the secrets set by hand: a keychain answer asked for before the latest one is not applied.
    quint64 m_secretGeneration = 0;
    bool m_storingSecret = false;
    bool m_storeSecretAgain = false;
    QString m_cloudPushStatus;
    QTimer m_cloudPushTimer;
    // A host slower than the push interval must not gather a growing pile of open requests: while one push
    // is being written or is out, a push that falls due only marks itself here and goes out (with the status
    // of that moment) as soon as the reply is in. Stopping the push drops a marked one.
    bool m_inFlight = false;
    bool m_pushDue = false;
    // Where the documents are written and sent, started with the first push: a thread of the push's own with
    // a network access of its own, so that neither writing a long show's document nor handing its bytes to
    // the network costs the GUI thread, and a push never waits behind the work of the shared pool (a long
    // show's status cue list among it).
    QThread *m_sendThread = nullptr;
    CloudPushSender *m_sender = nullptr;
};
