// The duration block: minutes and seconds on 64-bit whole seconds, applied when a field commits, the badge
// and title per cue type, and the fetch of an Instart clip's length from the playout server.
#include "views/editor/DurationSection.h"
#include "EditorFixture.h"
#include "views/editor/EditorControls.h"
#include "views/style/NamedColor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <limits>

namespace {

// Fixture whose section() returns the open form's duration section. Tests must call openForm
// first.
class DurationSectionTest : public EditorFixture {
protected:
    // The server's answers on their own time limits.
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A scale of 1.0 leaves time limits unscaled, so the server fetch in the last test gets
        // its full time.
        setTimerScaleForTesting(1.0);
    }

    DurationSection &section() { return *form->section<DurationSection>(); }

    // Types text into a field (replacing what it holds) and commits it with Return.
    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        // Selecting all first makes the typed text replace the field's contents instead of being
        // inserted into them.
        field->selectAll();
        QTest::keyClicks(field, text);
        // Return is the commit. As a test below shows, keystrokes alone store nothing.
        QTest::keyClick(field, Qt::Key_Return);
    }
};

// Whole seconds truncate toward zero: 90.7 gives 90, and -0.5 gives 0. NaN, infinity and 1e19,
// which is above qint64's maximum, give no value and the badge "--:--". The badge divides with
// truncation, so -65 shows "-1:-5", and 7500 shows "125:00" with no hours.
TEST(DurationSectionArithmeticTest, FieldsAndBadgeOnWholeSeconds)
{
    const struct {
        double duration;
        std::optional<qint64> whole;
        QString badge;
    } reads[] = {
        {0, 0, QStringLiteral("00:00")},
        {90.7, 90, QStringLiteral("01:30")},
        {-0.5, 0, QStringLiteral("00:00")},
        {7500, 7500, QStringLiteral("125:00")},
        {-65, -65, QStringLiteral("-1:-5")},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, QStringLiteral("--:--")},
        {std::numeric_limits<double>::infinity(), std::nullopt, QStringLiteral("--:--")},
        {1e19, std::nullopt, QStringLiteral("--:--")},
    };
    // The duration is streamed after each check, so a failure names its row.
    for (const auto &row : reads) {
        EXPECT_EQ(DurationSection::wholeSeconds(row.duration), row.whole) << row.duration;
        EXPECT_EQ(DurationSection::formattedDuration(row.duration), row.badge) << row.duration;
    }

    // A write replaces one part and keeps the other. For example, 90.7 with 2 minutes typed is
    // 2·60+30 = 150, and 150 with -3 minutes typed is -180+30 = -150. max/60 is
    // 153722867280912930. That many minutes plus 59 seconds overflows qint64. 150119987579016
    // minutes are 9007199254740960 s and are stored, but adding 59 s passes maxExactSeconds and is
    // refused.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    const struct {
        double duration;
        bool minutes;
        qint64 typed;
        std::optional<double> stored;
    } writes[] = {
        {90.7, true, 2, 150},
        {60, false, 75, 135},
        {150, true, -3, -150},
        {30, false, -10, -10},
        {0, true, max / 60 + 1, std::nullopt},
        {59, true, max / 60, std::nullopt},
        // Only whole seconds a double holds exactly are stored: beyond 2^53 the stored number would not be
        // the typed one (these minutes made 2^63, which no field can show).
        {0, false, max, std::nullopt},
        {60, false, max, std::nullopt},
        {0, true, 153722867280912930, std::nullopt},
        {0, true, 150119987579016, 9007199254740960.0},
        {59, true, 150119987579016, std::nullopt},
        {0, true, -150119987579016, -9007199254740960.0},
        {0, false, maxExactSeconds, double(maxExactSeconds)},
        {0, false, maxExactSeconds + 1, std::nullopt},
        {0, false, -maxExactSeconds, -double(maxExactSeconds)},
        {-60, false, -maxExactSeconds, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), true, 1, std::nullopt},
        {std::numeric_limits<double>::infinity(), false, 1, std::nullopt},
    };
    // Each row runs either withMinutes or withSeconds, chosen by row.minutes.
    for (const auto &row : writes) {
        const std::optional<double> stored = row.minutes
                                                 ? DurationSection::withMinutes(row.duration, row.typed)
                                                 : DurationSection::withSeconds(row.duration, row.typed);
        EXPECT_EQ(stored, row.stored) << row.duration << (row.minutes ? " min " : " sec ") << row.typed;
    }
}

// On a commit, seconds over 59 carry into the minutes. A typed digit stays out of the show until
// Return is pressed.
TEST_F(DurationSectionTest, TypedMinutesAndSecondsApplyOnCommitWithCarry)
{
    Cue cue = makeCue(QStringLiteral("Clip"), CueType::instart);
    cue.duration = 90.7;
    openForm(cue);
    form->show();
    // 90.7 shows as 1 minute and 30 seconds, because the fraction is dropped for display.
    EXPECT_EQ(section().minutesField()->text(), QStringLiteral("1"));
    EXPECT_EQ(section().secondsField()->text(), QStringLiteral("30"));
    EXPECT_EQ(section().badge()->text(), QStringLiteral("01:30"));

    // Nothing lands before the field commits.
    section().minutesField()->setFocus();
    section().minutesField()->selectAll();
    QTest::keyClicks(section().minutesField(), QStringLiteral("2"));
    EXPECT_EQ(showCue(cue.id).duration, 90.7);
    QTest::keyClick(section().minutesField(), Qt::Key_Return);
    EXPECT_EQ(showCue(cue.id).duration, 150);

    type(section().minutesField(), QStringLiteral("1"));
    // Minutes 1 with 75 seconds typed gives 135. The fields are then rewritten as 2 and 15, which
    // is the carry.
    type(section().secondsField(), QStringLiteral("75"));
    EXPECT_EQ(showCue(cue.id).duration, 135);
    EXPECT_EQ(section().minutesField()->text(), QStringLiteral("2"));
    EXPECT_EQ(section().secondsField()->text(), QStringLiteral("15"));
    EXPECT_EQ(section().badge()->text(), QStringLiteral("02:15"));
}

// Refused text leaves the stored value alone and resets the field. The cases are text that is not
// a number, empty text, a 20-digit number, and minutes that overflow qint64 or that fit qint64 but
// pass the exact-double limit.
TEST_F(DurationSectionTest, TextThatIsNoNumberOrOverflowsIsRefusedAndTheFieldShowsTheStoredValue)
{
    Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
    cue.duration = 135;
    openForm(cue);
    form->show();
    model->setHasUnsavedChanges(false);
    for (const QString &text : {QStringLiteral("abc"), QString(), QStringLiteral("99999999999999999999"),
                                QString::number(std::numeric_limits<qint64>::max() / 60 + 1),
                                QStringLiteral("153722867280912929")}) {
        type(section().minutesField(), text);
        EXPECT_EQ(showCue(cue.id).duration, 135) << text.toStdString();
        // After a refusal, the minutes field shows the stored 135 s as "2" again.
        EXPECT_EQ(section().minutesField()->text(), QStringLiteral("2")) << text.toStdString();
    }
    EXPECT_EQ(section().badge()->text(), QStringLiteral("02:15"));
    // No refused text marked the show as changed.
    EXPECT_FALSE(model->hasUnsavedChanges());
    // 2 minutes with -200 seconds gives 120-200 = -80. That truncates to -1 minute and -20 seconds
    // on the badge.
    type(section().secondsField(), QStringLiteral("-200"));
    EXPECT_EQ(showCue(cue.id).duration, -80);
    EXPECT_EQ(section().badge()->text(), QStringLiteral("-1:-20"));
}

// The fields show 90 while 90.7 is stored. Any write would drop the .7, so a field the operator
// did not change must write nothing, however it loses focus or commits.
TEST_F(DurationSectionTest, AFieldLeftAsItWasWritesNothing)
{
    Cue cue = makeCue(QStringLiteral("Clip"), CueType::instart);
    cue.duration = 90.7;
    openForm(cue);
    form->show();
    form->activateWindow();
    // The window must be active, or Tab and setFocus would not move keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    model->setHasUnsavedChanges(false);
    QLineEdit *minutes = section().minutesField();
    QLineEdit *seconds = section().secondsField();
    // Tabbing through both fields, Return in each, and typing the number each already shows.
    const struct {
        const char *name;
        std::function<void()> act;
    } table[] = {
        {"tab through",
         [&] {
             minutes->setFocus();
             QTest::keyClick(minutes, Qt::Key_Tab);
             EXPECT_FALSE(minutes->hasFocus());
             seconds->setFocus();
             QTest::keyClick(seconds, Qt::Key_Tab);
             EXPECT_FALSE(seconds->hasFocus());
         }},
        {"return",
         [&] {
             minutes->setFocus();
             QTest::keyClick(minutes, Qt::Key_Return);
             seconds->setFocus();
             QTest::keyClick(seconds, Qt::Key_Return);
         }},
        {"same numbers typed",
         [&] {
             type(minutes, QStringLiteral("1"));
             type(seconds, QStringLiteral("30"));
             // Clearing focus adds a focus-out after the Return, covering both paths for the same
             // numbers.
             seconds->clearFocus();
         }},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_EQ(showCue(cue.id).duration, 90.7);
        EXPECT_FALSE(model->hasUnsavedChanges());
        EXPECT_EQ(minutes->text(), QStringLiteral("1"));
        EXPECT_EQ(seconds->text(), QStringLiteral("30"));
    }
    // A changed number still applies, and drops the fraction.
    type(seconds, QStringLiteral("31"));
    EXPECT_EQ(showCue(cue.id).duration, 91);
}

// The title, the badge colour and whether the fields are editable all depend on the cue type. A
// playlist's total is computed, so its fields are disabled and given a graphics effect.
TEST_F(DurationSectionTest, TitleBadgeAndFieldsFollowTheCueType)
{
    const struct {
        CueType type;
        QString title;
        NamedColor colour;
        bool editable;
    } table[] = {
        {CueType::instart, QStringLiteral("Duur (filmpje)"), NamedColor::cyan, true},
        {CueType::talk, QStringLiteral("Spreektijd (richtlijn)"), NamedColor::green, true},
        {CueType::countdown, QStringLiteral("Countdown Duur"), NamedColor::orange, true},
        {CueType::playlist, QStringLiteral("Totale Duur (berekend)"), NamedColor::indigo, false},
    };
    const Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    openForm(cue);
    for (const auto &row : table) {
        // A single form is reused. The type is changed through the model, and the section must
        // follow each update.
        CueBinding(model.get(), cue.id).update([&](Cue &edited) { edited.cueType = row.type; });
        EXPECT_EQ(section().titleLabel()->text(), row.title);
        EXPECT_TRUE(section().badge()->styleSheet().contains(cssColor(namedColor(row.colour))))
            << row.title.toStdString();
        EXPECT_EQ(section().fieldsRow()->isEnabled(), row.editable);
        // A graphics effect is present exactly when the fields are not editable.
        EXPECT_EQ(section().fieldsRow()->graphicsEffect() != nullptr, !row.editable);
    }
}

TEST_F(DurationSectionTest, FetchButtonAndStatusForAnInstartClip)
{
    // The fake server answers any CINF line with one fixed reply and answers other lines with
    // amcpOk.
    peer.setResponder([](const QString &line) -> QList<QByteArray> {
        if (line.startsWith(QLatin1String("CINF ")))
            return {"201 CINF OK\r\n\"OUTRO\"  MOVIE  71231 20261214045821 25 2/4\r\n"};
        return amcpOk(line);
    });
    Cue cue = makeCue(QStringLiteral("Clip"), CueType::instart, QStringLiteral("OUTRO"));
    openForm(cue);
    form->show();
    EXPECT_FALSE(section().fetchButton()->isHidden());
    EXPECT_TRUE(section().fromServerStatus()->isHidden());
    EXPECT_EQ(section().fetchButton()->text(), QStringLiteral("Duur ophalen van server"));

    // No target device: the press changes nothing and the button stays.
    const int connections = peer.connectionCount();
    section().fetchButton()->click();
    // With no target device, the press never enters the loading state.
    EXPECT_FALSE(form->state().isLoadingDuration);
    EXPECT_FALSE(section().fetchButton()->isHidden());

    // With the device: 25 frames at 2/4 s are 12.5 s, stored as 13.
    CueBinding(model.get(), cue.id).update([&](Cue &edited) { edited.targetDeviceID = server.id; });
    section().fetchButton()->click();
    EXPECT_TRUE(form->state().isLoadingDuration);
    EXPECT_TRUE(section().fetchButton()->isHidden());
    EXPECT_FALSE(section().fetchingStatus()->isHidden());
    // The reply arrives asynchronously, so this waits up to 10 s for the stored duration.
    ASSERT_TRUE(QTest::qWaitFor([&] { return showCue(cue.id).duration == 13; }, 10000));
    EXPECT_GT(peer.connectionCount(), connections);
    EXPECT_FALSE(form->state().isLoadingDuration);
    EXPECT_TRUE(section().fetchingStatus()->isHidden());
    EXPECT_FALSE(section().fromServerStatus()->isHidden());
    // After a successful fetch, the button stays hidden and the from-server status takes its
    // place.
    EXPECT_TRUE(section().fetchButton()->isHidden());
    EXPECT_EQ(section().badge()->text(), QStringLiteral("00:13"));

    // Other types have neither status nor button.
    CueBinding(model.get(), cue.id).update([](Cue &edited) {
        edited.cueType = CueType::countdown;
        edited.duration = 0;
    });
    EXPECT_TRUE(section().fetchButton()->isHidden());
    EXPECT_TRUE(section().fromServerStatus()->isHidden());
}

} // namespace
