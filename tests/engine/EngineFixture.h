// A show model on a test clock whose hub is linked to a loopback playout server, and cue builders.
#pragma once

#include "EngineTime.h"
#include "engine/CueListViewModel.h"
#include "support/LinkEvents.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TestClock.h"
#include "support/TimerScaleGuard.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// What a playout server answers: "202 <VERB> OK".
inline QList<QByteArray> amcpOk(const QString &line)
{
    return {"202 " + line.section(QLatin1Char(' '), 0, 0).toUtf8() + " OK\r\n"};
}

inline Cue makeCue(const QString &title, CueType type, const QString &mediaName = {},
                   VideoEndAction endAction = VideoEndAction::freeze)
{
    Cue cue;
    cue.title = title;
    cue.cueType = type;
    cue.mediaName = mediaName;
    cue.videoEndAction = endAction;
    return cue;
}

inline MediaItem makeItem(const QString &name, const QString &mediaName, double durationSeconds = 0,
                          bool isTemplate = false)
{
    MediaItem item;
    item.name = name;
    item.mediaName = mediaName;
    item.duration = durationSeconds;
    item.isTemplate = isTemplate;
    return item;
}

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer.setResponder(amcpOk);
        server = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port());
        localOutput = loopbackDevice(QStringLiteral("Screen"), DeviceType::localOutput, 0);
        model = std::make_unique<CueListViewModel>(settings.settings(), &clock);
        hub().setDevices({server, localOutput});
        hub().connectAll();
        ASSERT_TRUE(QTest::qWaitFor([this] { return hub().connectionStates().value(server.id); }, 5000));
    }

    CasparCGClient &hub() { return *model->casparClient(); }

    // The lines the server received since the last call. A layer stop sent last on the same link is the
    // fence: once it has arrived, everything sent before it has too.
    QStringList sentLines()
    {
        hub().stopLayer(server.id, 999, 999);
        const QString fence = QStringLiteral("STOP 999-999");
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer.lines().mid(m_linesSeen).contains(fence); }, 5000));
        QStringList lines = peer.lines().mid(m_linesSeen);
        m_linesSeen += lines.size();
        lines.removeAll(fence);
        for (QString &line : lines)
            line = line.trimmed();
        return lines;
    }

    // Moves both clocks on and waits until the elapsed timer has read the new time.
    void advanceSeconds(double seconds) { advanceEngineTime(clock, *model, seconds); }

    QStringList logsStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : capture.lines()) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }

    // Timers of seconds run in tens of milliseconds; the decisions follow the test clock.
    TimerScaleGuard scale{0.01};
    StdoutCapture capture;
    TempSettings settings;
    TestClock clock;
    LoopbackTcpPeer peer;
    Device server;
    Device localOutput;
    std::unique_ptr<CueListViewModel> model;

private:
    qsizetype m_linesSeen = 0;
};
