// The control routes, run on the GUI thread once the server thread has accepted the request and its PIN.
#include "WebDashboardServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString jsonType = QStringLiteral("application/json");

// A decimal integer: optional sign, then digits only, within 64 bits.
std::optional<qint64> parseIndex(const QString &text)
{
    // The pattern admits only an optional sign and digits; toLongLong's ok flag then rejects
    // values beyond 64 bits. Example: "+3" gives 3, "-1" gives -1 (the callers' range checks
    // reject it), and "99999999999999999999" gives none.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Empty pieces are skipped, so "/api/cue/2" and "/api/cue/2/" both give api, cue, 2.
QStringList pathPieces(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

// Dispatches in the order isControlPath tests: the three fixed commands, the PIN check, then media
// items. Everything else left is a path starting with /api/cue/, which goes to cue select. The
// model is read once from the QPointer and is null after destruction.
QByteArray WebDashboardServer::controlRoute(const QString &path)
{
    CueListViewModel *model = m_viewModel;
    const auto simple = [&](void (CueListViewModel::*call)(), const char *action, const char *message) {
        // Answering OK to a GO that reached no show would tell a controller that the show moved on.
        if (!model)
            return errorResponse(QStringLiteral("503 Service Unavailable"), QStringLiteral("no viewmodel"));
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
    // Needs no show, so this answers ok even while none is attached.
    if (path == QLatin1String("/api/pin"))
        return jsonResponse({{QStringLiteral("action"), QStringLiteral("pin")}});
    if (path.contains(QLatin1String("/play/")))
        return handleMediaItem(path, false);
    if (path.contains(QLatin1String("/stop/")))
        return handleMediaItem(path, true);
    return handleCueSelect(path);
}

// Accepts only api/cue/N with N from 0 to the cue count minus one. Example with 3 cues:
// "/api/cue/2" plays cue 2, while "/api/cue/3" gets a 400 naming 0..2.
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
    // The cues are read again after playCue, and the index is checked again so a list that shrank
    // in between gives an empty title.
    const QString title = *index < model->cues().size() ? model->cues().at(*index).title : QString();
    return jsonResponse({{QStringLiteral("action"), QStringLiteral("selectCue")},
                         {QStringLiteral("index"), *index},
                         {QStringLiteral("title"), title}});
}

// The path must have exactly five pieces, api/cue/C/play-or-stop/I. The fourth piece is not
// checked here; isStop comes from the caller. Example: "/api/cue/1/play/0" plays the first media
// item of cue 1.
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
    // Copied, so the item stays valid whatever the calls below do to the cue list.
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

// "ok" is inserted last and overrides any "ok" in values. The whole map goes out as one compact
// JSON object.
QByteArray WebDashboardServer::jsonResponse(QVariantMap values)
{
    values.insert(QStringLiteral("ok"), true);
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact);
    return httpResponse(QStringLiteral("200 OK"), jsonType,
                        json.isEmpty() ? QStringLiteral("{\"ok\":true}") : QString::fromUtf8(json));
}
