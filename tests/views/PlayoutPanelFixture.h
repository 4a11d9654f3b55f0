// The real engine and hub linked to a loopback playout server that answers CLS, CINF and THUMBNAIL RETRIEVE
// as a real one does (the thumbnail's base64 PNG arrives in several writes), for the looping, browser and
// channel panels.
#pragma once

#include "../engine/EngineFixture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

// The clips the fake server holds, as its CLS reply lists them.
inline const QStringList &serverClips()
{
    static const QStringList clips{QStringLiteral("AMB"), QStringLiteral("INTRO_V2"), QStringLiteral("OUTRO"),
                                   QStringLiteral("SUB/CLIP_720P50"), QStringLiteral("TONE")};
    return clips;
}

// A 256 px wide PNG of one colour with a stripe, about the size a server sends, as base64.
inline QByteArray thumbnailBase64(const QColor &colour)
{
    QImage image(256, 144, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(0, 60, 256, 24, Qt::white);
    for (int x = 0; x < 256; x += 4)
        painter.fillRect(x, 0, 2, 144 * (x % 7) / 7, colour.darker(150 + x % 50));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// What a playout server answers to one line.
inline QList<QByteArray> playoutServerReply(const QString &line, const QStringList &clips)
{
    const auto clipLine = [](const QString &clip) {
        return "\"" + clip.toUtf8() + "\"  MOVIE  71231 20261214045821 50 1/25\r\n";
    };
    const QString argument = line.section(QLatin1Char('"'), 1, 1);
    if (line == QLatin1String("CLS")) {
        QByteArray reply = "200 CLS OK\r\n";
        for (const QString &clip : clips)
            reply += clipLine(clip);
        return {reply + "\r\n"};
    }
    if (line.startsWith(QLatin1String("CINF "))) {
        if (!clips.contains(argument, Qt::CaseInsensitive))
            return {"501 CINF FAILED\r\n"};
        return {"201 CINF OK\r\n" + clipLine(argument.toUpper())};
    }
    if (line.startsWith(QLatin1String("THUMBNAIL RETRIEVE "))) {
        if (!clips.contains(argument, Qt::CaseInsensitive))
            return {"501 THUMBNAIL RETRIEVE FAILED\r\n"};
        const QByteArray data =
            thumbnailBase64(QColor::fromHsv(int(qHash(argument.toUpper()) % 360), 160, 200));
        QList<QByteArray> chunks{"201 THUMBNAIL RETRIEVE OK\r\n"};
        const qsizetype piece = data.size() / 3 + 1;
        for (qsizetype at = 0; at < data.size(); at += piece)
            chunks.append(data.mid(at, piece));
        chunks.append("\r\n");
        return chunks;
    }
    return amcpOk(line);
}

class PlayoutPanelFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Real time, unlike the engine's tests: a thumbnail's own 6 s limit must hold a reply in several
        // writes on a machine busy with other tests; the browser's 1.5 s refresh delay is waited for, not
        // slept.
        setTimerScaleForTesting(1.0);
        peer.setChunkGapMs(1);
        peer.setResponder([this](const QString &line) { return playoutServerReply(line, clips); });
    }

    // The lines of one kind the server has received so far (CLS, THUMBNAIL RETRIEVE, ...).
    QStringList receivedStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : peer.lines())
            if (line.startsWith(prefix))
                found.append(line);
        return found;
    }

    QStringList clips = serverClips();
};
