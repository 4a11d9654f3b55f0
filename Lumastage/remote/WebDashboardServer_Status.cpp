// The status document: one snapshot of the running show for the pages, button controllers and the cloud push.
#include "WebDashboardServer.h"

#include "devices/ATEMConnection.h"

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

// A compact JSON writer straight into UTF-8: the status is built on every poll of every open page, and a
// tree of JSON objects for a long show costs more than the rest of the request put together.
class JsonWriter {
public:
    QByteArray out;

    void begin(char bracket)
    {
        separate();
        out += bracket;
        m_first = true;
    }
    void end(char bracket)
    {
        out += bracket;
        m_first = false;
    }
    void key(const char *name)
    {
        separate();
        out += '"';
        out += name;
        out += "\":";
        m_first = true; // the value follows without a comma
    }
    void string(const QString &text)
    {
        separate();
        out += '"';
        const QByteArray utf8 = text.toUtf8();
        // Most texts need no escaping: copy runs of plain bytes in one go.
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            const auto u = static_cast<unsigned char>(utf8.at(i));
            if (u >= 0x20 && u != '"' && u != '\\')
                continue;
            out.append(utf8.constData() + runStart, i - runStart);
            runStart = i + 1;
            if (u == '"' || u == '\\') {
                out += '\\';
                out += char(u);
            } else {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            }
        }
        out.append(utf8.constData() + runStart, utf8.size() - runStart);
        out += '"';
    }
    // Whole values are written as integers, others in their shortest exact form, as JSON readers expect.
    void number(double value)
    {
        separate();
        if (!std::isfinite(value))
            out += "null";
        else if (value == std::floor(value) && std::abs(value) < 9007199254740992.0)
            out += QByteArray::number(qint64(value));
        else
            out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    }
    void boolean(bool value)
    {
        separate();
        out += value ? "true" : "false";
    }
    void null()
    {
        separate();
        out += "null";
    }

private:
    void separate()
    {
        if (!m_first)
            out += ',';
        m_first = false;
    }
    bool m_first = true;
};

struct AtemNames {
    QString pgm;
    QString pvw;
};

// The whole document; the ATEM member only when given (the HTTP reply, never the cloud push).
QByteArray statusJson(const CueListViewModel &model, const QDateTime &wallNow,
                      const std::optional<AtemNames> &atem)
{
    const QList<Cue> &cues = model.cues();
    const double now = secondsSinceEpoch(wallNow);
    const double elapsed = model.elapsedTime();
    const std::optional<Cue> current = model.currentCue();
    const double duration = current ? current->duration : 0;
    const double showElapsed = model.showElapsedTime();

    JsonWriter json;
    json.out.reserve(256 + cues.size() * 160);
    json.begin('{');
    json.key("showName");
    json.string(model.showName());
    json.key("currentCueIndex");
    if (model.currentCueIndex())
        json.number(double(*model.currentCueIndex()));
    else
        json.null();
    json.key("elapsed");
    json.number(roundTo(elapsed, 10));
    json.key("remaining");
    json.number(roundTo(duration - elapsed, 10));
    json.key("progress");
    json.number(duration > 0 ? roundTo(std::min(elapsed / duration, 1.0), 1000) : 0);
    json.key("isRunning");
    json.boolean(model.isRunning());
    json.key("isOvertime");
    json.boolean(model.isOvertime());
    json.key("isWebinarEnded");
    json.boolean(model.showEndTime().has_value());
    json.key("showElapsed");
    json.number(roundTo(showElapsed, 10));
    json.key("isScheduleActive");
    json.boolean(model.isScheduleActive());

    json.key("cues");
    json.begin('[');
    for (qsizetype index = 0; index < cues.size(); ++index) {
        const Cue &cue = cues.at(index);
        json.begin('{');
        json.key("title");
        json.string(cue.title);
        json.key("duration");
        json.number(cue.duration);
        json.key("type");
        json.string(toString(cue.cueType));
        json.key("state");
        json.string(stateText(model.cueState(index)));
        json.key("notes");
        json.string(cue.notes);
        if (cue.scheduledStartTime) {
            json.key("scheduledStartTime");
            json.number(secondsSinceEpoch(*cue.scheduledStartTime));
            json.key("timeUntilScheduled");
            json.number(double(wallNow.msecsTo(*cue.scheduledStartTime)) / 1000.0);
            json.key("scheduledTimeStr");
            json.string(hoursMinutes(*cue.scheduledStartTime));
        }
        json.end('}');
    }
    json.end(']');

    json.key("timestamp");
    json.number(now);
    json.key("cueStartedAt");
    json.number(model.isRunning() ? roundTo(now - elapsed, 1000) : 0);
    json.key("showStartedAt");
    json.number(showElapsed > 0 ? roundTo(now - showElapsed, 1000) : 0);

    if (const std::optional<double> untilStart = model.timeUntilScheduledStart()) {
        json.key("timeUntilStart");
        json.number(roundTo(*untilStart, 10));
    }
    if (model.scheduledStartTime()) {
        json.key("scheduledTime");
        json.string(hoursMinutes(*model.scheduledStartTime()));
    }

    std::optional<qsizetype> next;
    double nextTimeUntil = 0;
    for (qsizetype index = 0; index < cues.size(); ++index) {
        const Cue &cue = cues.at(index);
        if (!cue.scheduledStartTime || *cue.scheduledStartTime <= wallNow)
            continue;
        const double timeUntil = double(wallNow.msecsTo(*cue.scheduledStartTime)) / 1000.0;
        // Compared against the kept figure as written (rounded), as the displays have always chosen.
        if (next && !(timeUntil < nextTimeUntil))
            continue;
        next = index;
        nextTimeUntil = roundTo(timeUntil, 10);
    }
    if (next) {
        const Cue &cue = cues.at(*next);
        json.key("nextScheduledCue");
        json.begin('{');
        json.key("index");
        json.number(double(*next));
        json.key("title");
        json.string(cue.title);
        json.key("timeUntil");
        json.number(nextTimeUntil);
        json.key("scheduledTime");
        json.string(hoursMinutes(*cue.scheduledStartTime));
        json.end('}');
    }
    if (atem) {
        json.key("atem");
        json.begin('{');
        json.key("pgm");
        json.string(atem->pgm);
        json.key("pvw");
        json.string(atem->pvw);
        json.end('}');
    }
    json.end('}');
    return json.out;
}

} // namespace

QByteArray WebDashboardServer::statusResponse() const
{
    const QString jsonType = QStringLiteral("application/json");
    CueListViewModel *model = m_viewModel;
    if (!model)
        return httpResponse(QStringLiteral("500 Internal Server Error"), jsonType,
                            QStringLiteral("{\"error\":\"no viewmodel\"}"));
    std::optional<AtemNames> atem;
    // The link keeps its source maps on this thread, so reading them here is the copy the status needs.
    if (const ATEMConnection *link = model->casparClient()->connectedATEM())
        atem = AtemNames{atemSourceName(link->programInput().value(0, 0)),
                         atemSourceName(link->previewInput().value(0, 0))};
    const QByteArray json = statusJson(*model, m_clock->wallNow(), atem);
    QByteArray reply;
    reply.reserve(json.size() + 160);
    reply += "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ";
    reply += QByteArray::number(json.size());
    reply += "\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
    reply += json;
    return reply;
}

QString WebDashboardServer::buildStatusJSON(CueListViewModel *viewModel) const
{
    if (!viewModel)
        return QStringLiteral("{\"error\":\"json encoding failed\"}");
    return QString::fromUtf8(statusJson(*viewModel, m_clock->wallNow(), std::nullopt));
}
