#include "CloudPush.h"

#include "model/BoundedReply.h"
#include "model/KeychainHelper.h"
#include "model/Log.h"
#include "model/PushSecretRequest.h"
#include "model/TimerScale.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QThread>
#include <QTime>

namespace {

const QString urlKey = QStringLiteral("cloudPushURL");
// Where older versions kept the secret in the clear; read once to move it to the keychain.
const QString legacySecretKey = QStringLiteral("cloudPushSecret");

} // namespace

// Lives on the push's own thread: writes each document there and posts it through a network access of that
// thread, so the body's bytes also go from there to the network's own thread, in the pieces it asks for.
class CloudPushSender : public QObject {
public:
    using Finished = BoundedReply::Finished;

    void send(const QNetworkRequest &request, const CloudPush::StatusDocument &document, Finished finished)
    {
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        BoundedReply::read(m_network->post(request, document()),
                           {BoundedReply::unreadAnswerMaxBytes, CloudPush::pushDeadlineMs}, this,
                           std::move(finished));
    }

private:
    QNetworkAccessManager *m_network = nullptr;
};

CloudPush::CloudPush(QSettings *settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    m_cloudPushTimer.setSingleShot(false);
    connect(&m_cloudPushTimer, &QTimer::timeout, this, &CloudPush::pushStatus);
}

CloudPush::~CloudPush()
{
    if (!m_sendThread)
        return;
    // A push still out is dropped with the sender's network access, on its own thread.
    m_sendThread->quit();
    m_sendThread->wait();
}

void CloudPush::setCloudPushURL(const QString &url)
{
    const bool changed = url != m_cloudPushURL;
    m_cloudPushURL = url;
    if (m_settings)
        m_settings->setValue(urlKey, url);
    if (changed)
        emit cloudPushURLChanged();
}

void CloudPush::setCloudPushSecret(const QString &secret)
{
    if (secret == m_cloudPushSecret)
        return;
    m_cloudPushSecret = secret;
    // What the keychain still says of an earlier value no longer counts.
    ++m_secretGeneration;
    storeSecret();
    emit cloudPushSecretChanged();
}

// One keychain write at a time, so that the writes land in the order the values were set; a value set while
// one is under way is written after it, the latest only.
void CloudPush::storeSecret()
{
    if (m_storingSecret) {
        m_storeSecretAgain = true;
        return;
    }
    m_storingSecret = true;
    const auto finished = [this](bool stored, bool answered) {
        m_storingSecret = false;
        if (!answered)
            emit keychainNotAnswering();
        if (m_storeSecretAgain) {
            m_storeSecretAgain = false;
            storeSecret();
            return;
        }
        if (!stored) {
            logLine(QStringLiteral("CloudPush: keychain not available, the cloud push secret is not stored"));
            emit cloudPushSecretNotStored();
        }
    };
    if (!m_cloudPushSecret.isEmpty()) {
        KeychainHelper::saveLater(
            m_cloudPushSecret, keychainService, keychainAccount, this,
            [finished](const KeychainHelper::Result &result) { finished(result.done, result.answered); });
        return;
    }
    // An empty secret is no item at all: removed, or found absent.
    KeychainHelper::deleteItemLater(
        keychainService, keychainAccount, this, [this, finished](const KeychainHelper::Result &removed) {
            if (removed.done || !removed.answered) {
                finished(removed.done, removed.answered);
                return;
            }
            KeychainHelper::loadLater(keychainService, keychainAccount, this,
                                      [finished](const KeychainHelper::Result &found) {
                                          finished(found.answered && !found.value, found.answered);
                                      });
        });
}

QString CloudPush::normalisedAddress(const QString &cloudPushURL)
{
    QString text = cloudPushURL.trimmed();
    if (!text.startsWith(QStringLiteral("http://")) && !text.startsWith(QStringLiteral("https://")))
        text.prepend(QStringLiteral("https://"));
    return text;
}

QString CloudPush::pushAddress(const QString &cloudPushURL)
{
    const QString text = normalisedAddress(cloudPushURL);
    if (text.endsWith(QStringLiteral(".php")))
        return text;
    return text +
           (text.endsWith(QLatin1Char('/')) ? QStringLiteral("update.php") : QStringLiteral("/update.php"));
}

QString CloudPush::baseAddress(const QString &cloudPushURL)
{
    QString text = normalisedAddress(cloudPushURL);
    if (text.endsWith(QStringLiteral("update.php")))
        text.chop(10);
    if (!text.endsWith(QLatin1Char('/')))
        text.append(QLatin1Char('/'));
    return text;
}

QUrl CloudPush::requestUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

void CloudPush::startCloudPush()
{
    // Blanks alone count as a URL here: only a truly empty field refuses to start.
    if (m_cloudPushURL.isEmpty()) {
        setStatus(QStringLiteral("Geen URL ingesteld"));
        return;
    }
    setEnabled(true);
    setStatus(QStringLiteral("Cloud push gestart..."));
    m_cloudPushTimer.start(scaledMs(pushIntervalMs));
    pushStatus();
}

void CloudPush::stopCloudPush()
{
    m_cloudPushTimer.stop();
    m_pushDue = false;
    setEnabled(false);
    setStatus(QStringLiteral("Cloud push gestopt"));
}

void CloudPush::pushStatus()
{
    if (!m_statusProvider)
        return;
    StatusDocument document = m_statusProvider();
    if (!document)
        return;
    const QUrl url = requestUrl(pushAddress(m_cloudPushURL));
    if (!url.isValid()) {
        setStatus(QStringLiteral("Ongeldige URL"));
        return;
    }
    if (m_inFlight) {
        m_pushDue = true;
        return;
    }
    m_inFlight = true;
    QNetworkRequest request = pushSecretRequest(url, m_cloudPushSecret);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(scaledMs(pushTimeoutMs));
    if (!m_sendThread) {
        m_sendThread = new QThread(this);
        m_sendThread->setObjectName(QStringLiteral("CloudPush"));
        m_sender = new CloudPushSender;
        m_sender->moveToThread(m_sendThread);
        // Gone with its thread, on that thread: its network access and the replies under it belong there.
        connect(m_sendThread, &QThread::finished, m_sender, &QObject::deleteLater);
        m_sendThread->start();
    }
    CloudPushSender *sender = m_sender;
    QMetaObject::invokeMethod(
        sender,
        [this, sender, request, document = std::move(document)] {
            // The destructor waits for this thread, so the push is still there to be told.
            sender->send(request, document, [this](const BoundedReply::Result &result) {
                QMetaObject::invokeMethod(
                    this, [this, result] { onPushFinished(result); }, Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

void CloudPush::onPushFinished(const BoundedReply::Result &result)
{
    m_inFlight = false;
    if (result.isTransportFailure()) {
        setStatus(QStringLiteral("Push fout: ") + result.errorText);
    } else if (result.httpStatus) {
        const int code = *result.httpStatus;
        if (code == 200)
            setStatus(QStringLiteral("Laatste push: ") +
                      QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        else
            setStatus(QStringLiteral("Server fout: HTTP ") + QString::number(code));
    }
    if (m_pushDue) {
        m_pushDue = false;
        pushStatus();
    }
}

void CloudPush::loadSettings()
{
    setCloudPushURL(m_settings ? m_settings->value(urlKey).toString() : QString());
    const quint64 generation = m_secretGeneration;
    migrateSecretFromSettings([this, generation] {
        KeychainHelper::loadLater(keychainService, keychainAccount, this,
                                  [this, generation](const KeychainHelper::Result &result) {
                                      if (!result.answered)
                                          emit keychainNotAnswering();
                                      // A secret the operator set meanwhile wins.
                                      if (generation != m_secretGeneration)
                                          return;
                                      const QString secret = result.value.value_or(m_cloudPushSecret);
                                      if (secret != m_cloudPushSecret) {
                                          m_cloudPushSecret = secret;
                                          emit cloudPushSecretChanged();
                                      }
                                      emit secretLoaded();
                                  });
    });
}

void CloudPush::migrateSecretFromSettings(std::function<void()> then)
{
    if (!m_settings || !m_settings->contains(legacySecretKey)) {
        then();
        return;
    }
    const QString secret = m_settings->value(legacySecretKey).toString();
    // An empty old value has nothing to move and must not wipe a secret the keychain already holds.
    if (secret.isEmpty()) {
        m_settings->remove(legacySecretKey);
        m_settings->sync();
        then();
        return;
    }
    const quint64 generation = m_secretGeneration;
    KeychainHelper::saveLater(
        secret, keychainService, keychainAccount, this,
        [this, secret, generation, then](const KeychainHelper::Result &result) {
            if (!result.done) {
                if (!result.answered)
                    emit keychainNotAnswering();
                // Dropping the old value now would lose the secret for good; it stays until a later start
                // can move it, and is used for this run.
                logLine(
                    QStringLiteral("CloudPush: keychain not available, the cloud push secret stays in the "
                                   "settings until it can be moved"));
                if (generation == m_secretGeneration && secret != m_cloudPushSecret) {
                    m_cloudPushSecret = secret;
                    emit cloudPushSecretChanged();
                }
                emit cloudPushSecretNotStored();
                emit secretLoaded();
                return;
            }
            m_settings->remove(legacySecretKey);
            m_settings->sync();
            logLine(QStringLiteral("CloudPush: cloud push secret moved from the settings to the keychain"));
            then();
        });
}

void CloudPush::setEnabled(bool enabled)
{
    if (enabled == m_isCloudPushEnabled)
        return;
    m_isCloudPushEnabled = enabled;
    emit isCloudPushEnabledChanged();
}

void CloudPush::setStatus(const QString &status)
{
    if (status == m_cloudPushStatus)
        return;
    m_cloudPushStatus = status;
    emit cloudPushStatusChanged();
}
