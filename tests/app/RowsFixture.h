// The main window's rows over the real engine on a test clock, its hub linked to a loopback playout server.
#pragma once

#include "engine/CueListViewModel.h"
#include "model/AppLanguage.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TestClock.h"
#include "support/TimerScaleGuard.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

inline Cue rowsCue(const QString &title, const QString &mediaName = {}, double durationSeconds = 0)
{
    Cue cue;
    cue.title = title;
    cue.cueType = CueType::instart;
    cue.mediaName = mediaName;
    cue.duration = durationSeconds;
    return cue;
}

class RowsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLanguage::shared().setCurrent(AppLang::nl);
        peer.setResponder([](const QString &line) -> QList<QByteArray> {
            return {"202 " + line.section(QLatin1Char(' '), 0, 0).toUtf8() + " OK\r\n"};
        });
        server = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port());
        model = std::make_unique<CueListViewModel>(settings.settings(), &clock);
        hub().setDevices({server});
        hub().connectAll();
        ASSERT_TRUE(QTest::qWaitFor([this] { return hub().connectionStates().value(server.id); }, 5000));
        window = std::make_unique<QWidget>();
        window->resize(900, 200);
        windowLayout = new QVBoxLayout(window.get());
    }
    void TearDown() override { AppLanguage::shared().setCurrent(AppLang::nl); }

    CasparCGClient &hub() { return *model->casparClient(); }

    void showWindow()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The lines the server received since the last call, fenced by a layer stop sent last on the same link.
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

    // Moves the clocks on and waits until the running cue's elapsed timer has read the new time.
    void advanceSeconds(double seconds)
    {
        QSignalSpy ticks(model.get(), &CueListViewModel::elapsedTimeChanged);
        const bool running = model->isRunning();
        clock.advanceSeconds(seconds);
        if (running) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() > 0; }, 5000));
        }
    }

    TimerScaleGuard scale{0.01};
    StdoutCapture capture;
    TempSettings settings;
    TestClock clock;
    LoopbackTcpPeer peer;
    Device server;
    std::unique_ptr<CueListViewModel> model;
    std::unique_ptr<QWidget> window;
    QVBoxLayout *windowLayout = nullptr;

private:
    qsizetype m_linesSeen = 0;
};
