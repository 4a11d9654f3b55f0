// The scheduled start panel over the real engine: arming fires GO at the moment, cancel and a passed moment
// start nothing.
#include "app/ScheduledStartPanel.h"
#include "RowsFixture.h"
#include "app/TimeFormatters.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

class ScheduledStartPanelTest : public RowsFixture {
protected:
    void SetUp() override
    {
        RowsFixture::SetUp();
        model->setCues({rowsCue(QStringLiteral("Opening"), QStringLiteral("OPEN"), 90)});
        panel = new ScheduledStartPanel(model.get());
        windowLayout->addWidget(panel);
        showWindow();
    }

    // Proof that a check of the show start, had one been armed, has come and gone: a second cue with a
    // start of its own plays at the engine's next cue check, and its PLAY must be the first line the server
    // sees. The cue check's timer is restarted only after the clock has moved past both moments, so an armed
    // show start check (same interval, started earlier) would run before it and play the first cue first.
    void expectOnlyTheMarkerPlays()
    {
        model->startCueScheduleTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->currentCueIndex() == 1; }, 5000));
        EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "MARKER")"});
    }
    // The marker is armed while its moment is still ahead and comes due once the clock has moved on.
    void addMarker(const QDateTime &due)
    {
        Cue marker = rowsCue(QStringLiteral("Marker"), QStringLiteral("MARKER"), 30);
        marker.scheduledStartTime = due;
        model->setCues({model->cues().first(), marker});
        model->startCueScheduleTimer();
    }

    ScheduledStartPanel *panel = nullptr;
};

TEST_F(ScheduledStartPanelTest, ArmedStartPlaysTheFirstCueAndTheButtonReturns)
{
    EXPECT_EQ(panel->mainButton()->text(), QStringLiteral("Inplannen"));
    EXPECT_FALSE(panel->cancelButton()->isVisible());
    EXPECT_FALSE(panel->countdownRow()->isVisible());
    // The field starts five minutes ahead and refuses earlier moments than the panel's drawing.
    EXPECT_GE(panel->scheduleDate(), clock.wallNow().addSecs(240));
    EXPECT_GE(panel->dateField()->minimumDateTime(), clock.wallNow().addSecs(-60));

    panel->setScheduleDate(clock.wallNow().addSecs(120));
    panel->mainButton()->click();
    ASSERT_TRUE(model->isScheduleActive());
    EXPECT_EQ(panel->mainButton()->text(), QStringLiteral("Bijwerken"));
    EXPECT_TRUE(panel->cancelButton()->isVisible());
    EXPECT_TRUE(panel->countdownRow()->isVisible());
    EXPECT_EQ(panel->countdownLabel()->text(),
              QStringLiteral("Start over ") + formatCountdown(*model->timeUntilScheduledStart()));

    clock.advanceSeconds(30);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return panel->countdownLabel()->text() ==
                   QStringLiteral("Start over ") + formatCountdown(*model->timeUntilScheduledStart());
        },
        2000));
    EXPECT_TRUE(sentLines().isEmpty());

    clock.advanceSeconds(120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isScheduleActive(); }, 2000));
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "OPEN")"});
    EXPECT_EQ(panel->mainButton()->text(), QStringLiteral("Inplannen"));
    EXPECT_FALSE(panel->countdownRow()->isVisible());
    EXPECT_FALSE(panel->cancelButton()->isVisible());
}

TEST_F(ScheduledStartPanelTest, CancelledStartSendsNothingAndKeepsTheDate)
{
    const QDateTime moment = clock.wallNow().addSecs(120);
    addMarker(moment.addSecs(60));
    panel->setScheduleDate(moment);
    panel->mainButton()->click();
    ASSERT_TRUE(model->isScheduleActive());
    const QDateTime armed = *model->scheduledStartTime();

    panel->cancelButton()->click();
    EXPECT_FALSE(model->isScheduleActive());
    EXPECT_EQ(model->scheduledStartTime(), armed);
    EXPECT_EQ(panel->scheduleDate(), armed);
    EXPECT_EQ(panel->mainButton()->text(), QStringLiteral("Inplannen"));

    clock.advanceSeconds(300);
    expectOnlyTheMarkerPlays();
}

TEST_F(ScheduledStartPanelTest, PassedMomentArmsNothingAndSaysSo)
{
    addMarker(clock.wallNow().addSecs(10));
    // The field's moment passes while the panel stays open.
    clock.advanceSeconds(600);
    panel->mainButton()->click();
    EXPECT_FALSE(model->isScheduleActive());
    EXPECT_TRUE(panel->notice()->isVisible());
    EXPECT_EQ(panel->notice()->text(), QStringLiteral("Dit tijdstip is al voorbij; er is niets ingepland."));
    EXPECT_EQ(panel->mainButton()->text(), QStringLiteral("Inplannen"));
    expectOnlyTheMarkerPlays();
    model->stop();

    // A moment ahead arms again and clears the notice.
    panel->setScheduleDate(clock.wallNow().addSecs(120));
    panel->mainButton()->click();
    EXPECT_TRUE(model->isScheduleActive());
    EXPECT_FALSE(panel->notice()->isVisible());
}

TEST_F(ScheduledStartPanelTest, StartArmedElsewhereShowsInThePanel)
{
    const QDateTime moment = clock.wallNow().addSecs(3700);
    model->scheduleShowStart(moment);
    EXPECT_EQ(panel->scheduleDate().toSecsSinceEpoch() / 60, moment.toSecsSinceEpoch() / 60);
    EXPECT_EQ(panel->mainButton()->text(), QStringLiteral("Bijwerken"));
    EXPECT_EQ(panel->countdownLabel()->text(), QStringLiteral("Start over 1:01:40"));

    // A panel first opened after the start was armed elsewhere starts its field at that moment.
    ScheduledStartPanel later(model.get());
    EXPECT_EQ(later.scheduleDate().toSecsSinceEpoch() / 60, moment.toSecsSinceEpoch() / 60);
    EXPECT_EQ(later.mainButton()->text(), QStringLiteral("Bijwerken"));
}

// The field shows and takes local time to the minute; what is armed is second 0 of the minute shown, in UTC,
// also for the default five minutes ahead of a clock that stands between two minutes.
TEST_F(ScheduledStartPanelTest, TheFieldIsLocalTimeAndAStartIsSecondZeroOfItsMinute)
{
    // The wall clock stands between two minutes: 19:30:04 UTC, 21:30:04 in Amsterdam.
    clock.shiftWallClockMs(clock.wallNow().msecsTo(QDateTime(QDate(2026, 6, 1), QTime(19, 30, 4), Qt::UTC)));
    ScheduledStartPanel fresh(model.get());
    EXPECT_EQ(fresh.dateField()->dateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")),
              QStringLiteral("01-06-2026 21:35:00"));
    EXPECT_EQ(fresh.scheduleDate(), QDateTime(QDate(2026, 6, 1), QTime(19, 35), Qt::UTC));
    fresh.mainButton()->click();
    ASSERT_TRUE(model->isScheduleActive());
    EXPECT_EQ(model->scheduledStartTime(), QDateTime(QDate(2026, 6, 1), QTime(19, 35), Qt::UTC));

    struct Case {
        QDateTime typedLocal;
        QDateTime armedUtc;
    };
    for (const Case &c : {
             Case{QDateTime(QDate(2026, 6, 1), QTime(22, 10, 45)),
                  QDateTime(QDate(2026, 6, 1), QTime(20, 10), Qt::UTC)},
             Case{QDateTime(QDate(2026, 12, 24), QTime(20, 0, 59)),
                  QDateTime(QDate(2026, 12, 24), QTime(19, 0), Qt::UTC)},
             Case{QDateTime(QDate(2027, 3, 28), QTime(3, 15, 1)),
                  QDateTime(QDate(2027, 3, 28), QTime(1, 15), Qt::UTC)},
         }) {
        SCOPED_TRACE(c.typedLocal.toString(Qt::ISODate).toStdString());
        fresh.dateField()->setDateTime(c.typedLocal);
        EXPECT_EQ(fresh.scheduleDate(), c.armedUtc);
        fresh.mainButton()->click();
        EXPECT_EQ(model->scheduledStartTime(), c.armedUtc);
    }
}
