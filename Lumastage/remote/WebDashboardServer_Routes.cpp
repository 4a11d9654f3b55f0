// Dispatch of request paths, the control routes and the remote PIN.
#include "WebDashboardServer.h"

#include "model/TimerScale.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <chrono>

namespace {

const QString jsonType = QStringLiteral("application/json");

qint64 steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A decimal integer: optional sign, then digits only, within 64 bits.
std::optional<qint64> parseIndex(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QStringList pathPieces(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Byte for byte, without an early exit, so the time taken says nothing about how much of a guess was right.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    const qsizetype length = std::max(a.size(), b.size());
    unsigned difference = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? uchar(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? uchar(b.at(i)) : 0;
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

bool isControlPath(const QString &path)
{
    return path == QLatin1String("/api/go") || path == QLatin1String("/api/stop") ||
           path == QLatin1String("/api/reset") || path == QLatin1String("/api/pin") ||
           path.contains(QLatin1String("/play/")) || path.contains(QLatin1String("/stop/")) ||
           path.startsWith(QLatin1String("/api/cue/"));
}

QByteArray errorReply(const QString &status, const QString &error)
{
    const QJsonObject body{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
    return WebDashboardServer::httpResponse(
        status, jsonType, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

} // namespace

void WebDashboardServer::route(const QString &target, const QString &pinHeader, QTcpSocket *socket)
{
    const qsizetype queryStart = target.indexOf(QLatin1Char('?'));
    const QString path = queryStart < 0 ? target : target.left(queryStart);

    if (!isControlPath(path)) {
        QByteArray reply;
        if (path == QLatin1String("/api/status"))
            reply = statusResponse();
        else if (path == QLatin1String("/api/help"))
            reply = helpPage();
        else if (path == QLatin1String("/remote"))
            reply = remotePage();
        else if (path == QLatin1String("/view") && m_viewModel)
            reply = viewPage();
        else
            reply = landingPage();
        sendReply(socket, reply);
        return;
    }

    if (m_remotePin.isEmpty()) {
        sendReply(socket, controlRoute(path));
        return;
    }
    QString sentPin = pinHeader;
    if (sentPin.isEmpty() && queryStart >= 0) {
        sentPin =
            QUrlQuery(target.mid(queryStart + 1)).queryItemValue(QStringLiteral("pin"), QUrl::FullyDecoded);
    }
    if (sentPin.isEmpty()) {
        // No guess was made, so nothing counts against the address.
        sendReply(socket, errorReply(QStringLiteral("401 Unauthorized"), QStringLiteral("PIN required")));
        return;
    }

    const QHostAddress address = socket->peerAddress();
    const QPointer<QTcpSocket> guarded(socket);
    auto finish = [this, guarded, path, sentPin, address] {
        if (!guarded)
            return;
        const PinCheck result = checkPin(sentPin);
        notePinResult(address, result);
        if (result == PinCheck::accepted)
            sendReply(guarded, controlRoute(path));
        else
            sendReply(guarded, errorReply(QStringLiteral("401 Unauthorized"), QStringLiteral("Wrong PIN")));
    };
    const int delayMs = pinDelayMs(address);
    if (delayMs > 0)
        QTimer::singleShot(delayMs, socket, finish);
    else
        finish();
}

WebDashboardServer::PinCheck WebDashboardServer::checkPin(const QString &sent) const
{
    if (sent.isEmpty())
        return PinCheck::missing;
    return constantTimeEquals(sent.toUtf8(), m_remotePin.toUtf8()) ? PinCheck::accepted : PinCheck::wrong;
}

int WebDashboardServer::pinDelayMs(const QHostAddress &address)
{
    const auto it = m_pinFailures.constFind(address.toString());
    if (it == m_pinFailures.constEnd())
        return 0;
    return int(std::max<qint64>(0, it->blockedUntilMs - steadyNowMs()));
}

void WebDashboardServer::notePinResult(const QHostAddress &address, PinCheck result)
{
    const QString key = address.toString();
    const qint64 now = steadyNowMs();
    if (result == PinCheck::accepted) {
        m_pinFailures.remove(key);
        return;
    }
    if (result != PinCheck::wrong)
        return;
    // Forget addresses that have been quiet for long, so the table cannot grow without end.
    if (m_pinFailures.size() > 4096) {
        for (auto it = m_pinFailures.begin(); it != m_pinFailures.end();) {
            if (now - it->lastFailureMs > scaledMs(pinFailureMemoryMs))
                it = m_pinFailures.erase(it);
            else
                ++it;
        }
    }
    PinFailures &failures = m_pinFailures[key];
    if (failures.count > 0 && now - failures.lastFailureMs > scaledMs(pinFailureMemoryMs))
        failures = PinFailures{};
    ++failures.count;
    failures.lastFailureMs = now;
    if (failures.count > freePinFailures) {
        const int doublings = std::min(failures.count - freePinFailures - 1, 16);
        const qint64 delay = std::min<qint64>(qint64(firstPinDelayMs) << doublings, maxPinDelayMs);
        failures.blockedUntilMs = now + scaledMs(int(delay));
    }
}

QByteArray WebDashboardServer::controlRoute(const QString &path)
{
    CueListViewModel *model = m_viewModel;
    const auto simple = [&](void (CueListViewModel::*call)(), const char *action, const char *message) {
        // Answering OK to a GO that reached no show would tell a controller that the show moved on.
        if (!model)
            return errorReply(QStringLiteral("503 Service Unavailable"), QStringLiteral("no viewmodel"));
        (model->*call)();
        return jsonResponse({{QStringLiteral("action"), QString::fromLatin1(action)},
                             {QStringLiteral("message"), QString::fromLatin1(message)}});
    };
    if (path == QLatin1String("/api/go"))
        return simple(&CueListViewModel::go, "go", "Next cue triggered");
    if (path == QLatin1String("/api/stop"))
        return simple(&CueListViewModel::stop, "stop", "Current cue stopped");
    if (path == QLatin1String("/api/reset"))
        return simple(&CueListViewModel::resetPlayback, "reset", "Playback reset");
    if (path == QLatin1String("/api/pin"))
        return jsonResponse({{QStringLiteral("action"), QStringLiteral("pin")}});
    if (path.contains(QLatin1String("/play/")))
        return handleMediaItem(path, false);
    if (path.contains(QLatin1String("/stop/")))
        return handleMediaItem(path, true);
    return handleCueSelect(path);
}

QByteArray WebDashboardServer::handleCueSelect(const QString &path)
{
    CueListViewModel *model = m_viewModel;
    const QStringList pieces = pathPieces(path);
    const std::optional<qint64> index = pieces.size() == 3 ? parseIndex(pieces.at(2)) : std::nullopt;
    if (!model || !index || *index < 0 || *index >= model->cues().size()) {
        const qint64 highest = model ? qint64(model->cues().size()) - 1 : 0;
        return httpResponse(QStringLiteral("400 Bad Request"), jsonType,
                            QStringLiteral("{\"ok\":false,\"error\":\"Invalid cue index. Use /api/cue/{0..") +
                                QString::number(highest) + QStringLiteral("}\"}"));
    }
    model->playCue(*index);
    const QString title = *index < model->cues().size() ? model->cues().at(*index).title : QString();
    return jsonResponse({{QStringLiteral("action"), QStringLiteral("selectCue")},
                         {QStringLiteral("index"), *index},
                         {QStringLiteral("title"), title}});
}

QByteArray WebDashboardServer::handleMediaItem(const QString &path, bool isStop)
{
    CueListViewModel *model = m_viewModel;
    const QStringList pieces = pathPieces(path);
    std::optional<qint64> cueIndex;
    std::optional<qint64> itemIndex;
    if (pieces.size() == 5) {
        cueIndex = parseIndex(pieces.at(2));
        itemIndex = parseIndex(pieces.at(4));
    }
    if (!model || !cueIndex || !itemIndex || *cueIndex < 0 || *cueIndex >= model->cues().size() ||
        *itemIndex < 0 || *itemIndex >= model->cues().at(*cueIndex).mediaItems.size()) {
        return httpResponse(QStringLiteral("400 Bad Request"), jsonType,
                            QStringLiteral("{\"ok\":false,\"error\":\"Invalid cue/item index. Use "
                                           "/api/cue/{cue}/play/{item} or /api/cue/{cue}/stop/{item}\"}"));
    }
    const MediaItem item = model->cues().at(*cueIndex).mediaItems.at(*itemIndex);
    CasparCGClient *hub = model->casparClient();
    // A local-output item has no playout server: it plays in its output window, as from a Stream Deck key.
    if (model->isLocalOutputItem(item)) {
        if (isStop)
            hub->stopMediaItemOnLocalOutput(item);
        else
            hub->playMediaItemOnLocalOutput(item);
    } else {
        if (isStop)
            hub->stopMediaItem(item);
        else
            hub->playMediaItem(item);
    }
    return jsonResponse({{QStringLiteral("action"),
                          isStop ? QStringLiteral("stopMediaItem") : QStringLiteral("playMediaItem")},
                         {QStringLiteral("cue"), *cueIndex},
                         {QStringLiteral("item"), *itemIndex},
                         {QStringLiteral("name"), item.name}});
}

QByteArray WebDashboardServer::jsonResponse(QVariantMap values)
{
    values.insert(QStringLiteral("ok"), true);
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact);
    return httpResponse(QStringLiteral("200 OK"), jsonType,
                        json.isEmpty() ? QStringLiteral("{\"ok\":true}") : QString::fromUtf8(json));
}
