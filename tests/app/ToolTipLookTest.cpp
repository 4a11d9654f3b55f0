// Every tooltip of the main window and its settings sheet as the X display shows it: its text stands out from
// its background on the dark look, whatever style sheet the widget under it carries.
#include "ShellFixture.h"
#include "app/ServerSettingsView.h"
#include "engine/CueListViewModel.h"
#include "support/PrivateXServer.h"
#include "support/RenderedText.h"
#include "views/style/ApplicationLook.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <cmath>

namespace {

// Relative luminance of a colour as seen on an sRGB screen.
double luminance(QRgb pixel)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

// The contrast ratio between the picture's most common colour (the tip's background) and the pixel furthest
// from it (the heart of a letter): 1 for a picture of one colour, 21 for black on white.
double textContrast(const QImage &picture)
{
    const double backgroundLuminance = luminance(mostCommonColour(picture));
    double best = 1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const double l = luminance(picture.pixel(x, y));
            best = std::max(best, (std::max(l, backgroundLuminance) + 0.05) /
                                      (std::min(l, backgroundLuminance) + 0.05));
        }
    }
    return best;
}

} // namespace

class ToolTipLookTest : public ShellFixture {};

// Run by the test below in a child process on the X display (xcb), never on its own.
TEST_F(ToolTipLookTest, DISABLED_EveryTooltipOfTheMainWindowAndItsSettingsOnTheDisplay)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    applyApplicationLook();
    ContentView &view = mainWindow();
    Cue opening;
    opening.title = QStringLiteral("Opening");
    Cue welcome;
    welcome.title = QStringLiteral("Welcome talk by the mayor of the city on the new harbour");
    view.viewModel()->setCues({opening, welcome});
    view.viewModel()->go();
    view.resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    int checked = 0;
    const auto checkTooltipsOf = [&checked](QWidget *root) {
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            if (!widget->isVisible() || widget->toolTip().isEmpty())
                continue;
            SCOPED_TRACE((widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName() +
                          QStringLiteral(": ") + renderedText(widget->toolTip()))
                             .toStdString());
            // Qt hides and deletes a tip by itself (its time is up, the pointer or the active window moved),
            // which on a busy machine can happen before it was grabbed: then the widget is hovered again.
            // A busy machine may also expose the tip's window some time before its text is painted: the
            // screen is grabbed again until the text stands out or three seconds have passed.
            QPointer<QLabel> tip;
            QImage shot;
            for (int attempt = 0; attempt < 5 && shot.isNull(); ++attempt) {
                tip = shownToolTip(widget);
                ASSERT_FALSE(tip.isNull());
                QTest::qWaitFor(
                    [&] { return !tip || (tip->windowHandle() && tip->windowHandle()->isExposed()); }, 5000);
                QTest::qWaitFor(
                    [&] {
                        if (!tip || !tip->isVisible())
                            return true;
                        shot = tip->screen()
                                   ->grabWindow(0, tip->x(), tip->y(), tip->width(), tip->height())
                                   .toImage();
                        return textContrast(shot) >= 4.5;
                    },
                    3000);
                if (!tip || !tip->isVisible())
                    shot = {};
            }
            ASSERT_FALSE(shot.isNull()) << "the tip never stayed up long enough to be grabbed";
            EXPECT_GE(textContrast(shot), 4.5) << shot.width() << "x" << shot.height();
            // With LUMASTAGE_SCREENSHOT_DIR set, each tip as the display showed it, for a person to look at.
            if (const QString folder = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR"); !folder.isEmpty()) {
                QDir().mkpath(folder);
                shot.save(QDir(folder).filePath(QStringLiteral("tooltip-%1.png").arg(checked)));
            }
            QToolTip::hideText();
            QTest::qWait(20);
            ++checked;
        }
    };
    checkTooltipsOf(&view);
    // The settings sheet over it.
    AppActions::shared().serverSettings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.serverSettingsView() != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.serverSettingsView()));
    checkTooltipsOf(view.serverSettingsView());
    EXPECT_GE(checked, 10);
}

// On an X display of its own: another test's window over a tip would hide its text.
TEST(ToolTipLookScreenTest, EveryTooltipOfTheMainWindowAndItsSettingsIsLegibleOnTheXDisplay)
{
    PrivateXServer xserver({QStringLiteral("1920x1200x24")});
    ASSERT_FALSE(xserver.display().isEmpty()) << "Xvfb did not start";
    const ChildRun run = xserver.runDisabledTest(
        QStringLiteral("ToolTipLookTest.DISABLED_EveryTooltipOfTheMainWindowAndItsSettingsOnTheDisplay"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << run.output.toStdString();
}
