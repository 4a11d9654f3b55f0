/*
 * Tests how AppLanguage picks its starting language from stored settings, writes each choice back
 * and announces changes, and looks text up in its two built-in tables with a fallback order; it
 * also tests how formatLocalized fills placeholders. Each test gets its own TempSettings, so
 * stored values do not pass from one test to another. The table checks tie key families, non-empty
 * texts and placeholder order together. formatLocalized fills placeholders in sequence, so a
 * translation with them reordered would take the wrong argument.
 */
#include "model/AppLanguage.h"
#include "support/TempSettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Reads the settings file straight from disk instead of through QSettings, so a test sees only
// what was really written. A missing file or a missing key returns a marker text, which then shows
// up in a failed expectation.
QString storedLanguageOnDisk(const TempSettings &settings)
{
    QFile file(settings.directory() + QStringLiteral("/Brevant/Lumastage.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no settings file>");
    // MultilineOption lets ^ and $ anchor on each line of the INI text, and trimming drops a
    // trailing carriage return or spaces from the captured value.
    const auto match =
        QRegularExpression(QStringLiteral("^appLanguage=(.*)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? match.captured(1).trimmed() : QStringLiteral("<no appLanguage>");
}

} // namespace

TEST(AppLanguageTest, StartsInEnglishOnlyForTheExactStoredTextEn)
{
    struct Case {
        const char *label;
        std::optional<QString> stored;
        AppLang expected;
    };
    // Only the exact text en starts in English. Absence, other letter case, other words, a
    // trailing space and an empty text all fall back to nl.
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, AppLang::nl},
        {"nl", QStringLiteral("nl"), AppLang::nl},
        {"en", QStringLiteral("en"), AppLang::en},
        {"upper-case EN", QStringLiteral("EN"), AppLang::nl},
        {"other text", QStringLiteral("english"), AppLang::nl},
        {"en with a space", QStringLiteral("en "), AppLang::nl},
        {"empty text", QString(), AppLang::nl},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh TempSettings for each case, so a value stored for one case is not seen by the
        // next.
        TempSettings settings;
        if (c.stored)
            settings.settings()->setValue(QStringLiteral("appLanguage"), *c.stored);
        // Synced before AppLanguage is constructed, because the test expects it to pick up the
        // stored language when it is created.
        settings.settings()->sync();
        AppLanguage language;
        EXPECT_EQ(language.current(), c.expected);
    }
}

TEST(AppLanguageTest, EveryAssignmentIsWrittenAtOnceAlsoWhenUnchanged)
{
    TempSettings settings;
    settings.settings()->setValue(QStringLiteral("appLanguage"), QStringLiteral("xx"));
    settings.settings()->sync();
    AppLanguage language;
    // xx is not en, so the start is nl.
    ASSERT_EQ(language.current(), AppLang::nl);
    QList<AppLang> notified;
    QObject::connect(&language, &AppLanguage::currentChanged, [&](AppLang value) { notified.append(value); });

    // Setting the value it already has still writes nl to disk, yet emits no currentChanged:
    // notified stays empty until en is set below.
    language.setCurrent(AppLang::nl);
    EXPECT_EQ(storedLanguageOnDisk(settings), QStringLiteral("nl"));

    language.setCurrent(AppLang::en);
    EXPECT_EQ(language.current(), AppLang::en);
    EXPECT_EQ(storedLanguageOnDisk(settings), QStringLiteral("en"));
    EXPECT_EQ(notified, QList<AppLang>{AppLang::en});
    EXPECT_EQ(AppLanguage().current(), AppLang::en) << "a later start reads the choice back";

    language.setCurrent(AppLang::nl);
    EXPECT_EQ(storedLanguageOnDisk(settings), QStringLiteral("nl"));
    // Each real change emits exactly once, in the order of the changes.
    EXPECT_EQ(notified, (QList<AppLang>{AppLang::en, AppLang::nl}));
}

TEST(AppLanguageTest, LocalizedUsesTheCurrentTableThenDutchThenTheKey)
{
    struct Case {
        AppLang language;
        const char *key;
        const char *expected;
    };
    // Unknown and empty keys come back unchanged in either language. Texts holding %d or %@ are
    // returned raw, for formatLocalized to fill later.
    const std::vector<Case> cases = {
        {AppLang::en, "menu.verify_media", "Verify All Media"},
        {AppLang::nl, "menu.verify_media", "Controleer Alle Media"},
        {AppLang::en, "quit.no_save", "Don't Save"},
        {AppLang::nl, "ob.done", "Aan de slag"},
        {AppLang::en, "sd.cue_label", "Cue %d: %@"},
        {AppLang::en, "no.such_key", "no.such_key"},
        {AppLang::nl, "no.such_key", "no.such_key"},
        {AppLang::nl, "", ""},
    };
    TempSettings settings;
    AppLanguage language;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // One AppLanguage is reused and switched per case, so each lookup uses the table just
        // chosen.
        language.setCurrent(c.language);
        EXPECT_EQ(language.localized(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected));
    }

    // localizedFrom takes the tables as arguments: first the current table (English here), then
    // Dutch, then the key itself, as the three expectations show.
    const LocalizationTable dutch = {{QStringLiteral("a.both"), QStringLiteral("beide")},
                                     {QStringLiteral("a.only_dutch"), QStringLiteral("alleen nl")}};
    const LocalizationTable english = {{QStringLiteral("a.both"), QStringLiteral("both")}};
    EXPECT_EQ(AppLanguage::localizedFrom(english, dutch, QStringLiteral("a.both")), QStringLiteral("both"));
    EXPECT_EQ(AppLanguage::localizedFrom(english, dutch, QStringLiteral("a.only_dutch")),
              QStringLiteral("alleen nl"));
    EXPECT_EQ(AppLanguage::localizedFrom(english, dutch, QStringLiteral("a.neither")),
              QStringLiteral("a.neither"));
}

TEST(AppLanguageTest, BothTablesHoldTheSameKeysOfEveryFamily)
{
    // Only Dutch keys are walked below; that covers English too, because the two key sets are
    // checked equal first.
    const LocalizationTable &dutch = AppLanguage::dutchTable();
    const LocalizationTable &english = AppLanguage::englishTable();
    // 177 rows went in; a repeated key would leave fewer entries.
    EXPECT_EQ(dutch.size(), 177);
    EXPECT_EQ(english.size(), 177);
    const QList<QString> dutchKeys = dutch.keys();
    EXPECT_EQ(QSet<QString>(dutchKeys.begin(), dutchKeys.end()),
              QSet<QString>(english.keyBegin(), english.keyEnd()));

    // The counts add up to 177 (9+18+8+14+3+25+4+4+6+34+22+5+3+22), and no key can match two of
    // these prefixes. So every key falls in exactly one family, and a new key needs its family
    // count raised.
    const std::vector<std::pair<QString, int>> families = {
        {"welcome", 9}, {"menu", 18},      {"quit", 8},     {"pb", 14},   {"tab", 3},
        {"cue", 25},    {"show", 4},       {"schedule", 4}, {"cloud", 6}, {"settings", 34},
        {"sd", 22},     {"onboarding", 5}, {"lang", 3},     {"ob", 22},
    };
    for (const auto &[family, expectedCount] : families) {
        SCOPED_TRACE(family.toStdString());
        // Matching on the family plus a dot keeps ob from counting onboarding keys.
        const auto count = std::count_if(dutchKeys.begin(), dutchKeys.end(),
                                         [&](const QString &key) { return key.startsWith(family + u'.'); });
        EXPECT_EQ(count, expectedCount);
    }

    // A key is lower-case segments joined by dots, with at least one dot and a first segment that
    // starts with a letter.
    const QRegularExpression keyShape(QStringLiteral("^[a-z][a-z0-9_]*(\\.[a-z0-9_]+)+$"));
    const QRegularExpression placeholder(QStringLiteral("%[d@]"));
    // Collects %d and %@ in order of appearance. The two lists must match per key because
    // formatLocalized fills placeholders in sequence.
    const auto placeholders = [&](const QString &text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found.append(it.next().captured());
        return found;
    };
    for (const QString &key : dutchKeys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(keyShape.match(key).hasMatch());
        EXPECT_FALSE(dutch.value(key).trimmed().isEmpty());
        EXPECT_FALSE(english.value(key).trimmed().isEmpty());
        EXPECT_EQ(placeholders(dutch.value(key)), placeholders(english.value(key)));
    }

    // These prefix texts must end with a space in both tables.
    for (const char *prefixKey : {"welcome.restore_sub_prefix", "pb.start_prefix", "cloud.last_push"}) {
        SCOPED_TRACE(prefixKey);
        EXPECT_TRUE(dutch.value(QString::fromUtf8(prefixKey)).endsWith(u' '));
        EXPECT_TRUE(english.value(QString::fromUtf8(prefixKey)).endsWith(u' '));
    }
    for (const LocalizationTable *table : {&dutch, &english}) {
        const QString url = table->value(QStringLiteral("cloud.url_placeholder"));
        EXPECT_TRUE(url.startsWith(QStringLiteral("https://")) && url.endsWith(QStringLiteral("/lumastage")))
            << url.toStdString();
    }
}

TEST(FormatLocalizedTest, FillsPlaceholdersInOrder)
{
    struct Case {
        const char *text;
        QVariantList args;
        const char *expected;
    };
    // Missing arguments leave their placeholder, as in Cue 3: %@, and extra arguments are ignored.
    // A % not followed by d or @ stays as it is, and an inserted %d is not expanded again.
    const std::vector<Case> cases = {
        {"Cue %d: %@", {3, QStringLiteral("Intro")}, "Cue 3: Intro"},
        {"%d cues", {12}, "12 cues"},
        {"Verwijder %d cues", {-1}, "Verwijder -1 cues"},
        {"%@%d", {QStringLiteral("a"), 1}, "a1"},
        {"Cue %d: %@", {3}, "Cue 3: %@"},
        {"100% zeker, %d", {5}, "100% zeker, 5"},
        {"%@", {QStringLiteral("%d")}, "%d"},
        {"Nooit", {7}, "Nooit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatLocalized(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.expected));
    }
}
