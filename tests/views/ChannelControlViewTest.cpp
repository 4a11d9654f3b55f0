// The channel control tab over the real hub and a loopback playout server: the device segments, the link
// status, the number fields and the three commands.
#include "views/cuelist/ChannelControlView.h"
#include "PlayoutPanelFixture.h"
#include "views/cuelist/PaintedButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

class ChannelControlViewTest : public PlayoutPanelFixture {
protected:
    void SetUp() override
    {
        // Numbers are typed and shown in the operator's locale: here one that groups thousands with a dot.
        QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
        PlayoutPanelFixture::SetUp();
        spare = loopbackDevice(QStringLiteral("Reserve"), DeviceType::casparCG, unusedLoopbackPort(),
                               ConnectionType::tcp, false);
        hub().setDevices({server, localOutput, spare});
        openView();
    }
    void TearDown() override
    {
        view.reset();
        QLocale::setDefault(savedLocale);
    }

    // The tab shown again: the main window builds its content anew.
    void openView()
    {
        view = std::make_unique<ChannelControlView>(model.get());
        view->resize(900, 600);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    QStringList segmentTexts() const
    {
        QStringList texts;
        for (QAbstractButton *button : view->deviceButtons())
            texts.append(button->text());
        return texts;
    }

    QLocale savedLocale;
    Device spare;
    std::unique_ptr<ChannelControlView> view;
};

TEST_F(ChannelControlViewTest, EachPlateSendsItsCommandWithTheTypedNumbers)
{
    EXPECT_EQ(segmentTexts(), QStringList({"\u2013 Geen \u2013", "Server", "Reserve"}))
        << "disabled ones too";
    EXPECT_TRUE(view->deviceButtons().at(1)->isChecked());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Verbonden"));
    struct Case {
        QString channel;
        QString layer;
        PaintedButton *(ChannelControlView::*button)() const;
        QString line;
        QString log;
    };
    const QList<Case> cases = {
        {"2", "20", &ChannelControlView::stopButton, "STOP 2-20", "Stopped 2-20"},
        {"2", "20", &ChannelControlView::clearButton, "CLEAR 2-20", {}},
        {"3", "20", &ChannelControlView::clearChannelButton, "CLEAR 3", {}},
        {"-1", "0", &ChannelControlView::stopButton, "STOP -1-0", "Stopped -1-0"},
        {"1.000", "5", &ChannelControlView::clearButton, "CLEAR 1000-5", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        sentLines();
        type(view->channelField(), c.channel);
        type(view->layerField(), c.layer);
        PaintedButton *button = (view.get()->*c.button)();
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(sentLines(), QStringList({c.line}));
        if (!c.log.isEmpty()) {
            EXPECT_TRUE(capture.contains(c.log));
        }
    }
    EXPECT_EQ(view->channelField()->text(), QStringLiteral("1.000"));
    EXPECT_EQ(view->clearButton()->look().subtitle, QStringLiteral("CH 1000 - L 5"));
    // The plates follow the numbers: channel 2, layer 20.
    type(view->channelField(), QStringLiteral("2"));
    type(view->layerField(), QStringLiteral("20"));
    EXPECT_EQ(view->stopButton()->look().subtitle, QStringLiteral("CH 2 - L 20"));
    EXPECT_EQ(view->stopButton()->toolTip(), QStringLiteral("STOP 2-20 \u2014 stopt media op deze layer"));
    EXPECT_EQ(view->clearButton()->toolTip(),
              QStringLiteral("CLEAR 2-20 \u2014 verwijdert alles van deze layer"));
    EXPECT_EQ(view->clearChannelButton()->look().subtitle, QStringLiteral("Alle layers op CH 2"));
    EXPECT_EQ(view->clearChannelButton()->toolTip(),
              QStringLiteral("CLEAR 2 \u2014 verwijdert ALLE layers op dit kanaal"));
    // Text that is no whole number changes nothing and shows the number again.
    type(view->channelField(), QStringLiteral("abc"));
    EXPECT_EQ(view->channel(), 2);
    EXPECT_EQ(view->channelField()->text(), QStringLiteral("2"));
}

TEST_F(ChannelControlViewTest, StatusAndPlatesFollowTheLinkAndTheSelection)
{
    struct Case {
        QString name;
        std::function<void()> act;
        QString status;
    };
    const QList<Case> cases = {
        {"a server that is not linked",
         [this] { QTest::mouseClick(view->deviceButtons().at(2), Qt::LeftButton); }, "Niet verbonden"},
        {"back to the linked server",
         [this] { QTest::mouseClick(view->deviceButtons().at(1), Qt::LeftButton); }, "Verbonden"},
        {"none", [this] { QTest::mouseClick(view->deviceButtons().at(0), Qt::LeftButton); },
         "Niet verbonden"},
        {"the server again", [this] { QTest::mouseClick(view->deviceButtons().at(1), Qt::LeftButton); },
         "Verbonden"},
        {"the server goes away",
         [this] {
             peer.stopListening();
             peer.closeConnections();
             ASSERT_TRUE(QTest::qWaitFor([&] { return !hub().connectionStates().value(server.id); }, 15000));
         },
         "Niet verbonden"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        c.act();
        EXPECT_EQ(view->statusLabel()->text(), c.status);
        const bool connected = c.status == QLatin1String("Verbonden");
        EXPECT_EQ(view->isConnected(), connected);
        for (PaintedButton *plate : {view->stopButton(), view->clearButton(), view->clearChannelButton()})
            EXPECT_EQ(plate->isEnabled(), connected);
    }
}

TEST_F(ChannelControlViewTest, EveryVisitStartsAtTheFirstServerChannelOneLayerTen)
{
    QTest::mouseClick(view->deviceButtons().at(2), Qt::LeftButton);
    type(view->channelField(), QStringLiteral("4"));
    type(view->layerField(), QStringLiteral("40"));
    EXPECT_EQ(view->selectedDeviceID(), std::optional<QUuid>(spare.id));
    openView();
    EXPECT_EQ(view->selectedDeviceID(), std::optional<QUuid>(server.id));
    EXPECT_TRUE(view->deviceButtons().at(1)->isChecked());
    EXPECT_EQ(view->channel(), 1);
    EXPECT_EQ(view->layer(), 10);
    EXPECT_EQ(view->channelField()->text(), QStringLiteral("1"));
    EXPECT_EQ(view->layerField()->text(), QStringLiteral("10"));

    hub().setDevices({localOutput});
    openView();
    EXPECT_EQ(segmentTexts(), QStringList({"\u2013 Geen \u2013"}));
    EXPECT_FALSE(view->selectedDeviceID().has_value());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Niet verbonden"));
    EXPECT_FALSE(view->stopButton()->isEnabled());
}
