/*
 * Tests the onboarding tour and the help page in the shell fixture's window. The tests cover the
 * bold-markup parser, walking the seven steps by key and by button, and the seen flag being
 * written only when the tour is finished. They also cover a single tour opened from the help menu,
 * retranslation on a language switch, and that every step's text fits its page in both languages.
 * A tour opens either by itself after the start screen, while onboardingV1Seen is unset, or
 * through AppActions' showOnboarding.
 */
#include "ShellFixture.h"

#include "app/HelpView.h"
#include "app/HelpWindowController.h"
#include "app/OnboardingView.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

class OnboardingViewTest : public ShellFixture {
protected:
    // Past the start screen with the tour not seen yet, so it opens by itself.
    OnboardingView *openedByTheStartScreen()
    {
        // With the language already marked as chosen, emitting a new project takes the window past
        // the start screen, and the tour opens there by itself.
        settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
        ContentView &view = makeWindow();
        view.show();
        emitNewProject(view);
        return view.onboardingView();
    }

    static void press(QWidget *widget, Qt::Key key) { QTest::keyClick(widget, key); }
};

TEST_F(OnboardingViewTest, BoldMarkupPairsMarkersAndEscapesEverything)
{
    struct Case {
        const char *text;
        const char *html;
    };
    // The cases cover a pair of markers around text, an unclosed marker that bolds to the end, an
    // empty pair that leaves nothing, and a lone asterisk kept as text. They also cover HTML
    // escaped before the markup is applied, with a newline turned into <br>.
    for (const Case &c :
         {Case{"a **b** c", "a <b style=\"color: #ffffff;\">b</b> c"},
          Case{"**x", "<b style=\"color: #ffffff;\">x</b>"}, Case{"****", ""}, Case{"a*b", "a*b"},
          Case{"", ""}, Case{"<i>**&**\n", "&lt;i&gt;<b style=\"color: #ffffff;\">&amp;</b><br>"}})
        EXPECT_EQ(parseBoldMarkup(QString::fromUtf8(c.text)), QString::fromUtf8(c.html)) << c.text;
}

TEST_F(OnboardingViewTest, ReturnWalksTheSevenStepsAndFinishingRecordsTheTourAsSeen)
{
    OnboardingView *tour = openedByTheStartScreen();
    ASSERT_TRUE(tour);
    ASSERT_TRUE(window->showingOnboarding());
    EXPECT_EQ(tour->counterText(), QStringLiteral("1 / 7"));
    EXPECT_FALSE(tour->backButton()->isVisible());

    // Escape neither closes the tour nor moves it.
    press(tour, Qt::Key_Escape);
    EXPECT_TRUE(tour->isVisible()) << "the tour has no cancel";
    EXPECT_EQ(tour->currentStep(), 0);

    // Six presses take the tour from step 1 to step 7, and on the last step the forward button's
    // text changes.
    for (int i = 0; i < 6; ++i)
        press(tour, Qt::Key_Return);
    EXPECT_EQ(tour->counterText(), QStringLiteral("7 / 7"));
    EXPECT_EQ(tour->forwardButton()->text(), QStringLiteral("Aan de slag"));
    EXPECT_TRUE(tour->backButton()->isVisible());
    tour->backButton()->click();
    EXPECT_EQ(tour->counterText(), QStringLiteral("6 / 7"));
    press(tour, Qt::Key_Return);
    // Returning to step 7 does not finish the tour, so the flag is still unset.
    EXPECT_FALSE(settings.settings()->value(QStringLiteral("onboardingV1Seen")).toBool());

    // The guard turns null once the finished tour is deleted. That deletion is deferred, so posted
    // DeferredDelete events are flushed before checking it.
    const QPointer<OnboardingView> guard(tour);
    press(tour, Qt::Key_Return);
    EXPECT_TRUE(settings.settings()->value(QStringLiteral("onboardingV1Seen")).toBool());
    EXPECT_FALSE(window->showingOnboarding());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard) << "a closed tour is gone";
}

TEST_F(OnboardingViewTest, LanguageSwitchKeepsTheStepAndClosingByTheWindowLeavesTheTourUnseen)
{
    OnboardingView *tour = openedByTheStartScreen();
    ASSERT_TRUE(tour);
    press(tour, Qt::Key_Return);
    EXPECT_EQ(tour->stepTitle(1), QStringLiteral("Devices instellen"));
    // A language switch retranslates the open tour in place and keeps it on the same step.
    AppLanguage::shared().setCurrent(AppLang::en);
    EXPECT_EQ(tour->currentStep(), 1);
    EXPECT_EQ(tour->stepTitle(1), QStringLiteral("Setting up devices"));
    EXPECT_EQ(tour->forwardButton()->text(), QStringLiteral("Next"));
    EXPECT_EQ(tour->backButton()->text(), QStringLiteral("Previous"));

    // Closing the tour window ends it without writing the seen flag.
    tour->close();
    EXPECT_FALSE(window->showingOnboarding());
    EXPECT_FALSE(settings.settings()->value(QStringLiteral("onboardingV1Seen")).toBool());
}

TEST_F(OnboardingViewTest, HelpMenuOpensOneTourAtTheFirstStepAfterItWasSeen)
{
    ContentView &view = mainWindow();
    ASSERT_FALSE(view.showingOnboarding());
    AppActions::shared().showOnboarding();
    OnboardingView *tour = view.onboardingView();
    ASSERT_TRUE(tour);
    press(tour, Qt::Key_Return);
    // Asking again while a tour is open returns that same tour, still one instance and still on
    // step 2.
    AppActions::shared().showOnboarding();
    EXPECT_EQ(view.onboardingView(), tour);
    EXPECT_EQ(view.findChildren<OnboardingView *>().size(), 1);
    EXPECT_EQ(tour->counterText(), QStringLiteral("2 / 7")) << "asking again leaves the open tour alone";
    tour->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Once the closed tour is deleted, asking again builds a fresh tour at step 1.
    AppActions::shared().showOnboarding();
    ASSERT_TRUE(view.onboardingView());
    EXPECT_EQ(view.onboardingView()->counterText(), QStringLiteral("1 / 7"));
}

TEST_F(OnboardingViewTest, HelpPageIsFixedTextTheSameInBothLanguages)
{
    // The help page is built anew for each call, once per language. Equal lists show that its
    // labels do not follow the language.
    const auto texts = [] {
        HelpView page;
        QStringList all;
        for (const QLabel *label : page.widget()->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                all.append(label->text());
        return all;
    };
    const QStringList dutch = texts();
    AppLanguage::shared().setCurrent(AppLang::en);
    EXPECT_EQ(texts(), dutch);
    for (const char *expected :
         {"Sneltoetsen", "Ctrl+Shift+T", "Timer venster openen", "/api/cue/{cue}/play/{item}", "X-Remote-PIN",
          "LT_DUBBEL", "Voeg een Autoscript (MOS) device toe in Server Settings (Ctrl+,)"})
        EXPECT_TRUE(std::any_of(dutch.begin(), dutch.end(), [&](const QString &text) {
            return text.contains(QString::fromUtf8(expected));
        })) << expected;
    // No key of another platform is left on the page.
    for (const QString &text : dutch)
        EXPECT_FALSE(text.contains(QChar(0x2318)) || text.contains(QChar(0x2325))) << text.toStdString();
}

TEST_F(OnboardingViewTest, EveryTextOfEveryStepShowsWholeInBothLanguages)
{
    OnboardingView *tour = openedByTheStartScreen();
    ASSERT_TRUE(tour);
    EXPECT_EQ(tour->width(), 560);
    EXPECT_GE(tour->height(), 480);
    for (const AppLang language : {AppLang::nl, AppLang::en}) {
        AppLanguage::shared().setCurrent(language);
        // Events are processed so the pages are laid out again in the new language before anything
        // is measured.
        QCoreApplication::processEvents();
        // The pages stand left to right in step order.
        QList<QScrollArea *> pages = tour->findChildren<QScrollArea *>();
        ASSERT_EQ(pages.size(), OnboardingView::stepCount);
        // The pages stand left to right, so sorting by x puts them in step order.
        std::sort(pages.begin(), pages.end(), [](QScrollArea *a, QScrollArea *b) { return a->x() < b->x(); });
        for (int step = 0; step < OnboardingView::stepCount; ++step) {
            QScrollArea *page = pages.at(step);
            QWidget *content = page->widget();
            // Nothing to scroll to: the page as it opens shows every text whole.
            EXPECT_EQ(page->verticalScrollBar()->maximum(), 0) << "step " << step + 1;
            const QRect visible = page->viewport()->rect();
            // A tip counts as present only when the lookup gives neither empty text nor text
            // starting with the key's prefix. In that case one label must show it; otherwise none
            // may.
            const QString tip =
                AppLanguage::shared().localized(QStringLiteral("ob.step%1.tip").arg(step + 1));
            int labels = 0;
            bool tipShown = false;
            for (const QLabel *label : content->findChildren<QLabel *>()) {
                if (label->text().isEmpty())
                    continue;
                ++labels;
                tipShown = tipShown || label->text() == tip;
                SCOPED_TRACE(QStringLiteral("step %1, %2: %3")
                                 .arg(step + 1)
                                 .arg(language == AppLang::nl ? "nl" : "en", label->text().left(40))
                                 .toStdString());
                // The label must be at least as tall as its wrapped text needs at its current
                // width.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << "text cut off at the bottom";
                // The label's rectangle is mapped into viewport coordinates and must lie wholly
                // inside the visible area.
                const QRect shown(label->mapTo(page->viewport(), QPoint(0, 0)), label->size());
                EXPECT_TRUE(visible.contains(shown)) << "the label reaches outside the page's window";
            }
            // Each page shows at least two non-empty labels.
            EXPECT_GE(labels, 2);
            EXPECT_EQ(tipShown, !tip.startsWith(QStringLiteral("ob.")) && !tip.isEmpty());
        }
    }
}
