#include "MediaDurationReader.h"

#include "model/TimerScale.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <cmath>
#include <memory>

// The player only opens the file (it is never started); its outputs are attached because the media framework
// reports a stream without a sink as an error. The player is a child of context, so no connection outlives
// it.
void MediaDurationReader::read(const QString &path, QObject *context, Completion completion)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        // Answered after the caller's turn, as a read of a real file is.
        QTimer::singleShot(
            0, context, [completion]() { completion(std::nullopt, QStringLiteral("not a regular file")); });
        return;
    }
    auto *player = new QMediaPlayer(context);
    auto *audio = new QAudioOutput(player);
    audio->setMuted(true);
    player->setAudioOutput(audio);
    player->setVideoSink(new QVideoSink(player));
    auto *limit = new QTimer(player);
    limit->setSingleShot(true);

    auto done = std::make_shared<bool>(false);
    const auto finish = [player, done, completion](std::optional<qint64> durationMs, const QString &error) {
        if (*done)
            return;
        *done = true;
        player->deleteLater();
        if (!durationMs) {
            completion(std::nullopt, error);
            return;
        }
        const double seconds = double(*durationMs) / 1000.0;
        if (!std::isfinite(seconds) || seconds <= 0)
            completion(std::nullopt, QStringLiteral("no usable duration"));
        else
            completion(seconds, QString());
    };

    QObject::connect(player, &QMediaPlayer::durationChanged, player, [finish](qint64 durationMs) {
        if (durationMs > 0)
            finish(durationMs, QString());
    });
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                     [finish, player](QMediaPlayer::MediaStatus status) {
                         // Both media backends report the duration before the media counts as loaded.
                         if (status == QMediaPlayer::LoadedMedia)
                             finish(player->duration(), QString());
                         else if (status == QMediaPlayer::InvalidMedia)
                             finish(std::nullopt, player->errorString());
                     });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                     [finish](QMediaPlayer::Error, const QString &text) { finish(std::nullopt, text); });
    QObject::connect(limit, &QTimer::timeout, player, [finish]() {
        finish(std::nullopt, QStringLiteral("no duration within the time limit"));
    });
    limit->start(scaledMs(timeLimitMs));
    player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
}
