// GO and STOP from the keyboard in the program's real windows: Space and Escape work from every window, a
// one-line field keeps its keys and Escape leaves it; and every window opens within the screen.
#include "ShellFixture.h"
#include "app/HelpWindowController.h"
#include "engine/CueListViewModel.h"
#include "remote/TimerWindowView.h"
#include "views/cuelist/OverviewHeader.h"
#include "views/cuelist/ShowOverviewView.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

namespace {

QList<Cue> talkCues(const QStringList &titles)
{
    QList<Cue> cues;
    for (const QString &title : titles) {
        Cue cue;
        cue.title = title;
        cue.cueType = CueType::talk;
        cue.duration = 60;
        cues.append(cue);
    }
    return cues;
}

bool activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class TransportBarShortcutTest : public ShellFixture {
protected:
    // The main window over a show of two speaking slots, with the timer and the help window made.
    void openWindows()
    {
        mainWindow();
        model = window->viewModel();
        model->setCues(talkCues({QStringLiteral("Opening"), QStringLiteral("Interview")}));
        ASSERT_TRUE(AppActions::shared().timerWindow);
        AppActions::shared().timerWindow();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *timer = qobject_cast<TimerWindowView *>(top); timer && timer->isVisible())
                timerWindow = timer;
        }
        ASSERT_NE(timerWindow, nullptr);
        help.show();
        ASSERT_NE(help.window(), nullptr);
    }

    std::optional<QString> liveTitle() const
    {
        const std::optional<Cue> cue = model->currentCue();
        return cue ? std::optional(cue->title) : std::nullopt;
    }

    QLineEdit *showNameField() const
    {
        auto *overview = window->findChild<ShowOverviewView *>();
        return overview ? overview->header()->nameField() : nullptr;
    }

    CueListViewModel *model = nullptr;
    QWidget *timerWindow = nullptr;
    HelpWindowController help;
};

TEST_F(TransportBarShortcutTest, SpaceAndEscapeRunTheShowFromEveryWindow)
{
    openWindows();
    struct Case {
        const char *name;
        QWidget *target;
    };
    for (const Case &c : {Case{"main window", window.get()}, Case{"timer window", timerWindow},
                          Case{"help window", help.window()}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activate(c.target));
        QTest::keyClick(c.target, Qt::Key_Space);
        EXPECT_EQ(liveTitle(), QStringLiteral("Opening"));
        QTest::keyClick(c.target, Qt::Key_Space);
        EXPECT_EQ(liveTitle(), QStringLiteral("Interview"));
        QTest::keyClick(c.target, Qt::Key_Escape);
        EXPECT_EQ(liveTitle(), std::nullopt);
    }
}

TEST_F(TransportBarShortcutTest, EscapeLeavesAOneLineFieldWithoutStoppingTheShow)
{
    openWindows();
    ASSERT_TRUE(activate(window.get()));
    QLineEdit *field = showNameField();
    ASSERT_NE(field, nullptr);
    auto *list = window->findChild<ShowOverviewView *>()->scrollArea();

    struct Case {
        const char *name;
        bool live;
    };
    for (const Case &c : {Case{"standby", false}, Case{"live", true}}) {
        SCOPED_TRACE(c.name);
        model->stop();
        if (c.live)
            model->go();
        const std::optional<QString> before = liveTitle();
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Gala avond"));
        EXPECT_EQ(model->showName(), QStringLiteral("Gala avond")) << "the space went into the name";
        EXPECT_EQ(liveTitle(), before);

        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_TRUE(list->hasFocus()) << "the focus is back on the running order";
        EXPECT_EQ(liveTitle(), before) << "Escape in a field never stops the show";

        // GO works again without a click on the list.
        QTest::keyClick(window.get(), Qt::Key_Space);
        EXPECT_EQ(liveTitle(), c.live ? QStringLiteral("Interview") : QStringLiteral("Opening"));
    }
}

TEST_F(TransportBarShortcutTest, EveryWindowOpensWithinTheScreen)
{
    openWindows();
    for (QWidget *shown : {static_cast<QWidget *>(window.get()), timerWindow, help.window()}) {
        SCOPED_TRACE(shown->windowTitle().toStdString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        QCoreApplication::processEvents();
        const QRect available = shown->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(shown->frameGeometry()))
            << "frame " << shown->frameGeometry().width() << "x" << shown->frameGeometry().height() << " at "
            << shown->frameGeometry().x() << "," << shown->frameGeometry().y() << " on a screen of "
            << available.width() << "x" << available.height();
    }
    // With LUMASTAGE_SCREENSHOT_DIR set, the whole screen as the operator sees it (run under
    // QT_QPA_PLATFORM=xcb on a display of the size to look at).
    const QString folder = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        for (QWidget *shown :
             {static_cast<QWidget *>(help.window()), timerWindow, static_cast<QWidget *>(window.get())}) {
            shown->raise();
            QCoreApplication::processEvents();
            const QPixmap screen = shown->screen()->grabWindow(0);
            QDir().mkpath(folder);
            EXPECT_TRUE(screen.save(QDir(folder).filePath(
                QStringLiteral("screen-%1.png").arg(shown->metaObject()->className()))));
        }
    }
}
