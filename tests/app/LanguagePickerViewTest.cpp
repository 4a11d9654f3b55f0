/*
 * Checks the first-launch language picker against a table of cases, each starting from empty
 * settings, with a language stored beforehand or not. Clicking a tile only relabels the continue
 * button: the current language stays as it was and the hasChosenLanguage key is still absent. Only
 * the continue click emits done once, sets the language and writes both appLanguage and
 * hasChosenLanguage.
 */
#include "app/LanguagePickerView.h"
#include "support/TempSettings.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

class LanguagePickerViewTest : public ::testing::Test {
protected:
    // Puts the shared language back to nl after each test so that later tests start from the same
    // language.
    void TearDown() override { AppLanguage::shared().setCurrent(AppLang::nl); }
    TempSettings settings;
};

TEST_F(LanguagePickerViewTest, TilesMoveTheHighlightAndContinueStoresTheChoice)
{
    // storedLanguage is applied before the picker is built, presses are tile clicks in order,
    // startsOn and buttonBefore describe the picker as it opens, and stored is the language
    // expected after continue.
    struct Case {
        const char *name;
        std::optional<QString> storedLanguage;
        QList<AppLang> presses;
        AppLang startsOn;
        QString buttonBefore;
        AppLang stored;
    };
    const Case cases[] = {
        {"first launch", std::nullopt, {}, AppLang::nl, QStringLiteral("Doorgaan"), AppLang::nl},
        {"english stored", QStringLiteral("en"), {}, AppLang::en, QStringLiteral("Continue"), AppLang::en},
        {"english pressed",
         std::nullopt,
         {AppLang::en},
         AppLang::nl,
         QStringLiteral("Doorgaan"),
         AppLang::en},
        {"selected pressed again",
         std::nullopt,
         {AppLang::nl, AppLang::nl},
         AppLang::nl,
         QStringLiteral("Doorgaan"),
         AppLang::nl},
        {"back to dutch",
         QStringLiteral("en"),
         {AppLang::en, AppLang::nl},
         AppLang::en,
         QStringLiteral("Continue"),
         AppLang::nl},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying and syncing the settings keeps a case from seeing what the previous case's
        // continue click wrote.
        settings.settings()->clear();
        settings.settings()->sync();
        AppLanguage language;
        if (c.storedLanguage)
            language.setCurrent(*c.storedLanguage == QLatin1String("en") ? AppLang::en : AppLang::nl);
        // The key is removed after setCurrent, so whatever setCurrent wrote, the picker opens as
        // if no choice had been confirmed.
        settings.settings()->remove(QStringLiteral("hasChosenLanguage"));
        settings.settings()->sync();
        LanguagePickerView picker(language);
        QSignalSpy done(&picker, &LanguagePickerView::done);
        picker.show();
        EXPECT_EQ(picker.selected(), c.startsOn);
        EXPECT_EQ(picker.continueButton()->text(), c.buttonBefore);
        // Recorded so that each tile click can be shown to leave the current language untouched.
        const AppLang before = language.current();
        for (AppLang press : c.presses) {
            picker.tile(press)->click();
            EXPECT_EQ(picker.continueButton()->text(),
                      press == AppLang::en ? QStringLiteral("Continue") : QStringLiteral("Doorgaan"));
            EXPECT_EQ(language.current(), before) << "a tile changes nothing but the screen";
        }
        // reopen reads the settings afresh, so this proves nothing was written before continue.
        EXPECT_FALSE(settings.reopen()->contains(QStringLiteral("hasChosenLanguage")));

        // For "back to dutch": it opens on en with "Continue", the presses go en then nl, and
        // continue must store nl.
        picker.continueButton()->click();
        EXPECT_EQ(done.count(), 1);
        EXPECT_EQ(language.current(), c.stored);
        const auto stored = settings.reopen();
        EXPECT_EQ(stored->value(QStringLiteral("appLanguage")).toString(), toString(c.stored));
        EXPECT_TRUE(stored->value(QStringLiteral("hasChosenLanguage")).toBool());
    }
}
