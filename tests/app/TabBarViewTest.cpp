// The tab row over the real engine: selection look, titles on a language change, the elapsed badge from the
// first GO, and the timer buttons on the real timer-window controller.
#include "app/TabBarView.h"
#include "RowsFixture.h"
#include "remote/TimerWindowController.h"
#include "remote/TimerWindowView.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

class TabBarViewTest : public RowsFixture {
protected:
    TabBarView &makeRow(int screens)
    {
        controller = std::make_unique<TimerWindowController>(&clock);
        TabBarView::Actions actions;
        actions.showTimer = [this] { controller->show(model.get()); };
        actions.showTimerFullScreen = [this] { controller->showFullScreen(model.get()); };
        actions.screenCount = [screens] { return screens; };
        row = new TabBarView(model.get(), actions);
        windowLayout->addWidget(row);
        showWindow();
        row->show();
        return *row;
    }

    std::unique_ptr<TimerWindowController> controller;
    TabBarView *row = nullptr;
};

TEST_F(TabBarViewTest, SelectedTabIsWhiteWithTheOrangeBarAndTitlesFollowTheLanguage)
{
    makeRow(1);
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
    makeRow(1);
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

TEST_F(TabBarViewTest, SecondMonitorButtonOnlyWithTwoScreens)
{
    struct Case {
        int screens;
        bool secondMonitor;
    };
    for (const Case &c : {Case{1, false}, Case{2, true}, Case{3, true}}) {
        SCOPED_TRACE(c.screens);
        makeRow(c.screens);
        EXPECT_TRUE(row->timerButton()->isVisible());
        EXPECT_EQ(row->secondMonitorButton()->isVisible(), c.secondMonitor);
        EXPECT_EQ(row->timerButton()->toolTip(), QStringLiteral("Open Timer venster (Ctrl+Shift+T)"));
        delete row;
    }
}

TEST_F(TabBarViewTest, TimerButtonOpensOneTimerWindow)
{
    makeRow(1);
    row->timerButton()->click();
    ASSERT_NE(controller->window(), nullptr);
    TimerWindowView *first = controller->window();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->isVisible(); }, 2000));
    row->timerButton()->click();
    EXPECT_EQ(controller->window(), first);
}
