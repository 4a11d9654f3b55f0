// The tab row over the real engine: selection look, titles on a language change, the elapsed badge from the
// first GO, and the timer buttons on the real timer-window controller and the real screens.
#include "app/TabBarView.h"
#include "RowsFixture.h"
#include "remote/TimerWindowController.h"
#include "remote/TimerWindowView.h"
#include "support/PrivateXServer.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <iostream>

class TabBarViewTest : public RowsFixture {
protected:
    TabBarView &makeRow()
    {
        controller = std::make_unique<TimerWindowController>(&clock);
        TabBarView::Actions actions;
        actions.showTimer = [this] { controller->show(model.get()); };
        actions.showTimerFullScreen = [this] { controller->showFullScreen(model.get()); };
        row = new TabBarView(model.get(), actions);
        windowLayout->addWidget(row);
        showWindow();
        return *row;
    }

    std::unique_ptr<TimerWindowController> controller;
    TabBarView *row = nullptr;
};

TEST_F(TabBarViewTest, SelectedTabIsWhiteWithTheOrangeBarAndTitlesFollowTheLanguage)
{
    makeRow();
    QSignalSpy clicks(row, &TabBarView::tabClicked);
    EXPECT_EQ(row->selectedTab(), 0);
    EXPECT_TRUE(row->tabBar(0)->styleSheet().contains(QStringLiteral("rgba(")));
    EXPECT_TRUE(row->tabBar(1)->styleSheet().contains(QStringLiteral("transparent")));
    EXPECT_TRUE(row->tabTitle(1)->styleSheet().contains(QStringLiteral("0.350")));

    row->tabButton(2)->click();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(row->tabBar(0)->styleSheet().contains(QStringLiteral("transparent")));
    EXPECT_FALSE(row->tabBar(2)->styleSheet().contains(QStringLiteral("transparent")));

    EXPECT_EQ(row->tabTitle(0)->text(), QStringLiteral("Show Overzicht"));
    AppLanguage::shared().setCurrent(AppLang::en);
    EXPECT_EQ(row->tabTitle(0)->text(), QStringLiteral("Show Overview"));
    EXPECT_EQ(row->tabTitle(1)->text(), QStringLiteral("Looping"));
    EXPECT_EQ(row->tabTitle(2)->text(), QStringLiteral("Channel Control"));
}

TEST_F(TabBarViewTest, ElapsedBadgeAppearsAtTheFirstGoAndCounts)
{
    model->setCues({rowsCue(QStringLiteral("Opening"), QStringLiteral("OPEN"), 9000)});
    makeRow();
    EXPECT_FALSE(row->elapsedBadge()->isVisible());
    model->go();
    EXPECT_TRUE(row->elapsedBadge()->isVisible());
    EXPECT_EQ(row->elapsedLabel()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(row->elapsedBadge()->toolTip(), QStringLiteral("Total show elapsed time"));

    clock.advanceSeconds(1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return row->elapsedLabel()->text() == QStringLiteral("00:01"); }, 2000));
    model->stop();
    EXPECT_TRUE(row->elapsedBadge()->isVisible());
    clock.advanceSeconds(3599);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return row->elapsedLabel()->text() == QStringLiteral("1:00:00"); }, 2000));

    model->resetPlayback();
    EXPECT_FALSE(row->elapsedBadge()->isVisible());
}

// Run by the test below in a child process on a real X display (xcb), never on its own.
TEST_F(TabBarViewTest, DISABLED_TimerButtonsOnTheDisplaysScreens)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Standard error: the fixture captures standard output.
    std::cerr << "screens=" << screens.size() << std::endl;
    makeRow();
    EXPECT_TRUE(row->timerButton()->isVisible());
    EXPECT_EQ(row->timerButton()->toolTip(), QStringLiteral("Open Timer venster (Ctrl+Shift+T)"));
    EXPECT_EQ(row->secondMonitorButton()->isVisible(), screens.size() >= 2);
    EXPECT_EQ(row->secondMonitorButton()->toolTip(), QStringLiteral("Timer fullscreen op 2e monitor"));

    // "Timer" opens one window and brings it back instead of opening a second.
    row->timerButton()->click();
    TimerWindowView *first = controller->window();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_FALSE(first->isFullScreen());
    row->timerButton()->click();
    EXPECT_EQ(controller->window(), first);
    if (screens.size() < 2)
        return;

    // "2e Monitor" closes that window and covers the screen that is not the main one.
    row->secondMonitorButton()->click();
    TimerWindowView *fullScreen = controller->window();
    ASSERT_NE(fullScreen, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fullScreen));
    EXPECT_TRUE(fullScreen->isFullScreen());
    EXPECT_NE(fullScreen->screen(), QGuiApplication::primaryScreen());
}

// The second-monitor button follows the screens the platform reports, on the test session's X displays: the
// shared one with two screens and a second one with a single screen.
TEST(TabBarViewScreensTest, SecondMonitorButtonOnlyWithTwoScreens)
{
    struct Case {
        const char *displayVariable;
        int screens;
    };
    for (const Case &c : {Case{"DISPLAY", 2}, Case{"LUMASTAGE_SINGLE_SCREEN_DISPLAY", 1}}) {
        SCOPED_TRACE(c.displayVariable);
        const QString display = qEnvironmentVariable(c.displayVariable);
        ASSERT_FALSE(display.isEmpty())
            << c.displayVariable << " is not set: run under scripts/with-test-services.sh";
        const ChildRun run = runDisabledTestOn(
            display, QStringLiteral("TabBarViewTest.DISABLED_TimerButtonsOnTheDisplaysScreens"));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("screens=%1\n").arg(c.screens)))
            << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << run.output.toStdString();
    }
}
