// A Stream Deck manager on fake decks, with its settings in a temporary store and its timers sped up.
#pragma once

#include "FakeHidTransport.h"
#include "StreamDeckTestKit.h"
#include "remote/StreamDeckManager.h"
#include "support/LinkEvents.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class StreamDeckFixture : public ::testing::Test {
protected:
    void SetUp() override { manager = std::make_unique<StreamDeckManager>(settings.settings(), transport); }

    void TearDown() override { manager.reset(); }

    // Plugs a deck in, switches the driver on and waits until the deck is set up and all its keys are drawn.
    std::shared_ptr<FakeDeck> connectDeck(StreamDeckModel model,
                                          const QString &serial = QStringLiteral("AL12"))
    {
        auto deck = transport->plugIn(modelInfo(model).productID, serial);
        manager->setEnabled(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return manager->isConnected(); }, 5000));
        waitForAllKeys(*deck, model);
        return deck;
    }

    // Waits until every key of the deck has been sent a whole image since the last clearSent.
    void waitForAllKeys(const FakeDeck &deck, StreamDeckModel model)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return decodeKeyImages(deck.sentOutput(), model).size() == keyCount(model); }, 5000));
    }

    // Feeds an input report and waits until the manager has handled it.
    void press(FakeDeck &deck, const QByteArray &report)
    {
        deck.feedInput(report);
        EXPECT_TRUE(deck.waitUntilInputHandled());
    }

    QRgb keyColour(const FakeDeck &deck, StreamDeckModel model, int key)
    {
        const QImage image = decodeKeyImages(deck.sentOutput(), model).value(key);
        return image.isNull() ? 0 : image.pixel(2, 2);
    }

    TempSettings settings;
    TimerScaleGuard timerScale{0.01};
    StdoutCapture output;
    std::shared_ptr<FakeHidTransport> transport = std::make_shared<FakeHidTransport>();
    std::unique_ptr<StreamDeckManager> manager;
};

inline QByteArray reportBytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

inline bool near(QRgb colour, QColor expected, int tolerance = 12)
{
    return std::abs(qRed(colour) - expected.red()) <= tolerance &&
           std::abs(qGreen(colour) - expected.green()) <= tolerance &&
           std::abs(qBlue(colour) - expected.blue()) <= tolerance;
}
