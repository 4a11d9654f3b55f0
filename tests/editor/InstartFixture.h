// The editor on a loopback playout server that answers CLS and CINF like a real one, with the video cue's
// section at hand, and the media files its tests make.
#pragma once

#include "EditorFixture.h"
#include "support/TestMediaFiles.h"
#include "views/editor/InstartVideoSection.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class InstartFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        peer.setResponder([this](const QString &line) -> QList<QByteArray> {
            if (line == QStringLiteral("CLS")) {
                ++listRequests;
                return {clsReply};
            }
            if (line.startsWith(QStringLiteral("CINF ")))
                return cinfReply.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{cinfReply};
            return amcpOk(line);
        });
        offline = loopbackDevice(QStringLiteral("Offline"), DeviceType::casparCG, unusedLoopbackPort(),
                                 ConnectionType::tcp, false);
        hub().setDevices({server, localOutput, offline});
    }

    // An Instart cue on the device with the clip name.
    static Cue videoCue(const QString &mediaName, const std::optional<QUuid> &device, double duration = 0)
    {
        Cue cue = makeCue(QStringLiteral("Video"), CueType::instart, mediaName);
        cue.targetDeviceID = device;
        cue.duration = duration;
        return cue;
    }

    // Opens the form on the cue and shows it, as the editor window does.
    InstartVideoSection &openSection(const Cue &cue)
    {
        openForm(cue).show();
        return *form->section<InstartVideoSection>();
    }

    template <class T> T *child(const char *name) const
    {
        T *found = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Shown on screen now (the widget and every ancestor up to the form).
    bool shown(const char *name) const
    {
        QWidget *widget = form->findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(form.get());
    }

    // With LUMASTAGE_SCREENSHOT_DIR set, the form as drawn now goes there as <name>.png, to be looked at.
    void screenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            form->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // A clip of the given length made by ffmpeg (a video stream only).
    QString makeClip(const QString &fileName, double seconds)
    {
        return makeTestMovie(
            files.filePath(fileName), QStringLiteral("color=c=red:s=64x48:r=25"), seconds,
            {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-f"), QStringLiteral("mov")});
    }

    // A mono 16-bit WAV of silence lasting exactly the given seconds at 8 kHz.
    QString makeWav(const QString &fileName, double seconds)
    {
        return writeSilentWav(files.filePath(fileName), seconds);
    }

    QString makeFile(const QString &fileName, const QByteArray &bytes)
    {
        const QString path = files.filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The server's media list: AMB lasts 275 frames at 25 per second (11 s).
    QByteArray clsReply = "200 CLS OK\r\n"
                          "\"AMB\"  MOVIE  71231 20261214045821 275 1/25\r\n"
                          "\"STILL\"  STILL  11194 20261214045822 0 0/1\r\n"
                          "\"SUB/CLIP_720P50\"  MOVIE  23929 20261214045822 50 1/50\r\n"
                          "\r\n";
    // Empty: the server says nothing to a CINF.
    QByteArray cinfReply = "201 CINF OK\r\n\"AMB\"  MOVIE  71231 20261214045821 275 1/25\r\n";
    int listRequests = 0;
    // A CasparCG device in the list that has no link.
    Device offline;
    QTemporaryDir files;
};
