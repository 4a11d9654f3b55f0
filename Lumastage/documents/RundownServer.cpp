/*
 * Exchanges rundowns with the rundown server over HTTP. Requests are built by rundownRequest,
 * which adds the secret and a scaled silence timeout, and every answer is read by readRundownReply
 * within a size bound and a deadline. Downloads run from the address built by
 * normalizedRundownBase and rundownDownloadPath, through downloadRundownDocument for the raw body
 * and downloadDraaiboek for conversion off the GUI thread. fetchDraaiboekFromServer then applies
 * the result to the model. Uploads POST draaiboekDocumentJson. The network manager is the context
 * of every completion, and failures found before a request is made go through finishLater, so no
 * completion runs inside the call.
 */
#include "RundownServer.h"

#include "DraaiboekImport.h"
#include "DraaiboekRow.h"
#include "engine/CueListViewModel.h"
#include "model/BoundedReply.h"
#include "model/KeychainHelper.h"
#include "model/Log.h"
#include "model/OffGuiThread.h"
#include "model/PushSecretRequest.h"
#include "model/TextFiles.h"
#include "model/TimerScale.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

// The transfer timeout fails a request that stays silent for rundownRequestTimeoutMs after
// scaledMs. The overall deadline is handled separately in readRundownReply.
QNetworkRequest rundownRequest(const QUrl &url, const QString &secret)
{
    QNetworkRequest request = pushSecretRequest(url, secret);
    request.setTransferTimeout(scaledMs(rundownRequestTimeoutMs));
    return request;
}

// Failures found before any request still complete later, as every answer does.
template <typename Finished, typename Value>
void finishLater(QObject *context, Finished finished, Value value)
{
    // The queued connection delivers `value` on the context's thread once control returns to its
    // event loop. Both the callback and the value are moved or copied into the lambda, so they
    // outlive the caller's frame.
    QMetaObject::invokeMethod(
        context, [finished = std::move(finished), value] { finished(value); }, Qt::QueuedConnection);
}

} // namespace

void loadCloudPushSecret(QObject *context, std::function<void(const QString &secret)> then)
{
    KeychainHelper::loadLater(QString::fromLatin1(cloudSecretService),
                              QString::fromLatin1(cloudSecretAccount), context,
                              [then = std::move(then)](const KeychainHelper::Result &result) {
                                  // A missing item and a keychain error both arrive as an empty
                                  // secret.
                                  then(result.value.value_or(QString()));
                              });
}

void readRundownReply(QNetworkReply *reply, qint64 maxBytes, QObject *context,
                      BoundedReply::Finished finished)
{
    // Taken before reading, so that the completion can name the request in the log without
    // touching the reply.
    const QString path = reply->url().path();
    BoundedReply::read(reply, {maxBytes, rundownRequestDeadlineMs}, context,
                       [path, finished = std::move(finished)](const BoundedReply::Result &result) {
                           // Only the size and deadline failures are logged here. Any other
                           // outcome passes to `finished` without a log line.
                           if (result.outcome == BoundedReply::Outcome::tooLarge ||
                               result.outcome == BoundedReply::Outcome::timedOut)
                               logLine(QStringLiteral("Rundown server: ") + path + QStringLiteral(": ") +
                                       result.errorText);
                           finished(result);
                       });
}

std::optional<QUrl> normalizedRundownBase(const QString &baseURL, const QString &path)
{
    // Surrounding spaces and one trailing slash are removed, so "base/ " followed by
    // "/draaiboek.php?api=1" gives "base/draaiboek.php?api=1" and not a doubled slash. StrictMode
    // makes an invalid address fail instead of being repaired.
    QString base = baseURL.trimmed();
    if (base.isEmpty())
        return std::nullopt;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + path, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString rundownDownloadPath(const std::optional<QString> &showID)
{
    // An empty id is treated the same as no id.
    if (!showID || showID->isEmpty())
        return QStringLiteral("/draaiboek.php?api=1");
    // Encoded, so that an id can neither add query parameters nor break the address.
    return QStringLiteral("/cms.php?api=1&show=") + QString::fromLatin1(QUrl::toPercentEncoding(*showID));
}

void downloadRundownDocument(QNetworkAccessManager &network, const QString &baseURL, const QString &secret,
                             const std::optional<QString> &showID, RundownBodyFinished finished)
{
    const std::optional<QUrl> url = normalizedRundownBase(baseURL, rundownDownloadPath(showID));
    // An unusable base still completes later, with no body.
    if (!url) {
        finishLater(&network, std::move(finished), std::optional<QByteArray>());
        return;
    }
    // The body is passed on only when BoundedReply reports the exchange OK; any other outcome
    // yields no body.
    readRundownReply(network.get(rundownRequest(*url, secret)), documentMaxBytes, &network,
                     [finished = std::move(finished)](const BoundedReply::Result &result) {
                         finished(result.isOk() ? std::optional<QByteArray>(result.body) : std::nullopt);
                     });
}

void downloadDraaiboek(QNetworkAccessManager &network, const QString &baseURL, const QString &secret,
                       const std::optional<QString> &showID, RundownFinished finished)
{
    // The network manager serves as the context, so the converted result comes back on its thread.
    QObject *context = &network;
    downloadRundownDocument(
        network, baseURL, secret, showID,
        [context, finished = std::move(finished)](const std::optional<QByteArray> &body) {
            if (!body) {
                finished(std::nullopt);
                return;
            }
            // The body is copied into the worker lambda, so the conversion reads its own copy and
            // not the caller's buffer.
            runOffGuiThread(
                context, [body = *body] { return convertRundownJSON(body, RundownSource::server); },
                finished);
        });
}

void applyDownloadedDraaiboek(CueListViewModel &model, const ConvertedRundown &rundown)
{
    replaceCuesFromRundown(model, rundown.showName, rundown.cues);
    // Without a planned start in the rundown, the model keeps the planned start it already had.
    if (rundown.plannedShowStart)
        model.setPlannedShowStartTime(*rundown.plannedShowStart);
    // A moment already past is ignored, not armed.
    if (rundown.scheduledFirstCue && *rundown.scheduledFirstCue > model.clock()->wallNow())
        model.scheduleShowStart(*rundown.scheduledFirstCue);
}

void fetchDraaiboekFromServer(CueListViewModel &model, QNetworkAccessManager &network, const QString &baseURL,
                              const QString &secret, RundownResultFinished finished)
{
    // QPointer becomes null if the model is destroyed before the answer arrives. The check below
    // then reports false and touches nothing.
    const QPointer<CueListViewModel> weakModel(&model);
    downloadDraaiboek(
        network, baseURL, secret, std::nullopt,
        [weakModel, finished = std::move(finished)](const std::optional<ConvertedRundown> &rundown) {
            if (!rundown || !weakModel) {
                finished(false);
                return;
            }
            applyDownloadedDraaiboek(*weakModel, *rundown);
            finished(true);
        });
}

void uploadDraaiboek(QNetworkAccessManager &network, const QString &baseURL, const QString &secret,
                     const QString &showName, const QList<Cue> &cues, RundownResultFinished finished)
{
    // Uploads go to the current rundown's address; there is no show id here.
    const std::optional<QUrl> url = normalizedRundownBase(baseURL, QStringLiteral("/draaiboek.php?api=1"));
    if (!url) {
        finishLater(&network, std::move(finished), false);
        return;
    }
    QNetworkRequest request = rundownRequest(*url, secret);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The document is serialized when post is called, so later edits to the cues do not reach it.
    // The answer body is bounded by unreadAnswerMaxBytes because only the outcome is used.
    readRundownReply(
        network.post(request, draaiboekDocumentJson(showName, cues)), BoundedReply::unreadAnswerMaxBytes,
        &network,
        [finished = std::move(finished)](const BoundedReply::Result &result) { finished(result.isOk()); });
}

void pushDraaiboekToServer(CueListViewModel &model, QNetworkAccessManager &network, const QString &baseURL,
                           const QString &secret, RundownResultFinished finished)
{
    uploadDraaiboek(network, baseURL, secret, model.showName(), model.cues(), std::move(finished));
}
