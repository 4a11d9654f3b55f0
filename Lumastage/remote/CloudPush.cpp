#include "CloudPush.h"

#include "model/KeychainHelper.h"
#include "model/Log.h"
#include "model/PushSecretRequest.h"
#include "model/TimerScale.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTime>

namespace {

const QString urlKey = QStringLiteral("cloudPushURL");
// Where older versions kept the secret in the clear; read once to move it to the keychain.
const QString legacySecretKey = QStringLiteral("cloudPushSecret");

} // namespace

CloudPush::CloudPush(QSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_network(new QNetworkAccessManager(this))
{
    m_cloudPushTimer.setSingleShot(false);
    connect(&m_cloudPushTimer, &QTimer::timeout, this, &CloudPush::pushStatus);
}

CloudPush::~CloudPush() = default;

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
    const bool stored = secret.isEmpty()
                            ? (KeychainHelper::deleteItem(keychainService, keychainAccount) ||
                               !KeychainHelper::load(keychainService, keychainAccount).has_value())
                            : KeychainHelper::save(secret, keychainService, keychainAccount);
    if (!stored) {
        logLine(QStringLiteral("CloudPush: keychain not available, the cloud push secret is not stored"));
        emit cloudPushSecretNotStored();
    }
    emit cloudPushSecretChanged();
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
    const QByteArray document = m_statusProvider();
    if (document.isEmpty())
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
    send(url, document);
}

void CloudPush::send(const QUrl &url, const QByteArray &document)
{
    QNetworkRequest request = pushSecretRequest(url, m_cloudPushSecret);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(scaledMs(pushTimeoutMs));
    QNetworkReply *reply = m_network->post(request, document);
    m_inFlight = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onPushFinished(reply); });
}

QString CloudPush::transportErrorText(const QNetworkReply *reply)
{
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("The request timed out.");
    return reply->errorString();
}

void CloudPush::onPushFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (m_inFlight == reply)
        m_inFlight = nullptr;
    const QVariant statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusCode.isValid()) {
        const int code = statusCode.toInt();
        if (code == 200)
            setStatus(QStringLiteral("Laatste push: ") +
                      QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        else
            setStatus(QStringLiteral("Server fout: HTTP ") + QString::number(code));
    } else if (reply->error() != QNetworkReply::NoError) {
        setStatus(QStringLiteral("Push fout: ") + transportErrorText(reply));
    }
    if (m_pushDue) {
        m_pushDue = false;
        pushStatus();
    }
}

void CloudPush::loadSettings()
{
    setCloudPushURL(m_settings ? m_settings->value(urlKey).toString() : QString());
    migrateSecretFromSettings();
    const QString secret = KeychainHelper::load(keychainService, keychainAccount).value_or(m_cloudPushSecret);
    if (secret != m_cloudPushSecret) {
        m_cloudPushSecret = secret;
        emit cloudPushSecretChanged();
    }
}

void CloudPush::migrateSecretFromSettings()
{
    if (!m_settings || !m_settings->contains(legacySecretKey))
        return;
    const QString secret = m_settings->value(legacySecretKey).toString();
    // An empty old value has nothing to move and must not wipe a secret the keychain already holds.
    const bool moved = secret.isEmpty() || KeychainHelper::save(secret, keychainService, keychainAccount);
    if (!moved) {
        // Dropping the old value now would lose the secret for good; it stays until a later start can move
        // it, and is used for this run.
        logLine(QStringLiteral("CloudPush: keychain not available, the cloud push secret stays in the "
                               "settings until it can be moved"));
        if (secret != m_cloudPushSecret) {
            m_cloudPushSecret = secret;
            emit cloudPushSecretChanged();
        }
        emit cloudPushSecretNotStored();
        return;
    }
    m_settings->remove(legacySecretKey);
    m_settings->sync();
    logLine(QStringLiteral("CloudPush: cloud push secret moved from the settings to the keychain"));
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
