// The status document: one snapshot of the running show for the pages, button controllers and the cloud push.
#include "WebDashboardServer.h"

#include "devices/ATEMConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

double roundTo(double value, double factor)
{
    return std::round(value * factor) / factor;
}

double secondsSinceEpoch(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

QString hoursMinutes(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString stateText(CueState state)
{
    switch (state) {
    case CueState::live:
        return QStringLiteral("live");
    case CueState::standby:
        return QStringLiteral("standby");
    case CueState::done:
        break;
    }
    return QStringLiteral("done");
}

QString atemSourceName(int input)
{
    const auto &names = atemSourceNames();
    const auto it = names.constFind(input);
    return it != names.constEnd() ? *it : QStringLiteral("Input ") + QString::number(input);
}

// Everything but the ATEM member, which only the HTTP reply carries.
QJsonObject statusObject(const CueListViewModel &model, const QDateTime &wallNow)
{
    const QList<Cue> &cues = model.cues();
    QJsonArray cueObjects;
    for (qsizetype index = 0; index < cues.size(); ++index) {
        const Cue &cue = cues.at(index);
        QJsonObject object{{QStringLiteral("title"), cue.title},
                           {QStringLiteral("duration"), cue.duration},
                           {QStringLiteral("type"), toString(cue.cueType)},
                           {QStringLiteral("state"), stateText(model.cueState(index))},
                           {QStringLiteral("notes"), cue.notes}};
        if (cue.scheduledStartTime) {
            object.insert(QStringLiteral("scheduledStartTime"), secondsSinceEpoch(*cue.scheduledStartTime));
            object.insert(QStringLiteral("timeUntilScheduled"),
                          double(wallNow.msecsTo(*cue.scheduledStartTime)) / 1000.0);
            object.insert(QStringLiteral("scheduledTimeStr"), hoursMinutes(*cue.scheduledStartTime));
        }
        cueObjects.append(object);
    }

    const double now = secondsSinceEpoch(wallNow);
    const double elapsed = model.elapsedTime();
    const std::optional<Cue> current = model.currentCue();
    const double duration = current ? current->duration : 0;
    const double showElapsed = model.showElapsedTime();

    QJsonObject status;
    status.insert(QStringLiteral("showName"), model.showName());
    status.insert(QStringLiteral("currentCueIndex"),
                  model.currentCueIndex() ? QJsonValue(qint64(*model.currentCueIndex())) : QJsonValue());
    status.insert(QStringLiteral("elapsed"), roundTo(elapsed, 10));
    status.insert(QStringLiteral("remaining"), roundTo(duration - elapsed, 10));
    status.insert(QStringLiteral("progress"),
                  duration > 0 ? roundTo(std::min(elapsed / duration, 1.0), 1000) : 0);
    status.insert(QStringLiteral("isRunning"), model.isRunning());
    status.insert(QStringLiteral("isOvertime"), model.isOvertime());
    status.insert(QStringLiteral("isWebinarEnded"), model.showEndTime().has_value());
    status.insert(QStringLiteral("showElapsed"), roundTo(showElapsed, 10));
    status.insert(QStringLiteral("isScheduleActive"), model.isScheduleActive());
    status.insert(QStringLiteral("cues"), cueObjects);
    status.insert(QStringLiteral("timestamp"), now);
    status.insert(QStringLiteral("cueStartedAt"),
                  model.isRunning() ? QJsonValue(roundTo(now - elapsed, 1000)) : QJsonValue(0));
    status.insert(QStringLiteral("showStartedAt"),
                  showElapsed > 0 ? QJsonValue(roundTo(now - showElapsed, 1000)) : QJsonValue(0));

    if (const std::optional<double> untilStart = model.timeUntilScheduledStart())
        status.insert(QStringLiteral("timeUntilStart"), roundTo(*untilStart, 10));
    if (model.scheduledStartTime())
        status.insert(QStringLiteral("scheduledTime"), hoursMinutes(*model.scheduledStartTime()));

    std::optional<QJsonObject> next;
    double nextTimeUntil = 0;
    for (qsizetype index = 0; index < cues.size(); ++index) {
        const Cue &cue = cues.at(index);
        if (!cue.scheduledStartTime || *cue.scheduledStartTime <= wallNow)
            continue;
        const double timeUntil = double(wallNow.msecsTo(*cue.scheduledStartTime)) / 1000.0;
        // Compared against the kept figure as written (rounded), as the displays have always chosen.
        if (next && !(timeUntil < nextTimeUntil))
            continue;
        nextTimeUntil = roundTo(timeUntil, 10);
        next = QJsonObject{{QStringLiteral("index"), qint64(index)},
                           {QStringLiteral("title"), cue.title},
                           {QStringLiteral("timeUntil"), nextTimeUntil},
                           {QStringLiteral("scheduledTime"), hoursMinutes(*cue.scheduledStartTime)}};
    }
    if (next)
        status.insert(QStringLiteral("nextScheduledCue"), *next);
    return status;
}

} // namespace

QByteArray WebDashboardServer::statusResponse() const
{
    const QString jsonType = QStringLiteral("application/json");
    CueListViewModel *model = m_viewModel;
    if (!model)
        return httpResponse(QStringLiteral("500 Internal Server Error"), jsonType,
                            QStringLiteral("{\"error\":\"no viewmodel\"}"));
    QJsonObject status = statusObject(*model, m_clock->wallNow());
    // The link keeps its source maps on this thread, so reading them here is the copy the status needs.
    if (const ATEMConnection *atem = model->casparClient()->connectedATEM()) {
        status.insert(QStringLiteral("atem"),
                      QJsonObject{{QStringLiteral("pgm"), atemSourceName(atem->programInput().value(0, 0))},
                                  {QStringLiteral("pvw"), atemSourceName(atem->previewInput().value(0, 0))}});
    }
    const QByteArray json = QJsonDocument(status).toJson(QJsonDocument::Compact);
    if (json.isEmpty())
        return httpResponse(QStringLiteral("500 Internal Server Error"), jsonType,
                            QStringLiteral("{\"error\":\"json encoding failed\"}"));
    return httpResponse(QStringLiteral("200 OK"), jsonType, QString::fromUtf8(json));
}

QString WebDashboardServer::buildStatusJSON(CueListViewModel *viewModel) const
{
    if (!viewModel)
        return QStringLiteral("{\"error\":\"json encoding failed\"}");
    const QByteArray json =
        QJsonDocument(statusObject(*viewModel, m_clock->wallNow())).toJson(QJsonDocument::Compact);
    return json.isEmpty() ? QStringLiteral("{\"error\":\"json encoding failed\"}") : QString::fromUtf8(json);
}
