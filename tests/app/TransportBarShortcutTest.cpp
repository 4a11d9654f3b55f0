// GO and STOP from the keyboard in the program's real windows: Space and Escape run the show from the main
// window and the timer window, every other window (the editor, the help, a sheet, a popover) keeps them as
// its own, a key held down is one press, a one-line field keeps its keys and Escape or Return leaves it, a
// dialog modal to the editor keeps its keys and leaves the main window's alone; and every window opens within
// the screen.
#include "ShellFixture.h"
#include "app/HelpWindowController.h"
#include "app/TabBarView.h"
#include "engine/CueListViewModel.h"
#include "remote/TimerWindowView.h"
#include "views/cuelist/MediaBrowserView.h"
#include "views/cuelist/OverviewHeader.h"
#include "views/cuelist/OverviewListView.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/editor/CueDetailView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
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

// Gives the focus to the window's first control that takes it and is no text field (those keep their keys in
// every window): a dialog's list or button, the sheet's first picker.
bool focusFirstControl(QWidget *window)
{
    QWidget *focus = nullptr;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (!focus && child->window() == window && child->isVisible() &&
            (child->focusPolicy() & Qt::TabFocus) && !qobject_cast<QLineEdit *>(child) &&
            !qobject_cast<QAbstractSpinBox *>(child))
            focus = child;
    }
    if (!focus)
        return false;
    focus->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([&] { return QApplication::focusWidget() == focus; }, 5000);
}

// The keyboard's clock, in milliseconds: each key goes down at a time of its own, long after the last one
// came up, as a hand's do. (Qt's test keys take the time from a millisecond clock, so a release and the next
// press often share it, and the held-key rule rightly reads that as a repeat.)
ulong keyDownTime()
{
    static ulong clock = 0;
    clock += 100000;
    return clock;
}

// A key event as the keyboard gives it at that time: to an open popup (its focused control), else to the
// focused widget of the window that has the keyboard, through the application, so that the shortcut map sees
// a press first. A release is lost when no window has the keyboard any more (the press closed its dialog).
void sendKey(QEvent::Type type, Qt::Key key, ulong time, bool autoRepeat = false)
{
    QWidget *target = QApplication::activePopupWidget();
    if (target && target->focusWidget())
        target = target->focusWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target && type == QEvent::KeyRelease)
        return;
    ASSERT_NE(target, nullptr) << "no window has the keyboard";
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString(QChar(0x1b));
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    event.setTimestamp(time);
    QApplication::sendEvent(target, &event);
}

// A key pressed and let go, each event handled before the next comes.
void press(Qt::Key key)
{
    const ulong time = keyDownTime();
    sendKey(QEvent::KeyPress, key, time);
    QCoreApplication::processEvents();
    sendKey(QEvent::KeyRelease, key, time + 80);
    QCoreApplication::processEvents();
}

// X repeats a held key as a release and a press stamped with the same time. Qt flags the pair as a repeat
// when the press has already come in as it reads the release, and not otherwise, which a busy program often
// meets.
enum class Repeats { flagged, unflagged };

// A key held down as X gives it: the press, ten repeats (the first 0.66 s later, then one every 40 ms),
// then the release. What `meanwhile` does happens while the key is down, before its repeats.
void hold(Qt::Key key, Repeats repeats, const std::function<void()> &meanwhile = {})
{
    ulong time = keyDownTime();
    sendKey(QEvent::KeyPress, key, time);
    if (meanwhile)
        meanwhile();
    time += 660;
    for (int i = 0; i < 10; ++i, time += 40) {
        sendKey(QEvent::KeyRelease, key, time, repeats == Repeats::flagged);
        sendKey(QEvent::KeyPress, key, time, repeats == Repeats::flagged);
    }
    sendKey(QEvent::KeyRelease, key, time);
}

const char *repeatsName(Repeats repeats)
{
    return repeats == Repeats::flagged ? "repeats flagged" : "repeats not flagged";
}

} // namespace

class TransportBarShortcutTest : public ShellFixture {
protected:
    // The main window over a show of four speaking slots, with the timer and the help window made.
    void openWindows()
    {
        mainWindow();
        model = window->viewModel();
        model->setCues(talkCues({QStringLiteral("Opening"), QStringLiteral("Interview"),
                                 QStringLiteral("Muziek"), QStringLiteral("Afsluiting")}));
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

    // Opens the editor on the first cue; its form.
    CueDetailView *openEditor()
    {
        window->editCueAction(model->cues().first());
        CueDetailView *form = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = top->findChild<CueDetailView *>(); found && top->isVisible())
                form = found;
        }
        return form;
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

TEST_F(TransportBarShortcutTest, SpaceAndEscapeRunTheShowFromTheMainWindowAndTheTimerAlone)
{
    openWindows();
    ASSERT_TRUE(activate(window.get()));
    window->findChild<ShowOverviewView *>()->scrollArea()->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(liveTitle(), QStringLiteral("Opening"));
    press(Qt::Key_Space);
    EXPECT_EQ(liveTitle(), QStringLiteral("Interview"));
    press(Qt::Key_Escape);
    EXPECT_EQ(liveTitle(), std::nullopt);

    CueDetailView *form = openEditor();
    ASSERT_NE(form, nullptr);
    QWidget *editor = form->window();
    // Each window is brought in front and given the focus as the operator would; keys then go where they
    // fall.
    struct Case {
        const char *name;
        std::function<QWidget *()> bringUp;
    };
    const Case cases[] = {
        {"editor, its background clicked",
         [&]() -> QWidget * {
             if (!activate(editor))
                 return nullptr;
             QTest::mouseClick(form->widget(), Qt::LeftButton, {}, QPoint(4, 4));
             return editor;
         }},
        {"help window", [&]() -> QWidget * { return activate(help.window()) ? help.window() : nullptr; }},
        {"schedule popover",
         [&]() -> QWidget * {
             if (!activate(window.get()))
                 return nullptr;
             AppActions::shared().scheduledStart();
             return QApplication::activePopupWidget();
         }},
        {"settings sheet",
         [&]() -> QWidget * {
             if (!activate(window.get()))
                 return nullptr;
             AppActions::shared().serverSettings();
             auto *sheet = QApplication::activeModalWidget();
             return sheet && activate(sheet) && focusFirstControl(sheet) ? sheet : nullptr;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->stop();
        model->go();
        ASSERT_EQ(liveTitle(), QStringLiteral("Opening"));
        QWidget *shown = c.bringUp();
        ASSERT_NE(shown, nullptr);
        if (QWidget *focus = QApplication::focusWidget()) {
            ASSERT_FALSE(qobject_cast<QLineEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus))
                << focus->metaObject()->className() << ": a field keeps the keys in any window";
        }
        press(Qt::Key_Space);
        EXPECT_EQ(liveTitle(), QStringLiteral("Opening")) << "Space there is no GO";
        press(Qt::Key_Escape);
        EXPECT_EQ(liveTitle(), QStringLiteral("Opening")) << "Escape there is no STOP";
        if (shown->windowType() == Qt::Popup || shown->isModal()) {
            EXPECT_FALSE(shown->isVisible()) << "Escape closes it";
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(TransportBarShortcutTest, AKeyHeldDownIsOnePress)
{
    openWindows();
    ASSERT_TRUE(activate(window.get()));
    QWidget *list = window->findChild<ShowOverviewView *>()->scrollArea();
    QLineEdit *name = showNameField();
    ASSERT_NE(name, nullptr);

    // Where the focus is when the key goes down, whether a cue is on air then, and what is on air after.
    struct Case {
        const char *name;
        QWidget *focus;
        bool live;
        Qt::Key key;
        std::function<void()> meanwhile;
        std::optional<QString> onAir;
    };
    const Case cases[] = {
        {"Space in standby", list, false, Qt::Key_Space, {}, QStringLiteral("Opening")},
        {"Space while a cue runs", list, true, Qt::Key_Space, {}, QStringLiteral("Interview")},
        // The repeats would stop the cue that the phone started while the key was down.
        {"Escape, with a GO from the phone meanwhile", list, true, Qt::Key_Escape, [&] { model->go(); },
         QStringLiteral("Opening")},
        // The first press leaves the field; the repeats then fall on the running order.
        {"Escape in the show's name", name, true, Qt::Key_Escape, {}, QStringLiteral("Opening")},
    };
    for (const Repeats repeats : {Repeats::flagged, Repeats::unflagged}) {
        SCOPED_TRACE(repeatsName(repeats));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            model->stop();
            if (c.live)
                model->go();
            c.focus->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return c.focus->hasFocus(); }, 5000));
            hold(c.key, repeats, c.meanwhile);
            EXPECT_EQ(liveTitle(), c.onAir);
        }
        EXPECT_TRUE(list->hasFocus()) << "Escape left the field";

        // A field keeps every repeat of the keys it types.
        model->stop();
        name->setText(QStringLiteral("Gala"));
        name->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 5000));
        name->end(false);
        hold(Qt::Key_Space, repeats);
        EXPECT_EQ(name->text(), QStringLiteral("Gala") + QString(11, QLatin1Char(' ')));
        EXPECT_EQ(liveTitle(), std::nullopt);
    }
}

TEST_F(TransportBarShortcutTest, TheTimerWindowRunsTheShowAsTheMainWindowDoes)
{
    openWindows();
    auto *tabBar = window->findChild<TabBarView *>();
    ASSERT_NE(tabBar, nullptr);
    // Each way of opening the timer window, from the main window, as the operator does; the window opened
    // takes the keyboard.
    struct Case {
        const char *name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"brought to the front from the menu", [] { AppActions::shared().timerWindow(); }},
        {"opened anew after it was closed",
         [&] {
             timerWindow->close();
             AppActions::shared().timerWindow();
         }},
        {"full screen", [&] { tabBar->secondMonitorButton()->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->stop();
        ASSERT_TRUE(activate(window.get()));
        c.open();
        timerWindow = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *timer = qobject_cast<TimerWindowView *>(top); timer && timer->isVisible())
                timerWindow = timer;
        }
        ASSERT_NE(timerWindow, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(timerWindow));

        press(Qt::Key_Space);
        EXPECT_EQ(liveTitle(), QStringLiteral("Opening")) << "Space in the timer window is GO";
        hold(Qt::Key_Space, Repeats::unflagged);
        EXPECT_EQ(liveTitle(), QStringLiteral("Interview")) << "a held Space is one GO";
        hold(Qt::Key_Escape, Repeats::unflagged, [&] { model->go(); });
        EXPECT_EQ(liveTitle(), QStringLiteral("Opening")) << "a held Escape is one STOP";
        press(Qt::Key_Escape);
        EXPECT_EQ(liveTitle(), std::nullopt) << "Escape in the timer window is STOP";
        EXPECT_TRUE(timerWindow->isActiveWindow());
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

TEST_F(TransportBarShortcutTest, ReturnKeepsTheEditAndLeavesTheFieldForTheList)
{
    openWindows();
    ASSERT_TRUE(activate(window.get()));
    model->createGroup({0, 1}, QStringLiteral("Blok"));
    auto *overview = window->findChild<ShowOverviewView *>();
    ASSERT_NE(overview, nullptr);
    auto *list = overview->scrollArea();

    // Each field: how it is opened, what is typed, and where the edit is kept.
    struct Case {
        const char *name;
        std::function<QWidget *()> open;
        QString typed;
        std::function<QString()> stored;
        QString expected;
    };
    const Case cases[] = {
        {"show name", [&]() -> QWidget * { return showNameField(); }, QStringLiteral("Gala"),
         [&] { return model->showName(); }, QStringLiteral("Gala")},
        {"callsheet version", [&]() -> QWidget * { return overview->header()->versionField(); },
         QStringLiteral("7"), [&] { return QString::number(model->callsheetVersion()); },
         QStringLiteral("7")},
        {"group name",
         [&]() -> QWidget * {
             overview->list()->startRename(model->cues().first().id);
             return overview->list()->renameEditor();
         },
         QStringLiteral("Pauze"), [&] { return model->cues().first().groupName; }, QStringLiteral("Pauze")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->stop();
        QWidget *field = c.open();
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(c.stored(), c.expected) << "Return keeps the edit";
        EXPECT_FALSE(field->hasFocus());
        EXPECT_TRUE(list->hasFocus()) << "the focus is back on the running order";

        // The next Space is GO, and no space lands in the field.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                        Qt::Key_Space);
        EXPECT_EQ(liveTitle(), QStringLiteral("Opening"));
        EXPECT_EQ(c.stored(), c.expected);
    }
}

TEST_F(TransportBarShortcutTest, ADialogModalToTheEditorKeepsItsKeysAndLeavesTheMainWindowsAlone)
{
    openWindows();
    ASSERT_TRUE(activate(window.get()));
    CueDetailView *form = openEditor();
    ASSERT_NE(form, nullptr);
    QWidget *editor = form->window();
    ASSERT_TRUE(activate(editor));

    // Each dialog is opened over the editor alone, with the focus on a control that is not a text field.
    struct Case {
        const char *name;
        std::function<QDialog *()> open;
    };
    const Case cases[] = {
        {"media browser",
         [&]() -> QDialog * {
             form->openMediaBrowser();
             return form->mediaBrowser();
         }},
        {"message box",
         [&]() -> QDialog * {
             auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Export"),
                                         QStringLiteral("Niet gelukt"), QMessageBox::Ok, editor);
             box->setAttribute(Qt::WA_DeleteOnClose);
             box->setWindowModality(Qt::WindowModal);
             box->show();
             return box;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->stop();
        model->go();
        ASSERT_EQ(liveTitle(), QStringLiteral("Opening"));
        const QPointer<QDialog> dialog = c.open();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(activate(dialog));
        ASSERT_EQ(QApplication::activeModalWidget(), dialog.data());
        // The browser's grid of clips, the box's button.
        ASSERT_TRUE(focusFirstControl(dialog));

        press(Qt::Key_Space);
        EXPECT_EQ(liveTitle(), QStringLiteral("Opening")) << "Space in the dialog is no GO";
        // Space pressed the box's button and closed it: Escape gets the dialog open again.
        QPointer<QDialog> open = dialog;
        if (!open || !open->isVisible()) {
            open = c.open();
            ASSERT_TRUE(open);
            ASSERT_TRUE(activate(open));
        }
        press(Qt::Key_Escape);
        EXPECT_EQ(liveTitle(), QStringLiteral("Opening")) << "Escape in the dialog is no STOP";
        EXPECT_TRUE(!open || !open->isVisible()) << "Escape closes the dialog";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Open again over the editor, while the operator runs the show from the main window.
        open = c.open();
        ASSERT_TRUE(open);
        ASSERT_TRUE(activate(open));
        ASSERT_TRUE(activate(window.get()));
        press(Qt::Key_Space);
        EXPECT_EQ(liveTitle(), QStringLiteral("Interview")) << "Space in the main window is GO";
        press(Qt::Key_Escape);
        EXPECT_EQ(liveTitle(), std::nullopt) << "Escape in the main window is STOP";
        EXPECT_TRUE(open && open->isVisible()) << "the dialog over the editor stays open";
        if (open)
            open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
