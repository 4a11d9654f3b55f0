// The overview's header fields, next-scheduled banner and statistics, over the real engine.
#include "views/cuelist/OverviewHeader.h"
#include "OverviewFixture.h"
#include "views/cuelist/StatBadge.h"

#include "views/style/DarkPalette.h"
#include "views/style/ShownLine.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <cmath>

// Adds to the shared overview fixture a way to read the header's statistics badges as plain text.
class OverviewHeaderTest : public OverviewFixture {
protected:
    // Reads every badge in the header's own order as "label=value", e.g. "CUES=12", so one list
    // comparison checks the labels, the values and their order at once.
    QStringList badgeValues() const
    {
        QStringList values;
        for (StatBadge *badge : view->header()->badges())
            values.append(badge->label() + QLatin1Char('=') + badge->value());
        return values;
    }
};

// Checks the header's static helpers on their own, with no window or engine involved: the next
// full hour, the countdown text and the banner state for a given moment.
TEST(OverviewHeaderStaticTest, NextFullHourAndBannerTable)
{
    const QDateTime day(QDate(2026, 6, 1), QTime(14, 37, 12), Qt::UTC);
    // 14:37:12 rounds up to 15:00 on the same day, and the minutes and seconds are both dropped.
    EXPECT_EQ(OverviewHeader::nextFullHour(day), QDateTime(QDate(2026, 6, 1), QTime(15, 0), Qt::UTC));
    // A time in the last hour of the day rolls over to midnight of the next day.
    EXPECT_EQ(OverviewHeader::nextFullHour(QDateTime(QDate(2026, 6, 1), QTime(23, 20), Qt::UTC)),
              QDateTime(QDate(2026, 6, 2), QTime(0, 0), Qt::UTC));

    // Negative and NaN seconds both read 00:00. Fractions are cut rather than rounded, so 9.99
    // gives 00:09. Minutes are never folded into hours, so 3725 s reads 62:05. Both formatters
    // must agree on every row.
    for (const auto &[seconds, text] : QList<std::pair<double, QString>>{
             {-5, "00:00"}, {9.99, "00:09"}, {3725, "62:05"}, {std::nan(""), "00:00"}}) {
        EXPECT_EQ(ShowOverviewView::formatTimeUntil(seconds), text) << seconds;
        EXPECT_EQ(OverviewHeader::countdownText(seconds), text) << seconds;
    }

    // t is the number of seconds from day to the scheduled start, and progress is the fill
    // fraction expected for that t.
    struct Case {
        double t;
        bool shown;
        bool urgent;
        QString countdown;
        double progress;
    };
    // The banner shows only when the start lies more than 0 s ahead. It is urgent at 10 s but not
    // at 10.5 s. Progress is 1 - t/60, so 60 s gives 0 and 42.7 s gives about 0.288, and 42.7 s is
    // counted down as 00:42.
    const QList<Case> cases = {
        {10, true, true, "00:10", 1 - 10.0 / 60},
        {10.5, true, false, "00:10", 1 - 10.5 / 60},
        {0, false, false, {}, 0},
        {-3, false, false, {}, 0},
        {60, true, false, "01:00", 0},
        {42.7, true, false, "00:42", 1 - 42.7 / 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.t);
        CueListViewModel::NextScheduledInfo info;
        info.title = QStringLiteral("\"Opening\" start over");
        // Working in milliseconds keeps a fractional case exact: 10.5 s becomes 10500 ms.
        info.scheduledTime = day.addMSecs(qint64(c.t * 1000));
        const std::optional<BannerState> state = OverviewHeader::bannerState(info, day);
        // A wrong shown or hidden result stops this case, because the fields checked below exist
        // only when there is a state.
        ASSERT_EQ(state.has_value(), c.shown);
        if (!state)
            continue;
        EXPECT_EQ(state->urgent, c.urgent);
        EXPECT_EQ(state->countdown, c.countdown);
        EXPECT_NEAR(state->progress, c.progress, 1e-9);
        EXPECT_EQ(state->title, info.title);
        // Only the prefix of the scheduled text is checked, so the time format after it is left
        // free.
        EXPECT_TRUE(state->scheduledText.startsWith(QStringLiteral("Gepland om ")));
    }
    // When there is no next scheduled cue, there is no banner at all.
    EXPECT_FALSE(OverviewHeader::bannerState(std::nullopt, day));

    // Red blinks every half second; orange never dims.
    CueListViewModel::NextScheduledInfo info;
    info.scheduledTime = day.addSecs(5);
    // Integer division drops the milliseconds and lands on a whole second, 14:37:12.000, so the
    // blink phase is checked from the start of a second.
    const QDateTime onPhase = QDateTime::fromMSecsSinceEpoch(day.toMSecsSinceEpoch() / 1000 * 1000, Qt::UTC);
    info.scheduledTime = onPhase.addSecs(5);
    // At 5 s ahead the banner is urgent: the blink is on at the whole second and off half a second
    // later.
    EXPECT_TRUE(OverviewHeader::bannerState(info, onPhase)->blinkOn);
    EXPECT_FALSE(OverviewHeader::bannerState(info, onPhase.addMSecs(500))->blinkOn);
    // At 30 s ahead the banner is not urgent, so blinkOn stays true even at the half second.
    info.scheduledTime = onPhase.addSecs(30);
    EXPECT_TRUE(OverviewHeader::bannerState(info, onPhase.addMSecs(500))->blinkOn);
}

// When the model holds no planned start, the field shows a default. Only an edit by the operator
// writes to the model and marks it unsaved.
TEST_F(OverviewHeaderTest, ShowingTheDefaultPlannedStartStoresNothing)
{
    model->setCues(talkCues(2));
    // The unsaved flag is cleared here so the checks below see only what refresh and the edits
    // change.
    model->setHasUnsavedChanges(false);
    OverviewHeader *header = view->header();
    header->refresh();
    // The expected 22:00 is the hour after the clock's local 21:xx.
    EXPECT_EQ(header->plannedStartField()->time(), QTime(22, 0))
        << "the test clock stands between 19:00 and 20:00 UTC, 21:00 and 22:00 in Amsterdam";
    EXPECT_FALSE(model->plannedShowStartTime());
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_TRUE(header->clearPlannedStartButton()->isHidden());

    // Typing 22:15 local time on this summer day stores 20:15 UTC, two hours earlier.
    header->plannedStartField()->setTime(QTime(22, 15));
    ASSERT_TRUE(model->plannedShowStartTime());
    EXPECT_EQ(*model->plannedShowStartTime(), QDateTime(QDate(2026, 6, 1), QTime(20, 15), Qt::UTC));
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_FALSE(header->clearPlannedStartButton()->isHidden());

    // The flag is reset so the click on the clear button has to set it again on its own.
    model->setHasUnsavedChanges(false);
    header->clearPlannedStartButton()->click();
    EXPECT_FALSE(model->plannedShowStartTime());
    EXPECT_TRUE(model->hasUnsavedChanges());
    // Once cleared, the field falls back to the default hour instead of keeping 22:15.
    EXPECT_EQ(header->plannedStartField()->time(), QTime(22, 0));

    // Key clicks go through the field's edit path, so the X is appended to the model's default
    // name "Untitled Show".
    QTest::keyClicks(header->nameField(), QStringLiteral("X"));
    EXPECT_EQ(model->showName(), QStringLiteral("Untitled ShowX"));
    header->versionField()->setValue(4);
    EXPECT_EQ(model->callsheetVersion(), 4);
}

TEST_F(OverviewHeaderTest, AMegabyteShowNameReachesTheNameFieldAsALinesWorth)
{
    // A show name from a file has no length bound; the field is given what one line can show, and showing
    // it stores nothing.
    const QString huge = QStringLiteral("Avondshow ") + QString(1'000'000, QLatin1Char('w'));
    model->setShowName(huge);
    model->setHasUnsavedChanges(false);
    model->setCues(talkCues(2));
    const QLineEdit *name = view->header()->nameField();
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("Avondshow www")));
    // The field's text is bounded by shownLineMaxChars while the model keeps the whole name, so
    // showing the name did not write a cut copy back.
    EXPECT_LE(name->text().size(), shownLineMaxChars);
    EXPECT_EQ(model->showName(), huge);
}

// The operator reads and types the planned start in local time on the stored start's own day, whatever
// the season; the start is kept in UTC, at second 0 of the minute typed.
TEST_F(OverviewHeaderTest, PlannedStartIsShownAndTypedInLocalTime)
{
    // stored is the UTC value placed in the model, shown is the local HH:mm expected in the field,
    // typed is the new local time entered, and storedAfter is the UTC value that must result.
    struct Case {
        const char *label;
        QDateTime stored;
        QTime shown;
        QTime typed;
        QDateTime storedAfter;
    };
    // Traced: in summer, 18:00:30 UTC shows 20:00 (UTC+2, seconds dropped) and typing 21:10 stores
    // 19:10 UTC. In winter the offset is one hour. On the changeover night, 00:30 UTC shows 01:30
    // and typing 03:30 stores 01:30 UTC. 23:00 UTC is 01:00 on the next local day, so typing 00:05
    // stores 22:05 UTC on the earlier UTC day.
    const QList<Case> cases = {
        {"summer time", QDateTime(QDate(2026, 6, 1), QTime(18, 0, 30), Qt::UTC), QTime(20, 0), QTime(21, 10),
         QDateTime(QDate(2026, 6, 1), QTime(19, 10), Qt::UTC)},
        {"winter time", QDateTime(QDate(2026, 1, 15), QTime(19, 0), Qt::UTC), QTime(20, 0), QTime(20, 45),
         QDateTime(QDate(2026, 1, 15), QTime(19, 45), Qt::UTC)},
        {"the night summer time begins", QDateTime(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC), QTime(1, 30),
         QTime(3, 30), QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC)},
        {"a local day that is not the UTC day", QDateTime(QDate(2026, 6, 1), QTime(23, 0), Qt::UTC),
         QTime(1, 0), QTime(0, 5), QDateTime(QDate(2026, 6, 1), QTime(22, 5), Qt::UTC)},
    };
    OverviewHeader *header = view->header();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        model->setPlannedShowStartTime(c.stored);
        // Comparing as HH:mm strings means any seconds held by the field do not count.
        EXPECT_EQ(header->plannedStartField()->time().toString(QStringLiteral("HH:mm")),
                  c.shown.toString(QStringLiteral("HH:mm")));
        header->plannedStartField()->setTime(c.typed);
        ASSERT_TRUE(model->plannedShowStartTime());
        EXPECT_EQ(*model->plannedShowStartTime(), c.storedAfter);
        // QDateTime equality compares instants, so the spec is checked separately to require that
        // the stored value is itself in UTC.
        EXPECT_EQ(model->plannedShowStartTime()->timeSpec(), Qt::UTC);
    }
}

TEST_F(OverviewHeaderTest, StatisticsAndPosition)
{
    // With no cues every badge reads zero and no position is shown.
    EXPECT_EQ(badgeValues(), (QStringList{"TOTAAL=00:00", "CUES=0", "INSTART=0", "SPREEKTIJD=0"}));
    EXPECT_TRUE(view->header()->positionText().isEmpty());
    QList<Cue> cues = talkCues(12);
    for (Cue &cue : cues)
        cue.duration = 300;
    // Of the twelve 300 s cues, one is instart, two are countdown and one has zero length. The
    // total is therefore 11 × 300 s = 55:00, and SPREEKTIJD counts 9 talk cues, the zero-length
    // one included.
    cues[0].cueType = CueType::instart;
    cues[1].cueType = CueType::countdown;
    cues[2].cueType = CueType::countdown;
    cues[3].duration = 0;
    model->setCues(cues);
    EXPECT_EQ(badgeValues(), (QStringList{"TOTAAL=55:00", "CUES=12", "INSTART=1", "SPREEKTIJD=9"}));
    // playCue takes a zero-based index and the position is shown one-based, so index 2 reads "3 /
    // 12".
    model->playCue(2);
    EXPECT_EQ(view->header()->positionText(), QStringLiteral("3 / 12"));
    cues = talkCues(2);
    // 3599.9 s reads 59:59 because fractions are cut. Adding 0.1 s reaches 3600 s, which switches
    // to the h:mm:ss form 1:00:00.
    cues[0].duration = 3599.9;
    cues[1].duration = 0;
    model->setCues(cues);
    EXPECT_EQ(view->header()->badges()[0]->value(), QStringLiteral("59:59"));
    cues[1].duration = 0.1;
    model->setCues(cues);
    EXPECT_EQ(view->header()->badges()[0]->value(), QStringLiteral("1:00:00"));
}

TEST_F(OverviewHeaderTest, EmptyStateButtonAddsACue)
{
    // A view with no cues shows its empty state. Its newCue button adds exactly one cue and leaves
    // that state.
    ASSERT_TRUE(view->isShowingEmptyState());
    view->findChild<QPushButton *>(QStringLiteral("newCue"))->click();
    EXPECT_EQ(model->cues().size(), 1);
    EXPECT_FALSE(view->isShowingEmptyState());
}

// The header's fields draw the colours of the band and their own white text, under the program's dark palette
// and under a light one alike: the overview must not look right only because the application set a palette.
TEST_F(OverviewHeaderTest, FieldsKeepTheirColoursWhateverTheApplicationPalette)
{
    // The application palette is shared by later tests, so it is kept here and restored at the
    // end.
    const QPalette original = QApplication::palette();
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::Button, QColor(240, 240, 240));
    light.setColor(QPalette::ButtonText, Qt::black);
    model->setShowName(QStringLiteral("Avondshow"));
    model->setCallsheetVersion(7);
    // The same checks run under the light palette built above and under the program's dark one.
    for (const QPalette &palette : {light, darkPalette()}) {
        SCOPED_TRACE(palette.color(QPalette::Base).name().toStdString());
        QApplication::setPalette(palette);
        // The palette change events are delivered before the grab, so the fields are repainted
        // under the new palette.
        QCoreApplication::processEvents();
        OverviewHeader *header = view->header();
        for (QWidget *field :
             QList<QWidget *>{header->nameField(), header->plannedStartField(), header->versionField()}) {
            SCOPED_TRACE(field->metaObject()->className());
            // The field's area is grabbed from the header, so the band drawn behind the field is
            // in the image too.
            const QImage image =
                header->grab(QRect(field->mapTo(header, QPoint(0, 0)), field->size())).toImage();
            // Across the grab, the darkest lightness must be below 50 (the dark band) and the
            // brightest above 200 (the white text).
            int darkest = 255;
            int brightest = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const int lightness = image.pixelColor(x, y).lightness();
                    darkest = std::min(darkest, lightness);
                    brightest = std::max(brightest, lightness);
                }
            }
            // The field's edges show the dark band (at most a faint tint), and its text is white.
            EXPECT_LT(image.pixelColor(image.width() - 2, 1).lightness(), 50);
            EXPECT_LT(darkest, 50);
            EXPECT_GT(brightest, 200);
        }
    }
    QApplication::setPalette(original);
}
