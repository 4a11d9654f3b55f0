// The scheduled start block on the engine's clock, in local time (the tests run in Europe/Amsterdam): the
// next whole hour, the time left, "Verstreken", clearing, and a time typed into the field that the engine
// then starts only when it lies ahead.
#include "views/editor/ScheduledStartSection.h"
#include "EditorFixture.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

class ScheduledStartSectionTest : public EditorFixture {
protected:
    ScheduledStartSection &section() { return *form->section<ScheduledStartSection>(); }

    // Types a local time into the field and leaves it.
    void typeTime(const QDateTime &time)
    {
        QDateTimeEdit *field = section().timeField();
        field->setFocus();
        field->setDateTime(time);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

TEST(ScheduledStartTimesTest, NextWholeHourInLocalTime)
{
    ASSERT_EQ(qgetenv("TZ"), QByteArray("Europe/Amsterdam"));
    const struct {
        QDateTime now;
        QDateTime next;
    } table[] = {
        {local(2026, 6, 1, 9, 15, 42), local(2026, 6, 1, 10, 0)},
        {local(2026, 6, 1, 23, 40), local(2026, 6, 2, 0, 0)},
        {local(2026, 6, 1, 14, 0), local(2026, 6, 1, 15, 0)},
        {local(2026, 6, 1, 14, 59, 59), local(2026, 6, 1, 15, 0)},
        {local(2026, 12, 31, 23, 5), local(2027, 1, 1, 0, 0)},
        // The night the clocks go forward: 02:00 does not exist, the hour after 01:30 is 03:00 summer time.
        {local(2026, 3, 29, 1, 30), local(2026, 3, 29, 3, 0)},
    };
    for (const auto &row : table) {
        const QDateTime next = ScheduledStartSection::nextWholeHour(row.now.toUTC());
        EXPECT_EQ(next.toUTC(), row.next.toUTC()) << row.now.toString(Qt::ISODate).toStdString() << " gave "
                                                  << next.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_GT(next, row.now);
        EXPECT_EQ(next.toLocalTime().time().second(), 0);
    }
}

TEST(ScheduledStartTimesTest, TimeUntilStart)
{
    const struct {
        qint64 seconds;
        QString text;
    } table[] = {{0, QStringLiteral("0s")},          {45, QStringLiteral("45s")},
                 {59, QStringLiteral("59s")},        {60, QStringLiteral("1m 0s")},
                 {725, QStringLiteral("12m 5s")},    {3599, QStringLiteral("59m 59s")},
                 {3600, QStringLiteral("1u 0m")},    {8130, QStringLiteral("2u 15m")},
                 {400000, QStringLiteral("111u 6m")}};
    for (const auto &row : table)
        EXPECT_EQ(ScheduledStartSection::formatTimeUntilStart(row.seconds), row.text) << row.seconds;
}

TEST_F(ScheduledStartSectionTest, WithoutATimeOnlyTheSetButtonShowsAndItSetsTheNextWholeHour)
{
    const Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    openForm(cue);
    form->show();
    EXPECT_TRUE(section().clearButton()->isHidden());
    EXPECT_FALSE(section().setButton()->isHidden());
    EXPECT_TRUE(section().timeField()->isHidden());
    EXPECT_TRUE(section().remainingBadge()->isHidden());
    EXPECT_TRUE(section().passedLabel()->isHidden());
    EXPECT_TRUE(section().infoLine()->isHidden());
    EXPECT_TRUE(section().infoLine()->sizePolicy().retainSizeWhenHidden());
    EXPECT_EQ(section().setButton()->text(), QStringLiteral("Starttijd instellen"));

    // The engine's clock reads 21:46:40 in Amsterdam.
    ASSERT_EQ(clock.wallNow().toLocalTime().time(), QTime(21, 46, 40));
    section().setButton()->click();
    const std::optional<QDateTime> stored = showCue(cue.id).scheduledStartTime;
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, local(2026, 6, 1, 22, 0).toUTC());
    EXPECT_EQ(stored->timeSpec(), Qt::UTC);
    EXPECT_FALSE(section().clearButton()->isHidden());
    EXPECT_TRUE(section().setButton()->isHidden());
    EXPECT_FALSE(section().timeField()->isHidden());
    EXPECT_FALSE(section().infoLine()->isHidden());
    EXPECT_EQ(section().timeField()->dateTime(), local(2026, 6, 1, 22, 0));
    EXPECT_EQ(section().remainingLabel()->text(), QStringLiteral("Over 13m 20s"));

    section().clearButton()->click();
    EXPECT_FALSE(showCue(cue.id).scheduledStartTime);
    EXPECT_FALSE(section().setButton()->isHidden());
    EXPECT_TRUE(section().timeField()->isHidden());
    EXPECT_TRUE(section().infoLine()->isHidden());
}

TEST_F(ScheduledStartSectionTest, TimeLeftFollowsTheClockAndAPassedTimeReadsVerstreken)
{
    Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    cue.scheduledStartTime = clock.wallNow().addMSecs(45'900);
    openForm(cue);
    form->show();
    EXPECT_EQ(section().remainingLabel()->text(), QStringLiteral("Over 45s"));
    EXPECT_FALSE(section().remainingBadge()->isHidden());
    EXPECT_TRUE(section().passedLabel()->isHidden());

    // Redrawn about once a second with nothing else changing.
    clock.advanceSeconds(40);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return section().remainingLabel()->text() == QStringLiteral("Over 5s"); }, 5000));
    // Due: the engine starts the cue and clears its time, and the block offers a new one.
    clock.advanceMs(5'900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section().setButton()->isHidden(); }, 5000));
    EXPECT_FALSE(showCue(cue.id).scheduledStartTime);
    EXPECT_TRUE(section().remainingBadge()->isHidden());
    EXPECT_TRUE(section().passedLabel()->isHidden());
}

TEST_F(ScheduledStartSectionTest, TimeAlreadyPastWhenTheShowOpensReadsVerstreken)
{
    Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    cue.scheduledStartTime = clock.wallNow().addSecs(-1);
    openForm(cue);
    form->show();
    EXPECT_FALSE(section().passedLabel()->isHidden());
    EXPECT_TRUE(section().remainingBadge()->isHidden());
    EXPECT_FALSE(section().clearButton()->isHidden());
    // Equal to now counts as passed.
    CueBinding(model.get(), cue.id).update([&](Cue &edited) { edited.scheduledStartTime = clock.wallNow(); });
    EXPECT_FALSE(section().passedLabel()->isHidden());
    EXPECT_TRUE(section().remainingBadge()->isHidden());
}

TEST_F(ScheduledStartSectionTest, TypedTimeIsStoredAtSecondZeroAndStartsOnlyWhenAhead)
{
    const Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    Cue other = makeCue(QStringLiteral("B"), CueType::talk);
    model->setCues({other});
    openForm(cue);
    form->show();
    section().setButton()->click();

    // A time in the past (21:30 while the clock reads 21:46:40) is kept but never starts the cue.
    typeTime(local(2026, 6, 1, 21, 30));
    EXPECT_EQ(showCue(cue.id).scheduledStartTime, local(2026, 6, 1, 21, 30).toUTC());
    EXPECT_FALSE(section().passedLabel()->isHidden());
    model->checkScheduledCues();
    clock.advanceSeconds(5);
    model->checkScheduledCues();
    EXPECT_FALSE(model->currentCueIndex());
    EXPECT_TRUE(showCue(cue.id).scheduledStartTime);

    // A time ahead starts the cue once it is due, and the block is back to "Starttijd instellen".
    typeTime(local(2026, 6, 1, 21, 48));
    EXPECT_EQ(showCue(cue.id).scheduledStartTime, local(2026, 6, 1, 21, 48).toUTC());
    EXPECT_EQ(section().remainingLabel()->text(), QStringLiteral("Over 1m 15s"));
    clock.advanceSeconds(80);
    model->checkScheduledCues();
    EXPECT_EQ(model->currentCueIndex(), 1);
    EXPECT_FALSE(showCue(cue.id).scheduledStartTime);
    EXPECT_FALSE(section().setButton()->isHidden());
}

TEST_F(ScheduledStartSectionTest, AFieldWhoseCueStartedDropsWhatItHeldAndTheCueStartsOnce)
{
    // The field has the focus when the cue comes due: with a time typed into it, or untouched.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "focus only");
        Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
        // The whole minute at most 80 s after the engine's clock (21:48 on the first round).
        QDateTime due = clock.wallNow().addSecs(80);
        due.setTime(QTime(due.time().hour(), due.time().minute()));
        cue.scheduledStartTime = due;
        const Cue next = makeCue(QStringLiteral("B"), CueType::talk);
        model->setCues({});
        openForm(cue);
        model->setCues({showCue(cue.id), next});
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QDateTimeEdit *field = section().timeField();
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        if (typed) {
            // An hour later, not committed yet.
            field->setCurrentSection(QDateTimeEdit::HourSection);
            QTest::keyClick(field, Qt::Key_Up);
            ASSERT_EQ(field->dateTime().toUTC(), due.addSecs(3600));
        }

        clock.advanceSeconds(90);
        model->checkScheduledCues();
        ASSERT_EQ(model->currentCueIndex(), 0);
        model->setHasUnsavedChanges(false);
        // The edit ends: the focus leaves the field (it has gone from view).
        if (field->hasFocus())
            QTest::keyClick(field, Qt::Key_Return);
        form->setFocus();
        QCoreApplication::processEvents();
        EXPECT_FALSE(showCue(cue.id).scheduledStartTime);
        EXPECT_FALSE(model->hasUnsavedChanges());
        EXPECT_FALSE(section().setButton()->isHidden());

        // The show runs on; an hour later nothing pulls it back to the cue.
        model->go();
        ASSERT_EQ(model->currentCueIndex(), 1);
        clock.advanceSeconds(3600);
        model->checkScheduledCues();
        EXPECT_EQ(model->currentCueIndex(), 1);
        model->stop();
    }
}

TEST_F(ScheduledStartSectionTest, TypingInTheFieldWritesNothingUntilItCommits)
{
    Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    cue.scheduledStartTime = local(2026, 6, 1, 22, 0).toUTC().addSecs(17);
    openForm(cue);
    form->show();
    model->setHasUnsavedChanges(false);
    QDateTimeEdit *field = section().timeField();
    field->setFocus();
    // Committing the time unchanged keeps the stored seconds.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(showCue(cue.id).scheduledStartTime, local(2026, 6, 1, 22, 0).toUTC().addSecs(17));
    EXPECT_FALSE(model->hasUnsavedChanges());

    field->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->dateTime(), local(2026, 6, 1, 23, 0));
    EXPECT_EQ(showCue(cue.id).scheduledStartTime, local(2026, 6, 1, 22, 0).toUTC().addSecs(17));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(showCue(cue.id).scheduledStartTime, local(2026, 6, 1, 23, 0).toUTC());
}

} // namespace
