// The help page, every step of the tour in both languages and the replace-cue picker in the program's look:
// no text may run past its page. With LUMASTAGE_SCREENSHOT_DIR set the pictures are written there as PNG
// files for a person to look at; run under QT_QPA_PLATFORM=xcb to see them as on a desktop.
#include "ShellFixture.h"

#include "app/HelpView.h"
#include "app/OnboardingView.h"
#include "app/ReplaceCuePickerView.h"
#include "engine/CueListViewModel.h"
#include "views/style/ApplicationLook.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

class HelpAndTourScreenshotTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_savedPalette = QApplication::palette();
        m_savedStyle = QApplication::style()->name();
        applyApplicationLook();
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        QApplication::setStyle(m_savedStyle);
        QApplication::setPalette(m_savedPalette);
    }

    static void save(QWidget *widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // A page that would need a horizontal scroll bar, or a button whose text is cut.
    static void expectFits(QWidget *root, const QString &where)
    {
        for (QScrollArea *area : root->findChildren<QScrollArea *>())
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << where.toStdString();
        for (QPushButton *button : root->findChildren<QPushButton *>())
            if (button->isVisible())
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << where.toStdString() << " " << button->text().toStdString();
    }

private:
    QPalette m_savedPalette;
    QString m_savedStyle;
};

TEST_F(HelpAndTourScreenshotTest, HelpTourAndPickerFitTheirWindows)
{
    HelpView help;
    help.resize(600, 640);
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    expectFits(&help, QStringLiteral("help"));
    save(&help, QStringLiteral("help-top"));
    help.verticalScrollBar()->setValue(help.verticalScrollBar()->maximum());
    save(&help, QStringLiteral("help-bottom"));

    ContentView &view = mainWindow();
    for (AppLang language : {AppLang::nl, AppLang::en}) {
        AppLanguage::shared().setCurrent(language);
        AppActions::shared().showOnboarding();
        OnboardingView *tour = view.onboardingView();
        ASSERT_TRUE(tour);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tour));
        for (int step = 0; step < OnboardingView::stepCount; ++step) {
            const QString name = QStringLiteral("tour-%1-%2").arg(toString(language)).arg(step + 1);
            expectFits(tour, name);
            save(tour, name);
            if (step + 1 < OnboardingView::stepCount) {
                tour->forward();
                // The page slides in; the picture is taken once it stands.
                QTest::qWait(400);
            }
        }
        tour->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QList<Cue> cues;
    for (const auto &[title, media, seconds] :
         {std::tuple{"Opening", "OPENER", 90}, std::tuple{"Keynote spreker", "", 1500},
          std::tuple{"Interview met de gasten van vanavond en hun verhaal", "INTERVIEW_BG", 600},
          std::tuple{"Pauze", "PAUZE_LOOP", 900}, std::tuple{"Afsluiting", "", 45}}) {
        Cue cue;
        cue.title = QString::fromUtf8(title);
        cue.mediaName = QString::fromLatin1(media);
        cue.duration = seconds;
        cues.append(cue);
    }
    view.viewModel()->setCues(cues);
    view.viewModel()->playCue(0);
    view.showReplacePicker(cues.at(2).id);
    ReplaceCuePickerView *picker = view.replacePicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    picker->selectCandidate(3);
    expectFits(picker, QStringLiteral("picker"));
    save(picker, QStringLiteral("replace-picker"));
}
