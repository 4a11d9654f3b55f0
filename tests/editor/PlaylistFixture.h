// A playlist cue in the editor on the loopback playout server, which answers CLS and CINF, plus media files
// made for the test: movies by ffmpeg and WAV files of an exact length.
#pragma once

#include "EditorFixture.h"
#include "support/TestMediaFiles.h"
#include "views/editor/ClipMediaField.h"
#include "views/editor/PlaylistClipCard.h"
#include "views/editor/PlaylistClipRow.h"
#include "views/editor/PlaylistSection.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

// The CINF data line of a movie clip: frames and time base give its length.
inline QByteArray cinfLine(const QString &clip, qint64 frames, const QString &timeBase)
{
    return "\"" + clip.toUtf8() + "\"  MOVIE  71231 20261214045821 " + QByteArray::number(frames) + " " +
           timeBase.toUtf8() + "\r\n";
}

class PlaylistFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Duration queries and file measurements run at their real time limits: scaled down, a loaded
        // machine would see them end before the answer.
        setTimerScaleForTesting(1.0);
        peer.setResponder([](const QString &line) -> QList<QByteArray> {
            if (line.startsWith(QLatin1String("CINF \"MISSING\"")))
                return {"501 CINF FAILED\r\n"};
            if (line.startsWith(QLatin1String("CINF "))) {
                // Every clip of this server runs 625 frames at 1/50: 12.5 s.
                const QString name = line.mid(6).chopped(1);
                return {"201 CINF OK\r\n" + cinfLine(name, 625, QStringLiteral("1/50"))};
            }
            if (line == QLatin1String("CLS"))
                return {"200 CLS OK\r\n" + cinfLine(QStringLiteral("AMB"), 268, QStringLiteral("1/25")) +
                        cinfLine(QStringLiteral("INTRO"), 268, QStringLiteral("1/25")) + "\r\n"};
            return amcpOk(line);
        });
    }

    // A playlist cue on the device (none: no device), with the clips, opened in the form.
    CueDetailView &openPlaylist(const std::optional<QUuid> &deviceID, const QList<MediaItem> &clips = {})
    {
        Cue cue = makeCue(QStringLiteral("Playlist"), CueType::playlist);
        cue.targetDeviceID = deviceID;
        cue.channel = 1;
        cue.layer = 10;
        cue.mediaItems = clips;
        cue.updatePlaylistDuration();
        cueID = cue.id;
        return openForm(cue);
    }

    PlaylistSection &section() { return *form->section<PlaylistSection>(); }
    PlaylistClipCard &card(const QUuid &clipID)
    {
        PlaylistClipCard *found = section().card(clipID);
        EXPECT_NE(found, nullptr);
        return *found;
    }
    QList<MediaItem> clips() const { return showCue(cueID).mediaItems; }
    MediaItem clip(const QUuid &clipID) const
    {
        for (const MediaItem &each : clips()) {
            if (each.id == clipID)
                return each;
        }
        ADD_FAILURE() << "no clip " << clipID.toString().toStdString();
        return {};
    }

    MediaItem serverClip(const QString &name, const QString &mediaName, const std::optional<QUuid> &deviceID,
                         double durationSeconds = 0)
    {
        MediaItem item = makeItem(name, mediaName, durationSeconds);
        item.targetDeviceID = deviceID;
        return item;
    }

    bool waitUntilFetchAllEnds()
    {
        return QTest::qWaitFor([this] { return !form->state().isFetchingAllPlaylistDurations; }, 30000);
    }

    // A movie of the given length (black, 25 frames a second) in the test's folder.
    QString movie(const QString &fileName, double seconds)
    {
        return makeTestMovie(files.filePath(fileName), QStringLiteral("color=c=black:s=64x36:r=25"), seconds,
                             {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                              QStringLiteral("yuv420p"), QStringLiteral("-f"), QStringLiteral("mp4")});
    }

    // A silent 8 kHz mono WAV of exactly the given length.
    QString wav(const QString &fileName, double seconds)
    {
        return writeSilentWav(files.filePath(fileName), seconds);
    }

    QTemporaryDir files;
    QUuid cueID;
};
