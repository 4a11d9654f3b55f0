// The main toolbar over the real engine and hub: the media check against a loopback playout server's CLS
// replies, the sync button's rule, the end of a webinar and the indicators.
#include "app/MainToolbar.h"
#include "RowsFixture.h"
#include "app/MediaAvailabilityBadge.h"
#include "app/WebDashboardControl.h"
#include "remote/WebDashboardServer.h"
#include "views/style/NamedColor.h"
#include "views/style/SymbolLabel.h"

#include <QAbstractButton>
#include <QHostAddress>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>

namespace {

// A CLS reply as a playout server sends it.
QList<QByteArray> clsReply(const QStringList &names)
{
    // The reply is one chunk: the status line, then one line per clip with its name in double
    // quotes, then an empty line that ends the listing. Every clip line carries the same fields
    // after the name, so the names are all a test changes.
    QByteArray reply = "200 CLS OK\r\n";
    for (const QString &name : names)
        reply += '"' + name.toUtf8() + "\"  MOVIE  71231 20261214045821 50 1/25\r\n";
    return {reply + "\r\n"};
}

} // namespace

// Each test builds its own toolbar through makeToolbar after it has set up cues or sources, so
// toolbar stays null until that call.
class MainToolbarTest : public RowsFixture {
protected:
    MainToolbar &makeToolbar(MainToolbar::Sources sources = {})
    {
        toolbar = new MainToolbar(model.get(), std::move(sources));
        windowLayout->addWidget(toolbar);
        // The window is shown before any test reads isVisible(), because a widget in a hidden
        // window reports itself as not visible.
        showWindow();
        return *toolbar;
    }
    // The cue is aimed at the fixture's server, so a check asks that server for its listing. A cue
    // without a target device is left out of the badge's counts, as the first test shows.
    Cue checkable(const QString &mediaName)
    {
        Cue cue = rowsCue(mediaName, mediaName, 30);
        cue.targetDeviceID = server.id;
        return cue;
    }
    // The click must start the check at once: the spinner and the disabled button are checked
    // before any event runs. The helper then waits up to five seconds for the model to finish and
    // checks that both are restored.
    void verifyAndWait()
    {
        toolbar->verifyButton()->click();
        EXPECT_TRUE(toolbar->verifySpinnerShown());
        EXPECT_FALSE(toolbar->verifyButton()->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isVerifyingAll(); }, 5000));
        EXPECT_FALSE(toolbar->verifySpinnerShown());
        EXPECT_TRUE(toolbar->verifyButton()->isEnabled());
    }

    MainToolbar *toolbar = nullptr;
};

TEST_F(MainToolbarTest, VerifyColoursTheButtonAndBadgeFromTheServersListing)
{
    // The responder captures listing by reference, so each later append or removeAll changes the
    // next CLS reply without setting a new responder.
    QStringList listing{QStringLiteral("AMB"), QStringLiteral("INTRO")};
    peer.setResponder([&listing](const QString &line) -> QList<QByteArray> {
        if (line == QStringLiteral("CLS"))
            return clsReply(listing);
        // Any other command gets a 202 reply that echoes the command's first word.
        return {"202 " + line.section(QLatin1Char(' '), 0, 0).toUtf8() + " OK\r\n"};
    });
    // Three of the cues can be checked and the fourth has no target, so the badge's totals count
    // three. OUTRO is not in the listing yet.
    model->setCues({checkable(QStringLiteral("AMB")), checkable(QStringLiteral("INTRO")),
                    checkable(QStringLiteral("OUTRO")), rowsCue(QStringLiteral("Talk"))});
    makeToolbar();
    // Before any check, the button shows the unchecked orange and the badge stays hidden.
    EXPECT_EQ(toolbar->shownVerifyColor(), namedColor(NamedColor::orange, 0.4));
    EXPECT_FALSE(toolbar->mediaBadge()->isVisible());

    verifyAndWait();
    // AMB and INTRO are listed and OUTRO is not, so one clip is missing. That gives the red colour
    // and a badge counting one missing.
    EXPECT_EQ(toolbar->shownVerifyColor(), namedColor(NamedColor::red, 0.6));
    // The pill keeps no room for the hidden spinner beside its icon.
    const auto *icon = toolbar->verifyButton()->findChild<SymbolLabel *>();
    ASSERT_NE(icon, nullptr);
    // Posted layout requests are flushed so the pill's layout has settled after the spinner was
    // hidden before the widths are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(icon->parentWidget()->width(), icon->width());
    EXPECT_TRUE(toolbar->mediaBadge()->isVisible());
    EXPECT_EQ(toolbar->mediaBadge()->text(), QStringLiteral("1 ontbreekt"));

    // With OUTRO listed, all three are found: the colour turns green and the badge reads found
    // over checked, 3/3.
    listing.append(QStringLiteral("OUTRO"));
    verifyAndWait();
    EXPECT_EQ(toolbar->shownVerifyColor(), namedColor(NamedColor::green, 0.4));
    EXPECT_EQ(toolbar->mediaBadge()->text(), QStringLiteral("3/3"));

    // A cue on a server without a link is not known to miss its clip: the badge says it is not connected.
    const Device offline = loopbackDevice(QStringLiteral("Offline"), DeviceType::casparCG,
                                          unusedLoopbackPort(), ConnectionType::tcp, false);
    // The offline device points at a port where nothing answers, so its cue cannot be checked.
    hub().setDevices(hub().devices() + QList<Device>{offline});
    QList<Cue> withOffline = model->cues();
    withOffline.append(checkable(QStringLiteral("ELSEWHERE")));
    withOffline.last().targetDeviceID = offline.id;
    model->setCues(withOffline);
    // All three of the server's clips are present, but the cue on the offline device is counted as
    // not connected rather than missing. So the colour is orange and not red or green.
    verifyAndWait();
    EXPECT_EQ(toolbar->mediaBadge()->text(), QStringLiteral("1 niet verbonden"));
    EXPECT_FALSE(toolbar->mediaBadge()->showsMissing());
    EXPECT_EQ(toolbar->shownVerifyColor(), namedColor(NamedColor::orange, 0.4));
    listing.removeAll(QStringLiteral("OUTRO"));
    // When one clip is missing and one device is unreachable, both counts appear in the badge,
    // joined by a comma with the missing count first.
    verifyAndWait();
    EXPECT_EQ(toolbar->mediaBadge()->text(), QStringLiteral("1 ontbreekt, 1 niet verbonden"));
    // withOffline still holds the list as it was set, so removeLast drops the ELSEWHERE cue again.
    withOffline.removeLast();
    model->setCues(withOffline);
    listing.append(QStringLiteral("OUTRO"));
    verifyAndWait();
    EXPECT_EQ(toolbar->mediaBadge()->text(), QStringLiteral("3/3"));

    // A cue without a target no longer counts: the badge reads over the remaining two.
    QList<Cue> cues = model->cues();
    // The cue order is AMB, INTRO, OUTRO, Talk, so index 2 is OUTRO. The badge recounts from the
    // stored results without a new check and goes from 3/3 to 2/2.
    cues[2].targetDeviceID.reset();
    model->setCues(cues);
    EXPECT_EQ(toolbar->mediaBadge()->text(), QStringLiteral("2/2"));
    // No cue left to check: the badge goes whatever the results hold.
    model->setCues({rowsCue(QStringLiteral("Talk"))});
    EXPECT_FALSE(toolbar->mediaBadge()->isVisible());
    // The static colour rule is checked directly. With both counts zero it gives the unchecked
    // orange, and for (5, 1) it gives the same red seen above when a clip was missing.
    EXPECT_EQ(MainToolbar::verifyColor(0, 0), namedColor(NamedColor::orange, 0.4));
    EXPECT_EQ(MainToolbar::verifyColor(5, 1), namedColor(NamedColor::red, 0.6));
}

TEST_F(MainToolbarTest, MediaSyncButtonWithAPlayoutServersShare)
{
    makeToolbar();
    QSignalSpy requests(toolbar, &MainToolbar::mediaSyncRequested);
    // With only the fixture's own devices, the sync button stays hidden.
    EXPECT_FALSE(toolbar->mediaSyncButton()->isVisible());
    struct Case {
        const char *name;
        DeviceType type;
        bool enabled;
        const char *share;
        bool shown;
    };
    // The button shows for a casparCG device with a non-empty share even when that device is
    // disabled. A device with an empty share, or a share on a non-casparCG device, keeps it
    // hidden.
    const QList<Case> cases{
        {"disabled playout server with a share", DeviceType::casparCG, false, "//nas/media", true},
        {"playout server without a share", DeviceType::casparCG, true, "", false},
        {"other device with a share", DeviceType::atem, true, "//nas/media", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Device device = loopbackDevice(QStringLiteral("Other"), c.type, 1);
        device.isEnabled = c.enabled;
        device.smbSharePath = QString::fromLatin1(c.share);
        // Each case replaces the device list with the fixture's server plus one device, and the
        // button follows at once, with no event loop in between.
        hub().setDevices({server, device});
        EXPECT_EQ(toolbar->mediaSyncButton()->isVisible(), c.shown);
    }
    // The immediately called lambda builds an enabled playout server with a share, so the button
    // is shown and can be clicked.
    hub().setDevices({server, [] {
                          Device shared = loopbackDevice(QStringLiteral("Shared"), DeviceType::casparCG, 1);
                          shared.smbSharePath = QStringLiteral("//nas/media");
                          return shared;
                      }()});
    toolbar->mediaSyncButton()->click();
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(MainToolbarTest, EndWebinarAfterConfirmation)
{
    model->setCues({rowsCue(QStringLiteral("Opening"), QStringLiteral("OPEN"), 90)});
    makeToolbar();
    // Before the show starts, the end-webinar button is hidden. The go that plays the first cue is
    // what shows it.
    EXPECT_FALSE(toolbar->endWebinarButton()->isVisible());
    model->go();
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "OPEN")"});
    ASSERT_TRUE(toolbar->endWebinarButton()->isVisible());
    // Shown only now, the button still fits its whole label.
    EXPECT_GE(toolbar->endWebinarButton()->width(),
              toolbar->endWebinarButton()->layout()->sizeHint().width());

    // The box is fetched right after the click, so the click has to return with the confirmation
    // still open rather than block on it. Index 0 presses the button whose text matches the box's
    // title; any other index presses cancel.
    const auto answer = [&](int buttonIndex) {
        toolbar->endWebinarButton()->click();
        QMessageBox *box = toolbar->endWebinarConfirmation();
        EXPECT_NE(box, nullptr);
        // Without a box, the helper returns after the recorded failure instead of dereferencing
        // null.
        if (!box)
            return;
        EXPECT_EQ(box->text(), QStringLiteral("End Webinar"));
        EXPECT_EQ(
            box->informativeText(),
            QStringLiteral("Weet je zeker dat je de webinar wilt beëindigen? De totale duur wordt getoond in "
                           "het timer venster."));
        const QList<QAbstractButton *> buttons = box->buttons();
        QStringList texts;
        for (QAbstractButton *button : buttons)
            texts.append(button->text());
        EXPECT_TRUE(texts.contains(QStringLiteral("Annuleer")));
        for (QAbstractButton *button : buttons) {
            if (button->text() ==
                (buttonIndex == 0 ? QStringLiteral("End Webinar") : QStringLiteral("Annuleer")))
                button->click();
        }
    };
    // Cancelling leaves the end time unset and keeps the button on screen.
    answer(1);
    EXPECT_FALSE(model->showEndTime().has_value());
    EXPECT_TRUE(toolbar->endWebinarButton()->isVisible());

    // Confirming records the show's end time and hides the button.
    answer(0);
    EXPECT_TRUE(model->showEndTime().has_value());
    EXPECT_FALSE(toolbar->endWebinarButton()->isVisible());
    // Whatever plays keeps playing.
    EXPECT_TRUE(sentLines().isEmpty());

    // Reset clears the start time, and the next go shows the end button again.
    toolbar->resetButton()->click();
    EXPECT_FALSE(model->showStartTime().has_value());
    model->go();
    EXPECT_TRUE(toolbar->endWebinarButton()->isVisible());
}

TEST_F(MainToolbarTest, WebIndicatorFollowsTheServerAndNamesItsAddress)
{
    DashboardServerControl web(settings.settings(), &clock);
    // Port 0 lets the system pick a free port, so the test reads the real one from listeningPort
    // after start.
    web.server()->setListenAddress(QHostAddress::LocalHost);
    web.server()->setPort(0);
    MainToolbar::Sources sources;
    sources.webServer = &web;
    makeToolbar(sources);
    // No stream deck source was passed, so that indicator stays hidden throughout.
    EXPECT_FALSE(toolbar->webIndicator()->isVisible());
    EXPECT_FALSE(toolbar->streamDeckIndicator()->isVisible());

    web.start(model.get());
    ASSERT_TRUE(web.isRunning());
    EXPECT_TRUE(toolbar->webIndicator()->isVisible());
    const quint16 port = web.server()->listeningPort();
    ASSERT_NE(port, 0);
    // The tooltip names the server's local IP and the port it actually bound, not the configured
    // 0.
    EXPECT_EQ(toolbar->webIndicator()->toolTip(),
              QStringLiteral("http://") + web.server()->localIP() + QLatin1Char(':') + QString::number(port));
    // The port named there is the one the dashboard answers on.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
    // Twelve bytes is the length of "HTTP/1.1 200", which is all the status check reads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() >= 12; }, 5000));
    EXPECT_TRUE(client.readAll().startsWith("HTTP/1.1 200"));

    // Stopping the server hides the indicator at once.
    web.stop();
    EXPECT_FALSE(web.isRunning());
    EXPECT_FALSE(toolbar->webIndicator()->isVisible());

    // The cloud button shows whether the server's cloud push runs.
    const auto *cloud = toolbar->cloudButton()->findChild<SymbolLabel *>();
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->symbolName(), QStringLiteral("cloud"));
    // The push is started against a local address. Only the enabled flag and the icon are checked,
    // not whether anything is delivered.
    web.server()->setCloudPushURL(QStringLiteral("http://127.0.0.1:9"));
    web.server()->startCloudPush();
    ASSERT_TRUE(web.isCloudPushEnabled());
    EXPECT_EQ(cloud->symbolName(), QStringLiteral("cloud.fill"));
    web.server()->stopCloudPush();
    EXPECT_EQ(cloud->symbolName(), QStringLiteral("cloud"));

    // A click only emits the toggle signal once. The tooltip does not change with the popover.
    QSignalSpy toggles(toolbar, &MainToolbar::cloudPopoverToggled);
    toolbar->cloudButton()->click();
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_EQ(toolbar->cloudButton()->toolTip(), QStringLiteral("Cloud Dashboard (extern)"));
}
