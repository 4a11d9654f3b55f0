// The main window's rows as the program draws them (its dark scheme and fonts, inside the real main window):
// the tab bar and the bottom block in Standby, Warning and Overtime, and the scheduled start panel. Every
// text must fit its label. With LUMASTAGE_SCREENSHOT_DIR set the pictures are written there as PNG files for
// a person to look at; run under QT_QPA_PLATFORM=xcb to see them as on a desktop.
#include "app/AppActions.h"
#include "app/ContentView.h"
#include "app/MainToolbar.h"
#include "app/ScheduledStartPanel.h"
#include "app/TabBarView.h"
#include "app/TransportBar.h"
#include "app/WebDashboardControl.h"
#include "app/WelcomeView.h"
#include "engine/CueListViewModel.h"
#include "model/AppLanguage.h"
#include "remote/HidapiTransport.h"
#include "remote/WebDashboardServer.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/ScreenshotSupport.h"
#include "support/TempSettings.h"
#include "support/TestClock.h"
#include "support/TimerScaleGuard.h"
#include "views/cuelist/OverviewCueRow.h"
#include "views/cuelist/OverviewListView.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/style/ApplicationLook.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A CLS reply as a playout server sends it.
QList<QByteArray> listing(const QString &line)
{
    if (line == QStringLiteral("CLS"))
        return {"200 CLS OK\r\n\"OPEN\"  MOVIE  71231 20261214045821 50 1/25\r\n\r\n"};
    return {"202 " + line.section(QLatin1Char(' '), 0, 0).toUtf8() + " OK\r\n"};
}

// Labels whose text is cut on purpose when it is too long (the user's cue titles).
bool cutsOnPurpose(const QLabel *label)
{
    return label->objectName() == QStringLiteral("currentTitleLabel") ||
           label->objectName() == QStringLiteral("nextTitleLabel");
}

} // namespace

class RowsScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPalette = QApplication::palette();
        m_savedStyle = QApplication::style()->name();
        applyApplicationLook();
        AppActions::shared().resetForTesting();
        AppLanguage::shared().setCurrent(AppLang::nl);
        peer.setResponder(listing);

        settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
        settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
        ContentView::Services services;
        services.settings = settings.settings();
        services.clock = &clock;
        services.hidTransport = std::make_shared<HidapiTransport>();
        window = std::make_unique<ContentView>(std::move(services));
        window->resize(1000, 560);
        window->show();
        window->documents().newShow();
        window->welcomeView()->newProjectCard()->click();
        ASSERT_EQ(window->stage(), ContentView::Stage::main);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        model = window->viewModel();
    }

    void TearDown() override
    {
        window.reset();
        AppActions::shared().resetForTesting();
        QApplication::setStyle(m_savedStyle);
        QApplication::setPalette(m_savedPalette);
    }

    // A show of three cues on the loopback playout server, checked against its listing, with the web
    // server listening on loopback.
    void prepareShow()
    {
        const Device server = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port());
        model->casparClient()->setDevices({server});
        model->casparClient()->connectAll();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return model->casparClient()->connectionStates().value(server.id); }, 5000));
        QList<Cue> cues;
        for (const auto &[title, media, seconds] :
             {std::tuple{"Opening met de presentatoren", "OPEN", 90}, std::tuple{"Interview", "TALK", 300},
              std::tuple{"Afsluiting", "", 60}}) {
            Cue cue;
            cue.title = QString::fromUtf8(title);
            cue.cueType = CueType::instart;
            cue.mediaName = QString::fromLatin1(media);
            cue.duration = seconds;
            if (!cue.mediaName.isEmpty())
                cue.targetDeviceID = server.id;
            cues.append(cue);
        }
        model->setCues(cues);
        model->setPlannedShowStartTime(clock.wallNow().addSecs(60));
        model->verifyAllMedia();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isVerifyingAll(); }, 5000));

        auto *control = dynamic_cast<DashboardServerControl *>(window->webServer());
        ASSERT_NE(control, nullptr);
        control->server()->setListenAddress(QHostAddress::LocalHost);
        control->server()->setPort(0);
        control->start(model);
        ASSERT_TRUE(control->isRunning());
    }

    void advanceSeconds(double seconds)
    {
        QSignalSpy ticks(model, &CueListViewModel::elapsedTimeChanged);
        clock.advanceSeconds(seconds);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() > 0; }, 5000));
    }

    // Every text of the widget fits its label, apart from the user's titles that are cut on purpose.
    static void expectTextsFit(QWidget *root) { ::expectTextsFit(root, cutsOnPurpose); }
    static void save(QWidget *widget, const QString &name) { saveScreenshot(widget, name); }

    void expectRowsFit()
    {
        expectTextsFit(window->findChild<TabBarView *>());
        expectTextsFit(window->findChild<MainToolbar *>());
        expectTextsFit(window->findChild<TransportBar *>());
        // The show overview above the rows: every cue row as tall as its contents, the live one included.
        auto *overview = window->findChild<ShowOverviewView *>();
        ASSERT_NE(overview, nullptr);
        for (const Cue &cue : model->cues()) {
            const OverviewCueRow *row = overview->cueRow(cue.id);
            ASSERT_NE(row, nullptr);
            EXPECT_GE(overview->rowRect(cue.id).height(),
                      overview->list()->rowDelegate()->rowHeight(*row, row->mediaItemsVisible() ? 1 : 0))
                << cue.title.toStdString() << (row->isActive() ? " (live)" : "");
        }
    }

    TimerScaleGuard scale{0.01};
    TempSettings settings;
    TestClock clock;
    LoopbackTcpPeer peer;
    std::unique_ptr<ContentView> window;
    CueListViewModel *model = nullptr;

private:
    QPalette m_savedPalette;
    QString m_savedStyle;
};

TEST_F(RowsScreenshotTest, BottomBlockInStandbyWarningAndOvertime)
{
    prepareShow();
    auto *bar = window->findChild<TransportBar *>();
    ASSERT_NE(bar, nullptr);
    QCoreApplication::processEvents();
    expectRowsFit();
    save(window.get(), QStringLiteral("rows-standby"));

    model->go();
    advanceSeconds(85);
    ASSERT_EQ(bar->shownTimingState(), TransportBar::TimingState::warning);
    // The deviation badge reads the engine once a second; the show runs 85 s behind its planned start.
    auto *deviation = bar->findChild<QLabel *>(QStringLiteral("deviationLabel"));
    ASSERT_NE(deviation, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return deviation->text() == QStringLiteral("ACHTER"); }, 5000));
    QCoreApplication::processEvents();
    expectRowsFit();
    save(window.get(), QStringLiteral("rows-warning"));

    advanceSeconds(17.5);
    ASSERT_EQ(bar->shownTimingState(), TransportBar::TimingState::overtime);
    QCoreApplication::processEvents();
    expectRowsFit();
    save(window.get(), QStringLiteral("rows-overtime"));
}

TEST_F(RowsScreenshotTest, ScheduledStartPanel)
{
    prepareShow();
    ASSERT_TRUE(AppActions::shared().scheduledStart);
    AppActions::shared().scheduledStart();
    auto *panel = window->findChild<ScheduledStartPanel *>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
    expectTextsFit(panel);
    save(panel->window(), QStringLiteral("schedule-unarmed"));

    // The field's moment passes while the panel stays open: the notice says nothing was armed.
    clock.advanceSeconds(600);
    panel->mainButton()->click();
    ASSERT_TRUE(panel->notice()->isVisible());
    QCoreApplication::processEvents();
    expectTextsFit(panel);
    save(panel->window(), QStringLiteral("schedule-passed"));

    panel->setScheduleDate(clock.wallNow().addSecs(3700));
    panel->mainButton()->click();
    ASSERT_TRUE(model->isScheduleActive());
    QCoreApplication::processEvents();
    expectTextsFit(panel);
    save(panel->window(), QStringLiteral("schedule-armed"));
}
