// The toolbar's cloud popover as a plain X display shows it (no compositor, one screen or three): the screen
// under the popover shows its panel, not a window left black or unpainted, whose buttons would work unseen.
#include "ShellFixture.h"
#include "app/MainToolbar.h"
#include "engine/CueListViewModel.h"
#include "support/PrivateXServer.h"
#include "views/style/ApplicationLook.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

class PopoverScreenTest : public ShellFixture {};

// Run by the test below in a child process on an X display of its own (xcb), never on its own.
TEST_F(PopoverScreenTest, DISABLED_TheCloudPopoverShowsItsPanelOnTheDisplay)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    applyApplicationLook();
    ContentView::Services services;
    // The program's own dashboard server, as the cloud panel edits it in the program.
    services.makeWebServer = [this](CueListViewModel *, QObject *parent) {
        return new DashboardServerControl(settings.settings(), &clock, parent);
    };
    settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
    ContentView &view = makeWindow(std::move(services));
    view.show();
    view.documents().newShow();
    emitNewProject(view);
    QList<Cue> cues(200);
    for (qsizetype index = 0; index < cues.size(); ++index)
        cues[index].title = QStringLiteral("Cue %1").arg(index + 1);
    view.viewModel()->setCues(cues);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto *toolbar = view.findChild<MainToolbar *>();
    ASSERT_NE(toolbar, nullptr);
    toolbar->cloudButton()->click();
    const QPointer<QWidget> popover = QApplication::activePopupWidget();
    ASSERT_FALSE(popover.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // What the X server shows where the popover is, not what the widget would draw into a picture of its own.
    // A busy machine may expose the window some time before its panel is painted: the screen is grabbed again
    // until the panel's colour covers it or five seconds have passed.
    // A popover the program never paints shows the window under it; one with an alpha channel and no
    // compositor to blend it shows black where it is not opaque: either way the panel's colour is not what
    // covers it most.
    const QRgb panel = QColor(28, 30, 40).rgb();
    QImage shot;
    QTest::qWaitFor(
        [&] {
            const QRect area = popover->frameGeometry();
            shot =
                popover->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
            return mostCommonColour(shot) == panel;
        },
        5000);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(QColor(mostCommonColour(shot)).name().toStdString(), QColor(panel).name().toStdString())
        << shot.width() << "x" << shot.height();
    // With LUMASTAGE_SCREENSHOT_DIR set, the popover as the display showed it, for a person to look at.
    if (const QString folder = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        shot.save(QDir(folder).filePath(
            QStringLiteral("cloud-popover-%1-screens.png").arg(QGuiApplication::screens().size())));
    }
}

// On an X display of its own: another test's window over the popover would change its grab.
TEST(PopoverXDisplayTest, TheCloudPopoverShowsItsPanelOnOneScreenAndOnThree)
{
    const QList<QStringList> layouts = {
        {QStringLiteral("1920x1080x24")},
        {QStringLiteral("1920x1080x24"), QStringLiteral("1280x720x24"), QStringLiteral("1280x720x24")},
    };
    for (const QStringList &screens : layouts) {
        SCOPED_TRACE(screens.join(QLatin1Char(' ')).toStdString());
        PrivateXServer xserver(screens);
        ASSERT_FALSE(xserver.display().isEmpty()) << "Xvfb did not start";
        const ChildRun run = xserver.runDisabledTest(
            QStringLiteral("PopoverScreenTest.DISABLED_TheCloudPopoverShowsItsPanelOnTheDisplay"));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << run.output.toStdString();
    }
}
