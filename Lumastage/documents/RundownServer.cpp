#include "RundownServer.h"

#include "DraaiboekImport.h"
#include "DraaiboekRow.h"
#include "engine/CueListViewModel.h"
#include "model/KeychainHelper.h"
#include "model/PushSecretRequest.h"
#include "model/TimerScale.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

QNetworkRequest rundownRequest(const QUrl &url, const QString &secret)
{
    QNetworkRequest request = pushSecretRequest(url, secret);
    request.setTransferTimeout(scaledMs(rundownRequestTimeoutMs));
    return request;
}

bool answeredOk(QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::NoError &&
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

// Failures found before any request still complete later, as every answer does.
template <typename Finished, typename Value>
void finishLater(QObject *context, Finished finished, Value value)
{
    QMetaObject::invokeMethod(
        context, [finished = std::move(finished), value] { finished(value); }, Qt::QueuedConnection);
}

} // namespace

QString loadCloudPushSecret()
{
    return KeychainHelper::load(QString::fromLatin1(cloudSecretService),
                                QString::fromLatin1(cloudSecretAccount))
        .value_or(QString());
}

std::optional<QUrl> normalizedRundownBase(const QString &baseURL, const QString &path)
{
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
    if (!showID || showID->isEmpty())
        return QStringLiteral("/draaiboek.php?api=1");
    // Encoded, so that an id can neither add query parameters nor break the address.
    return QStringLiteral("/cms.php?api=1&show=") + QString::fromLatin1(QUrl::toPercentEncoding(*showID));
}

void downloadRundownDocument(QNetworkAccessManager &network, const QString &baseURL, const QString &secret,
                             const std::optional<QString> &showID, RundownBodyFinished finished)
{
    const std::optional<QUrl> url = normalizedRundownBase(baseURL, rundownDownloadPath(showID));
    if (!url) {
        finishLater(&network, std::move(finished), std::optional<QByteArray>());
        return;
    }
    QNetworkReply *reply = network.get(rundownRequest(*url, secret));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finished = std::move(finished)] {
        reply->deleteLater();
        if (!answeredOk(reply)) {
            finished(std::nullopt);
            return;
        }
        finished(reply->readAll());
    });
}

void downloadDraaiboek(QNetworkAccessManager &network, const QString &baseURL, const QString &secret,
                       const std::optional<QString> &showID, RundownFinished finished)
{
    downloadRundownDocument(network, baseURL, secret, showID,
                            [finished = std::move(finished)](const std::optional<QByteArray> &body) {
                                finished(body ? convertRundownJSON(*body, RundownSource::server)
                                              : std::nullopt);
                            });
}

void applyDownloadedDraaiboek(CueListViewModel &model, const ConvertedRundown &rundown)
{
    replaceCuesFromRundown(model, rundown.showName, rundown.cues);
    if (rundown.plannedShowStart)
        model.setPlannedShowStartTime(*rundown.plannedShowStart);
    // A moment already past is ignored, not armed.
    if (rundown.scheduledFirstCue && *rundown.scheduledFirstCue > model.clock()->wallNow())
        model.scheduleShowStart(*rundown.scheduledFirstCue);
}

void fetchDraaiboekFromServer(CueListViewModel &model, QNetworkAccessManager &network, const QString &baseURL,
                              const QString &secret, RundownResultFinished finished)
{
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
    const std::optional<QUrl> url = normalizedRundownBase(baseURL, QStringLiteral("/draaiboek.php?api=1"));
    if (!url) {
        finishLater(&network, std::move(finished), false);
        return;
    }
    QNetworkRequest request = rundownRequest(*url, secret);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.post(request, draaiboekDocumentJson(showName, cues));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finished = std::move(finished)] {
        reply->deleteLater();
        finished(answeredOk(reply));
    });
}

void pushDraaiboekToServer(CueListViewModel &model, QNetworkAccessManager &network, const QString &baseURL,
                           const QString &secret, RundownResultFinished finished)
{
    uploadDraaiboek(network, baseURL, secret, model.showName(), model.cues(), std::move(finished));
}
