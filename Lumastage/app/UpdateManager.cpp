/*
 * Checks a JSON feed for a newer release and offers its download page. The constructor fills any
 * missing seam with a desktop dialog or browser default, then schedules one background check.
 * checkForUpdates allows a single GET at a time: a set m_reply blocks further checks and
 * canCheckForUpdates stays false until BoundedReply hands its result to finish. finish restores
 * checking, validates the feed and emits checkFinished; failure and up-to-date messages go to the
 * operator only for user checks, while a newer version prompts on either trigger.
 */
#include "UpdateManager.h"

#include "model/BoundedReply.h"
#include "model/Log.h"
#include "model/TimerScale.h"
#include "views/style/PlainText.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>
#include <QVersionNumber>

namespace {
const QString feedKey = QStringLiteral("updateFeedURL");
constexpr int backgroundDelayMs = 3000;
constexpr int feedTimeoutMs = 15000;
// From the request to the feed's last byte, however slowly it comes.
constexpr int feedDeadlineMs = 30000;
// A feed is a few lines of JSON; anything larger is not one.
constexpr qint64 maxFeedBytes = 64 * 1024;

bool isWebPage(const QUrl &url)
{
    return url.isValid() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty();
}
} // namespace

UpdateManager::UpdateManager(QSettings *settings, const QString &currentVersion, Seams seams, QObject *parent)
    : QObject(parent), m_settings(settings), m_currentVersion(currentVersion), m_seams(std::move(seams)),
      m_network(new QNetworkAccessManager(this))
{
    if (!m_seams.openUrl)
        m_seams.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    if (!m_seams.askToOpen)
        m_seams.askToOpen = [](const QString &version, const QString &notes) {
            QMessageBox box;
            box.setIcon(QMessageBox::Information);
            setAlertText(&box, QStringLiteral("Lumastage %1").arg(version), notes);
            box.setStandardButtons(QMessageBox::Open | QMessageBox::Close);
            return box.exec() == QMessageBox::Open;
        };
    if (!m_seams.tell)
        m_seams.tell = [](Outcome, const QString &detail) {
            QMessageBox box;
            setAlertText(&box, detail);
            box.exec();
        };
    setCanCheckForUpdates(!feedURL().isEmpty());
    // The flag is read when the timer fires, so the background check is skipped if a check is
    // already running at that moment.
    const QPointer<UpdateManager> self(this);
    QTimer::singleShot(scaledMs(backgroundDelayMs), this, [self] {
        if (self && self->m_canCheckForUpdates)
            self->checkForUpdates(Trigger::background);
    });
}

UpdateManager::~UpdateManager()
{
    // Deleted rather than aborted: an abort would still report the check to a manager half gone.
    delete m_reply.data();
}

QUrl UpdateManager::feedURL() const
{
    const QUrl url(m_settings->value(feedKey).toString().trimmed());
    return isWebPage(url) ? url : QUrl();
}

void UpdateManager::setCanCheckForUpdates(bool canCheck)
{
    // Signals only on a real change, so repeated calls with the same value stay quiet.
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

void UpdateManager::checkForUpdates(Trigger trigger)
{
    const QUrl feed = feedURL();
    // A reply still in flight means a check is running; a second call returns rather than starting
    // an overlapping request.
    if (feed.isEmpty() || m_reply)
        return;
    QNetworkRequest request(feed);
    request.setTransferTimeout(scaledMs(feedTimeoutMs));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Lumastage/") + m_currentVersion);
    m_reply = m_network->get(request);
    // Cleared here and restored in finish, so the menu cannot start a check while this one runs.
    setCanCheckForUpdates(false);
    BoundedReply::read(m_reply, {maxFeedBytes, feedDeadlineMs}, this,
                       [this, trigger](const BoundedReply::Result &result) { finish(result, trigger); });
}

void UpdateManager::finish(const BoundedReply::Result &result, Trigger trigger)
{
    // Cleared first so the finished reply no longer counts as a check in flight.
    m_reply = nullptr;
    setCanCheckForUpdates(!feedURL().isEmpty());

    const auto fail = [&](const QString &reason) {
        logLine(QStringLiteral("Update: check failed: ") + reason);
        emit checkFinished(Outcome::failed, QString());
        if (trigger == Trigger::user)
            m_seams.tell(Outcome::failed, QStringLiteral("Controleren op updates mislukt: ") + reason);
    };
    // Transport error text wins; otherwise the status is shown, for example "HTTP 404", or "HTTP
    // 0" when no status arrived.
    if (!result.isOk())
        return fail(result.errorText.isEmpty()
                        ? QStringLiteral("HTTP ") + QString::number(result.httpStatus.value_or(0))
                        : result.errorText);
    // Malformed JSON yields an empty object, so version is empty and the check fails below.
    const QJsonObject feed = QJsonDocument::fromJson(result.body).object();
    const QString version = feed.value(QStringLiteral("version")).toString().trimmed();
    const QUrl page(feed.value(QStringLiteral("url")).toString().trimmed());
    if (QVersionNumber::fromString(version).isNull() || !isWebPage(page))
        return fail(QStringLiteral("the feed has no version and http(s) download page"));
    // Equal or older versions count as up to date; for example, feed "1.0" against current "1.0.0"
    // compares equal after normalizing.
    if (!isNewer(version, m_currentVersion)) {
        emit checkFinished(Outcome::upToDate, version);
        if (trigger == Trigger::user)
            m_seams.tell(Outcome::upToDate,
                         QStringLiteral("Lumastage %1 is de nieuwste versie.").arg(m_currentVersion));
        return;
    }
    logLine(QStringLiteral("Update: version ") + version + QStringLiteral(" is available"));
    emit checkFinished(Outcome::newer, version);
    if (m_seams.askToOpen(version, feed.value(QStringLiteral("notes")).toString()))
        m_seams.openUrl(page);
}

bool UpdateManager::isNewer(const QString &candidate, const QString &current)
{
    qsizetype suffix = 0;
    const QVersionNumber newer = QVersionNumber::fromString(candidate, &suffix);
    // Trailing text makes the parse stop early: "1.2beta" parses as 1.2 with suffix 3, not 7, so
    // it is not newer.
    if (newer.isNull() || suffix != candidate.size())
        return false;
    // "1.0.0" and "1.0" are the same release.
    return QVersionNumber::compare(newer.normalized(), QVersionNumber::fromString(current).normalized()) > 0;
}
