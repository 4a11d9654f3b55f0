// The timer window controller on the test session's X server with two screens: which window it keeps, where
// the full-screen window goes and that it covers that screen.
#include "TimerWindowFixture.h"

#include "remote/TimerWindowController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

class TimerWindowControllerTest : public TimerWindowFixture {
protected:
    void SetUp() override
    {
        TimerWindowFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_GE(QGuiApplication::screens().size(), 2)
            << "needs the test session's X server with two screens (scripts/with-test-services.sh)";
    }

    // The timer windows on screen, of any controller.
    static int visibleTimerWindows()
    {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<TimerWindowView *>(widget) && widget->isVisible())
                ++count;
        }
        return count;
    }

    // 800 x 500 where the screen has room for it; on a smaller screen as much as it holds (less room for a
    // window frame), never beyond it.
    static void expectOpeningSize(const QWidget *window)
    {
        const QRect available = window->screen()->availableGeometry();
        constexpr int frameRoom = 50;
        EXPECT_TRUE(available.contains(window->frameGeometry()));
        EXPECT_TRUE(window->width() == 800 || window->width() >= available.width() - frameRoom)
            << window->width();
        EXPECT_TRUE(window->height() == 500 || window->height() >= available.height() - frameRoom)
            << window->height();
    }

    TimerWindowController controller{&clock};
};

TEST_F(TimerWindowControllerTest, ShowKeepsTheVisibleWindowAndReplacesAClosedOne)
{
    controller.show(model.get());
    TimerWindowView *first = controller.window();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    expectOpeningSize(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Timer"));
    EXPECT_EQ(first->displayMode(), TimerDisplayMode::broadcastClock);

    // Shown again while on screen: the same window, the operator's mode kept.
    first->setDisplayMode(TimerDisplayMode::countdown);
    controller.show(model.get());
    EXPECT_EQ(controller.window(), first);
    EXPECT_EQ(first->displayMode(), TimerDisplayMode::countdown);
    EXPECT_EQ(visibleTimerWindows(), 1);

    // Closed by the user: kept, hidden, until a new window on the clock takes its place.
    first->close();
    EXPECT_EQ(controller.window(), first);
    EXPECT_FALSE(first->isVisible());
    controller.show(model.get());
    ASSERT_NE(controller.window(), first);
    EXPECT_TRUE(controller.window()->isVisible());
    expectOpeningSize(controller.window());
    EXPECT_EQ(controller.window()->displayMode(), TimerDisplayMode::broadcastClock);
    EXPECT_EQ(visibleTimerWindows(), 1);
}

TEST_F(TimerWindowControllerTest, FullScreenWindowCoversTheSecondScreen)
{
    controller.show(model.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));

    // The ordinary window is closed first: only the full-screen one remains.
    controller.showFullScreen(model.get());
    TimerWindowView *window = controller.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(visibleTimerWindows(), 1);

    QScreen *second = QGuiApplication::screens().at(1);
    EXPECT_EQ(window->screen(), second);
    EXPECT_EQ(window->geometry(), second->geometry());
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->displayMode(), TimerDisplayMode::broadcastClock);

    // What the second screen shows: the window's black from corner to corner, not the bare white root.
    const QRect area = second->geometry();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shot = second->grabWindow(0).toImage();
            if (shot.size() != area.size())
                return false;
            for (const QPoint &at : {QPoint(0, 0), QPoint(area.width() - 1, 0), QPoint(0, area.height() - 1),
                                     QPoint(area.width() - 1, area.height() - 1)}) {
                if (shot.pixelColor(at) != QColor(Qt::black))
                    return false;
            }
            return true;
        },
        5000));

    // Shown again as an ordinary window while full screen: the same window, still full screen.
    controller.show(model.get());
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isFullScreen());

    // Full screen again: a new window replaces it on the same screen.
    controller.showFullScreen(model.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    EXPECT_EQ(controller.window()->screen(), second);
    EXPECT_EQ(visibleTimerWindows(), 1);
}

TEST_F(TimerWindowControllerTest, TargetIsTheFirstScreenOtherThanTheMainOne)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *first = screens.at(0);
    QScreen *second = screens.at(1);
    EXPECT_EQ(TimerWindowController::targetScreen(screens, first), second);
    EXPECT_EQ(TimerWindowController::targetScreen(screens, second), first);
    // A single screen: the timer goes full screen there.
    EXPECT_EQ(TimerWindowController::targetScreen({first}, first), first);
    // No main screen reported: the first of the list.
    EXPECT_EQ(TimerWindowController::targetScreen(screens, nullptr), first);
    EXPECT_EQ(TimerWindowController::targetScreen({}, nullptr), nullptr);
}
