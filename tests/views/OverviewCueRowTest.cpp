// The cue row's texts and figures: number, timing by state, progress and playlist segments; its symbols and
// its motions in the list.
#include "OverviewFixture.h"
#include "views/cuelist/OverviewRowDelegate.h"
#include "views/style/SymbolIcons.h"

#include <cmath>
#include <limits>

// Minutes are never carried into hours: 3725 s is 62 min 5 s, so "62:05". A negative value loses
// its sign and its fraction: -61.9 gives 61 s, "01:01". NaN and infinity both give "00:00".
TEST(OverviewCueRowTest, FormatTimeHasNoHourFieldAndTreatsNonFiniteAsZero)
{
    EXPECT_EQ(OverviewCueRow::formatTime(3725), QStringLiteral("62:05"));
    EXPECT_EQ(OverviewCueRow::formatTime(-61.9), QStringLiteral("01:01"));
    EXPECT_EQ(OverviewCueRow::formatTime(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("00:00"));
    EXPECT_EQ(OverviewCueRow::formatTime(std::numeric_limits<double>::infinity()), QStringLiteral("00:00"));
}

// A live row shows the time left, duration minus elapsed, and fills by elapsed over duration. For
// 60 s: at 55 it shows "00:05" in yellow; at 20 it shows "00:40" in white; at 61 it shows "+00:01"
// in orange, overtime, with the fill held at 1. With a duration of 0 it shows the elapsed "01:15"
// and no fill.
TEST(OverviewCueRowTest, TimingTextColourAndFillByElapsedTime)
{
    struct Case {
        double duration;
        double elapsed;
        QString text;
        NamedColor color;
        bool overtime;
        double fraction;
    };
    const QList<Case> cases = {
        {60, 55, "00:05", NamedColor::yellow, false, 55.0 / 60},
        {60, 60, "00:00", NamedColor::yellow, false, 1},
        {60, 61, "+00:01", NamedColor::orange, true, 1},
        {60, 20, "00:40", NamedColor::white, false, 20.0 / 60},
        {0, 75, "01:15", NamedColor::yellow, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        OverviewCueRow row;
        Cue cue;
        cue.duration = c.duration;
        row.setCue(cue);
        row.setState(CueState::live, true);
        row.setTiming(c.elapsed, 0);
        EXPECT_EQ(row.timingText(), c.text);
        EXPECT_EQ(row.timingColor(), namedColor(c.color));
        EXPECT_EQ(row.isOvertime(), c.overtime);
        EXPECT_DOUBLE_EQ(row.progressFraction(), c.fraction);
    }
}

// The number is the index plus one, with at least two digits: 0 gives "01" and 99 gives "100".
TEST(OverviewCueRowTest, NumberButtonAndFillByState)
{
    OverviewCueRow row;
    Cue cue;
    cue.duration = 30;
    row.setCue(cue);
    row.setIndex(99);
    EXPECT_EQ(row.numberText(), QStringLiteral("100"));
    row.setIndex(0);
    EXPECT_EQ(row.numberText(), QStringLiteral("01"));
    // Done shows a full fill; standby shows none and its timing shows the whole duration.
    row.setState(CueState::done, false);
    EXPECT_EQ(row.startStopToolTip(), QStringLiteral("Opnieuw afspelen"));
    EXPECT_EQ(row.progressFraction(), 1.0) << "a done cue shows a full fill";
    row.setState(CueState::standby, false);
    EXPECT_EQ(row.startStopToolTip(), QStringLiteral("Start deze cue"));
    EXPECT_EQ(row.progressFraction(), 0.0);
    EXPECT_EQ(row.timingText(), QStringLiteral("00:30"));
    row.setState(CueState::live, true);
    EXPECT_EQ(row.startStopToolTip(), QStringLiteral("Stop deze cue"));
}

// A single clip gives no segments. With durations the widths stand 1:2:3 like 10, 20 and 30.
// Without durations the widths are equal, and no segment is narrower than 2 even when the width is
// 4.
TEST(OverviewCueRowTest, PlaylistSegments)
{
    struct Case {
        const char *name;
        QList<double> clips;
        double duration;
        double width;
        QList<double> expected;
    };
    const QList<Case> cases = {
        {"one clip: single track", {10}, 10, 302, {}},
        {"by duration", {10, 20, 30}, 60, 302, {50, 100, 150}},
        {"no durations: equal", {0, 0, 0}, 0, 302, {100, 100, 100}},
        {"at least 2 wide", {0, 0, 0}, 0, 4, {2, 2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OverviewCueRow row;
        Cue cue;
        cue.cueType = CueType::playlist;
        for (double d : c.clips)
            cue.mediaItems.append(makeItem(QStringLiteral("clip"), QStringLiteral("CLIP"), d));
        cue.duration = c.duration;
        row.setCue(cue);
        EXPECT_EQ(row.segmentWidths(c.width), c.expected);
    }
}

class OverviewCueRowShowTest : public OverviewFixture {};

TEST_F(OverviewCueRowShowTest, PlannedStartAndClipText)
{
    // Two 300 s cues come before the third, so a planned start of 20:00 gives 20:10; with no
    // planned start the text is empty.
    QList<Cue> cues = talkCues(3);
    cues[0].duration = 300;
    cues[1].duration = 300;
    model->setCues(cues);
    EXPECT_TRUE(view->cueRow(cues[2].id)->plannedText().isEmpty());
    model->setPlannedShowStartTime(QDateTime(QDate(2026, 6, 1), QTime(20, 0)));
    EXPECT_EQ(view->cueRow(cues[2].id)->plannedText(), QStringLiteral("20:10"));
}

namespace {
// Pixels of the image whose alpha passes the threshold.
int inkedPixels(const QImage &image, int minimumAlpha, const QRect &area = {})
{
    // A null area means the whole image; the bounds are inclusive, and each pixel whose alpha
    // reaches the threshold counts once.
    const QRect box = area.isNull() ? image.rect() : area;
    int inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            inked += image.pixelColor(x, y).alpha() >= minimumAlpha;
    return inked;
}
} // namespace

// The type icon and the start/stop/restart button draw their symbols on every kind of row: a symbol the icon
// table lacks would leave an empty label or a bare circle.
TEST(OverviewCueRowTest, EveryKindOfRowDrawsItsSymbols)
{
    // The circle opacity the button's ring is expected to have, and the opacity of the whole row,
    // for each state.
    struct State {
        const char *name;
        CueState state;
        bool active;
        double circleOpacity;
        double rowOpacity; // a done row is drawn faded as a whole
    };
    const QList<State> states = {{"live", CueState::live, true, 0.8, 1.0},
                                 {"standby", CueState::standby, false, 0.08, 1.0},
                                 {"done", CueState::done, false, 0.04, 0.3}};
    // Every cue type is checked in every state, notes, auto-advance and two media items included,
    // so each symbol the row can use is drawn.
    for (CueType type : {CueType::instart, CueType::talk, CueType::countdown, CueType::playlist}) {
        for (const State &s : states) {
            SCOPED_TRACE(testing::Message() << int(type) << " " << s.name);
            OverviewCueRow row;
            Cue cue = makeCue(QStringLiteral("Cue"), type);
            cue.duration = 30;
            cue.notes = QStringLiteral("note");
            cue.autoAdvance = true;
            cue.mediaItems = {makeItem(QStringLiteral("A"), QStringLiteral("A"), 10),
                              makeItem(QStringLiteral("B"), QStringLiteral("B"), 20)};
            row.setCue(cue);
            row.setState(s.state, s.active);
            // The alpha threshold scales with the row's opacity, so a faded done row still needs
            // more than ten inked pixels.
            EXPECT_GT(inkedPixels(OverviewRowDelegate::typeSymbolImage(row), int(128 * s.rowOpacity)), 10);
            const QImage button = OverviewRowDelegate::startStopIcon(row).pixmap(QSize(64, 64)).toImage();
            ASSERT_FALSE(button.isNull());
            // In the middle of the circle the symbol stands clearly above the circle's own fill.
            const int circleAlpha = int(s.circleOpacity * s.rowOpacity * 255);
            const QRect middle(button.width() / 4, button.height() / 4, button.width() / 2,
                               button.height() / 2);
            EXPECT_GT(inkedPixels(button, circleAlpha + int(30 * s.rowOpacity), middle), 20);
        }
    }
    // Each symbol asked for during the loop must be in the icon table; on failure the missing
    // names are printed.
    EXPECT_TRUE(SymbolIcons::missingSymbols().isEmpty())
        << QStringList(SymbolIcons::missingSymbols().values()).join(QLatin1Char(' ')).toStdString();
}

// The press effect comes with the click and ends 0.15 s later, the item lines open and close in motion, the
// fill glides to its width: none leaves the line scaled, faded, cut or short once done.
TEST_F(OverviewCueRowShowTest, PressExpandAndFillMotionsSettle)
{
    // The motions at their real lengths: the view is made again under that scale.
    TimerScaleGuard realTime(1.0);
    // The view is built while the guard is alive, so its motions take their real lengths.
    view = std::make_unique<ShowOverviewView>(model.get());
    view->resize(900, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QList<Cue> cues = talkCues(2);
    cues[1].mediaItems = {makeItem(QStringLiteral("Naambalk"), QStringLiteral("LT_ENKEL"), 0, true)};
    model->setCues(cues);
    const QUuid id = cues[1].id;
    OverviewListView *list = view->list();
    // The second cue starts in the done state, and its line is drawn at opacity 0.3.
    ASSERT_EQ(view->cueRow(id)->state(), CueState::done);
    EXPECT_DOUBLE_EQ(list->lineOpacity(id), 0.3);

    // The expand button opens the item lines in motion and closes them again; the row ends at its own height.
    const int collapsed = view->rowRect(id).height();
    QTest::mouseClick(listViewport(), Qt::LeftButton, {}, list->rowGeometry(id).expand.center());
    EXPECT_TRUE(view->cueRow(id)->mediaItemsVisible());
    EXPECT_TRUE(list->isAnimatingItems());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isAnimatingItems(); }, 5000));
    const int open = view->rowRect(id).height();
    // When the motion ends, the open row has grown by one item line plus 6.
    EXPECT_EQ(open, collapsed + OverviewRowDelegate::itemLineHeight() + 6);
    QTest::mouseClick(listViewport(), Qt::LeftButton, {}, list->rowGeometry(id).expand.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isAnimatingItems(); }, 5000));
    EXPECT_EQ(view->rowRect(id).height(), collapsed);

    int edits = 0;
    view->onEditCue = [&](const Cue &) { ++edits; };
    // The click opens the editor at once; the press effect then scales the line below 1 and fades
    // it below 0.3 before both return to 1.0 and 0.3.
    clickLine(id);
    EXPECT_EQ(edits, 1) << "the editor opens with the click";
    EXPECT_TRUE(list->isPressed(id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->lineScale(id) < 1.0; }, 5000));
    EXPECT_LT(list->lineOpacity(id), 0.3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isPressed(id); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->lineScale(id) == 1.0; }, 5000));
    EXPECT_DOUBLE_EQ(list->lineOpacity(id), 0.3);

    model->playCue(1);
    // Playing the cue puts its line back at full opacity.
    EXPECT_DOUBLE_EQ(list->lineOpacity(id), 1.0);
    advanceSeconds(30);
    // The row's fraction is 0.5 at once; the drawn fill reaches it only after its glide.
    EXPECT_DOUBLE_EQ(view->cueRow(id)->progressFraction(), 0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->shownProgressFraction(id) == 0.5; }, 5000));
    view->hide();
    advanceSeconds(15);
    // Hidden, the row takes the new fraction 0.75 without any motion.
    EXPECT_DOUBLE_EQ(list->shownProgressFraction(id), 0.75) << "a row off screen takes its width at once";
}
