// Finding, opening and following a deck, and reading its keys, on fake decks behind the real reader thread.
#include "StreamDeckFixture.h"

#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

class StreamDeckManagerConnectionTest : public StreamDeckFixture {};

TEST_F(StreamDeckManagerConnectionTest, APlusIsSetUpWithBrightnessDefaultBindingsAndEveryKeyDrawn)
{
    QSignalSpy connectedChanges(manager.get(), &StreamDeckManager::isConnectedChanged);
    auto deck = connectDeck(StreamDeckModel::plus);

    EXPECT_EQ(manager->connectedModel(), StreamDeckModel::plus);
    EXPECT_EQ(manager->serialNumber(), QStringLiteral("AL12"));
    EXPECT_EQ(manager->previousButtonStates(), QList<bool>(8, false));
    EXPECT_FALSE(manager->needsInputMonitoring());
    EXPECT_EQ(connectedChanges.count(), 1);
    EXPECT_TRUE(settings.reopen()->value(QStringLiteral("streamDeckEnabled")).toBool());
    EXPECT_EQ(deck->sentFeatures(),
              QList<QByteArray>{StreamDeckReports::brightnessReport(StreamDeckModel::plus, 100)});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return output.contains(QStringLiteral("StreamDeck: Brightness set to 100%")); }));
    EXPECT_TRUE(output.contains(QStringLiteral("StreamDeck: Connected Plus (8 buttons, serial: AL12)")));

    QList<StreamDeckButtonMapping> defaults{
        {0, StreamDeckAction::go()}, {1, StreamDeckAction::stop()}, {2, StreamDeckAction::resetPlayback()}};
    for (int key = 3; key < 8; ++key)
        defaults.append({key, StreamDeckAction::selectCue(key - 3)});
    EXPECT_EQ(manager->buttonMappings(), defaults);
    EXPECT_EQ(StreamDeckButtonMapping::decodeList(
                  settings.reopen()->value(QStringLiteral("streamDeckButtonMappings")).toByteArray()),
              defaults);

    // No show model: nothing is active. GO green, STOP red, RESET grey, cue keys blue.
    EXPECT_TRUE(near(keyColour(*deck, StreamDeckModel::plus, 0), QColor(0, 160, 0)));
    EXPECT_TRUE(near(keyColour(*deck, StreamDeckModel::plus, 1), QColor(180, 0, 0)));
    EXPECT_TRUE(near(keyColour(*deck, StreamDeckModel::plus, 2), QColor(100, 100, 100)));
    EXPECT_TRUE(near(keyColour(*deck, StreamDeckModel::plus, 7), QColor(0, 90, 180)));
}

TEST_F(StreamDeckManagerConnectionTest, AnUnknownElgatoProductIsLeftAlone)
{
    auto other = transport->plugIn(0x0061);
    manager->setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return output.contains(QStringLiteral("StreamDeck: Unknown Elgato device PID=0x0061")); }));
    QTest::qWait(30);
    EXPECT_EQ(other->openCount(), 0);
    EXPECT_FALSE(manager->isConnected());
    // Seen once: later looks at the same device say nothing more.
    EXPECT_EQ(output.lines().count(QStringLiteral("StreamDeck: Unknown Elgato device PID=0x0061")), 1);
}

TEST_F(StreamDeckManagerConnectionTest, OpenFailuresFallBackToSharedAndReportARefusedPermission)
{
    const struct {
        const char *name;
        int exclusiveError;
        int sharedError;
        bool permissionDenied;
        bool enabled;
        bool connected;
        QStringList lines;
        int alerts;
    } cases[] = {
        {"exclusive refused, shared works",
         16,
         0,
         false,
         true,
         true,
         {"StreamDeck: Failed to open device exclusively (code 16), trying non-exclusive..."},
         0},
        {"no access to the node",
         13,
         13,
         true,
         true,
         false,
         {"StreamDeck: Failed to open device exclusively (code 13), trying non-exclusive...",
          "StreamDeck: Failed to open device at all (code 13)"},
         1},
        {"no access, driver started without switching it on",
         13,
         13,
         true,
         false,
         false,
         {"StreamDeck: Failed to open device at all (code 13)"},
         0},
        {"another failure",
         5,
         5,
         false,
         true,
         false,
         {"StreamDeck: Failed to open device at all (code 5)"},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StdoutCapture lines;
        auto deck = transport->plugIn(0x0080);
        deck->exclusiveOpenError = c.exclusiveError;
        deck->sharedOpenError = c.sharedError;
        deck->permissionDenied = c.permissionDenied;
        settings.settings()->setValue(QStringLiteral("streamDeckEnabled"), false);
        StreamDeckManager driver(settings.settings(), transport);
        QSignalSpy alerts(&driver, &StreamDeckManager::inputMonitoringAlertRequested);
        if (c.enabled)
            driver.setEnabled(true);
        else
            driver.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return lines.contains(c.lines.last()); }));
        for (const QString &line : c.lines)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString();
        EXPECT_EQ(driver.isConnected(), c.connected);
        EXPECT_EQ(driver.needsInputMonitoring(), c.permissionDenied);
        EXPECT_EQ(alerts.count(), c.alerts);
        // A retry (stop, then start) clears the flag until the next refusal.
        driver.stop();
        EXPECT_FALSE(driver.needsInputMonitoring());
        transport->unplug(deck);
    }
}

TEST_F(StreamDeckManagerConnectionTest, OnlyTheOpenDeckGoingAwayDisconnectsAndReplugRunsTheSetUpAgain)
{
    auto other = transport->plugIn(0x0061);
    auto deck = connectDeck(StreamDeckModel::mk2);
    manager->setMapping(4, StreamDeckAction::playMediaItem(0, 0));
    const QList<StreamDeckButtonMapping> mappings = manager->buttonMappings();

    // Another Elgato device coming and going changes nothing.
    transport->unplug(other);
    QTest::qWait(50);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_FALSE(output.contains(QStringLiteral("StreamDeck: Disconnected")));

    transport->unplug(deck);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->isConnected(); }));
    EXPECT_TRUE(output.contains(QStringLiteral("StreamDeck: Disconnected")));
    EXPECT_EQ(manager->connectedModel(), std::nullopt);
    EXPECT_EQ(manager->serialNumber(), std::nullopt);
    EXPECT_TRUE(manager->previousButtonStates().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return deck->openHandles() == 0; }));

    // Plugged back in: opened, set up and drawn again, with the bindings kept.
    auto again = transport->plugIn(0x0080, QStringLiteral("AL12"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->isConnected(); }));
    waitForAllKeys(*again, StreamDeckModel::mk2);
    EXPECT_EQ(manager->buttonMappings(), mappings);
    EXPECT_EQ(again->sentFeatures().size(), 1);
    EXPECT_EQ(output.lines().count(QStringLiteral("StreamDeck: Connected Mk.2 (15 buttons, serial: AL12)")),
              2);
}

TEST_F(StreamDeckManagerConnectionTest, KeysPressOnceWhenTheyGoDown)
{
    auto deck = connectDeck(StreamDeckModel::mini);
    const QString stopLine = QStringLiteral("StreamDeck: Button 1 \u2192 STOP");

    press(*deck, reportBytes({0x01, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(output.lines().count(stopLine), 1);
    press(*deck, reportBytes({0x01, 0, 1, 0, 0, 0, 0})); // held
    press(*deck, reportBytes({0x01, 0, 0, 0, 0, 0, 0})); // released
    EXPECT_EQ(output.lines().count(stopLine), 1);
    press(*deck, reportBytes({0x01, 0, 1, 0, 0, 1, 0})); // down again, with key 4
    EXPECT_EQ(output.lines().count(stopLine), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("StreamDeck: Button 4 \u2192 CUE 2")));
}

TEST_F(StreamDeckManagerConnectionTest, DialsAndTouchesOfAPlusPressNoKeys)
{
    auto deck = connectDeck(StreamDeckModel::plus);
    press(*deck, reportBytes({0x01, 0x03, 0x05, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00})); // dial 0 pressed
    press(*deck, reportBytes({0x01, 0x03, 0x05, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x00})); // dial turned
    press(*deck, reportBytes({0x01, 0x02, 0x0E, 0x00, 0x01, 0x00, 0x10, 0x00, 0x20})); // strip touched
    EXPECT_FALSE(output.text().contains(QStringLiteral("StreamDeck: Button")));
    EXPECT_EQ(manager->previousButtonStates(), QList<bool>(8, false));

    press(*deck, reportBytes({0x01, 0x00, 0x08, 0x00, 0x00, 0x01}));
    EXPECT_TRUE(output.contains(QStringLiteral("StreamDeck: Button 1 \u2192 STOP")));
}

TEST_F(StreamDeckManagerConnectionTest, AFailedReadClosesTheDeckUntilItIsPluggedInAgain)
{
    auto deck = connectDeck(StreamDeckModel::xl);
    deck->failReads();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->isConnected(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return deck->openHandles() == 0; }));
    QTest::qWait(50);
    EXPECT_EQ(deck->openCount(), 1);
}

TEST_F(StreamDeckManagerConnectionTest, StopClosesTheDeckAndEnablingAgainOpensItAfresh)
{
    auto deck = connectDeck(StreamDeckModel::mk2);
    manager->setEnabled(false);
    EXPECT_FALSE(manager->isConnected());
    EXPECT_EQ(manager->connectedModel(), std::nullopt);
    EXPECT_EQ(deck->openHandles(), 0);
    EXPECT_FALSE(settings.reopen()->value(QStringLiteral("streamDeckEnabled")).toBool());
    // The faces stay on the keys: nothing is sent to clear them.
    deck->clearSent();
    QTest::qWait(30);
    EXPECT_TRUE(deck->sent().isEmpty());

    // Switching on while on looks afresh: the deck is opened again, and its earlier handle closed.
    manager->setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->isConnected(); }));
    manager->setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return deck->openCount() == 3; }));
    EXPECT_EQ(deck->openHandles(), 1);
    EXPECT_TRUE(manager->isConnected());
}

TEST_F(StreamDeckManagerConnectionTest, OnlyAFailureOnTheFirstPageOfAnImageIsTold)
{
    auto deck = transport->plugIn(0x006C);
    // Every page of key 2's images fails; the images are still sent whole.
    deck->setOutputStatus([](const QByteArray &report) { return report.at(2) == 2 ? 5 : 0; });
    manager->setEnabled(true);
    waitForAllKeys(*deck, StreamDeckModel::xl);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return output.contains(QStringLiteral("StreamDeck: SetReport failed for button 2, page 0, error 5"));
    }));
    EXPECT_EQ(output.text().count(QStringLiteral("SetReport failed")), 1);
}

namespace {

// A slow deck whose pace the test sets: its writer waits at the start of the first key image until the press
// has been fed, and at the start of every later image until the press has been handled. So the press comes
// while the redraw is under way, and the redraw goes on only once the press is through, however the threads
// are scheduled. A hold that is never let go ends after holdLimit (once), so that a reader that never looks
// cannot hang the test.
class RedrawHold {
public:
    enum class Step { started, fed, handled };

    // The status of a gen 2 report (success), once the writer may go on. Its part number is in bytes 6-7.
    int pass(const QByteArray &report)
    {
        if (qFromLittleEndian<quint16>(report.constData() + 6) != 0)
            return 0;
        std::unique_lock lock(m_mutex);
        const Step needed = m_imagesBegun++ == 0 ? Step::fed : Step::handled;
        if (!m_changed.wait_for(lock, holdLimit, [&] { return m_step >= needed; }))
            m_step = Step::handled;
        return 0;
    }

    void reach(Step step)
    {
        {
            std::lock_guard lock(m_mutex);
            m_step = std::max(m_step, step);
        }
        m_changed.notify_all();
    }

private:
    static constexpr std::chrono::seconds holdLimit{10};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Step m_step = Step::started;
    int m_imagesBegun = 0;
};

} // namespace

TEST_F(StreamDeckManagerConnectionTest, AKeyPressIsNotHeldUpBehindARedrawOfASlowDeck)
{
    auto hold = std::make_shared<RedrawHold>();
    auto deck = transport->plugIn(0x006C);
    deck->setOutputStatus([hold](const QByteArray &report) { return hold->pass(report); });
    manager->setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->isConnected(); }));
    deck->feedInput(reportBytes({0x01, 0x00, 0x20, 0x00, 0x00, 0x01}));
    hold->reach(RedrawHold::Step::fed);
    // A reader that looks for key reports only once every image is out sends them all (when the hold gives
    // up) before the press.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return output.contains(QStringLiteral("StreamDeck: Button 1 \u2192 STOP")); }, 30000));
    EXPECT_LT(decodeKeyImages(deck->sentOutput(), StreamDeckModel::xl).size(), 32);
    hold->reach(RedrawHold::Step::handled);
    waitForAllKeys(*deck, StreamDeckModel::xl);
}
