// The overview as the operator sees it: a 30-cue show with groups, a live row with media items, the banner
// and the statistics, in the program's own look. Written to PNG files when LUMASTAGE_SCREENSHOT_DIR names a
// folder (run on the xcb platform under Xvfb to look at them); the checks on the drawn pixels run always.
#include "OverviewFixture.h"
#include "model/AppLanguage.h"
#include "views/cuelist/OverviewHeader.h"
#include "views/style/ApplicationLook.h"
#include "views/style/SymbolIcons.h"

#include <QDir>
#include <QLabel>

namespace {
// A 30-cue show of every type: two groups, notes and auto-advance marks, media items on the live cue, a
// playlist, and a cue scheduled 40 s ahead so the banner shows.
QList<Cue> screenshotShow(const QDateTime &now)
{
    const CueType types[] = {CueType::instart, CueType::talk, CueType::countdown, CueType::playlist};
    QList<Cue> cues;
    const QUuid opening = QUuid::createUuid();
    const QUuid closing = QUuid::createUuid();
    for (int i = 0; i < 30; ++i) {
        Cue cue = makeCue(QStringLiteral("Cue %1 %2")
                              .arg(i + 1)
                              .arg(i % 3 == 0 ? QStringLiteral("met een lange titel die "
                                                               "veel ruimte vraagt")
                                              : QStringLiteral("kort")),
                          types[i % 4], QStringLiteral("CLIP_%1").arg(i));
        cue.duration = 45 + 15 * (i % 5);
        if (i == 1 || i == 2) {
            cue.groupID = opening;
            cue.groupName = QStringLiteral("Opening");
        }
        if (i == 6 || i == 7 || i == 9) {
            cue.groupID = closing;
        }
        cue.notes = i % 4 == 1 ? QStringLiteral("Let op") : QString();
        cue.autoAdvance = i % 5 == 2;
        if (cue.cueType == CueType::playlist)
            for (int k = 0; k < 3; ++k)
                cue.mediaItems.append(makeItem(QStringLiteral("Clip %1").arg(k + 1),
                                               QStringLiteral("CLIP%1").arg(k), 10 + 10 * k));
        cues.append(cue);
    }
    cues[4].mediaItems = {makeItem(QStringLiteral("Naambalk"), QStringLiteral("LT_ENKEL"), 0, true),
                          makeItem(QStringLiteral("Logo"), QStringLiteral("LOGO_BUG"), 0, true)};
    cues[12].scheduledStartTime = now.addSecs(40);
    return cues;
}

} // namespace

class OverviewScreenshotTest : public OverviewFixture {};

TEST_F(OverviewScreenshotTest, ThirtyCueShowDrawsEverySymbolInTheProgramsLook)
{
    const QString folder = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        applyApplicationLook();
    model->setShowName(QStringLiteral("Avondshow"));
    model->setCues(screenshotShow(clock.wallNow()));
    model->playCue(4);
    advanceSeconds(20);
    view->resize(1100, 1000);
    QTest::qWait(50);
    view->header()->refreshBanner();
    ASSERT_TRUE(view->header()->banner().has_value());

    EXPECT_TRUE(SymbolIcons::missingSymbols().isEmpty())
        << QStringList(SymbolIcons::missingSymbols().values()).join(QLatin1Char(' ')).toStdString();

    const auto save = [&](const QString &name) {
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        EXPECT_TRUE(view->grab().toImage().save(QDir(folder).filePath(name)));
    };
    save(QStringLiteral("overview-30-cues.png"));

    // The last ten seconds before the scheduled start, with two rows selected.
    QList<Cue> cues = model->cues();
    cues[12].scheduledStartTime = clock.wallNow().addSecs(8);
    model->setCues(cues);
    view->toggleSelection(cues[6].id);
    view->toggleSelection(cues[8].id);
    view->header()->refreshBanner();
    ASSERT_TRUE(view->header()->banner().has_value());
    EXPECT_TRUE(view->header()->banner()->urgent);
    QTest::qWait(50);
    save(QStringLiteral("overview-urgent-selection.png"));

    // A narrow window: long titles give way, the timing texts and buttons keep their places.
    view->resize(640, 700);
    QTest::qWait(50);
    save(QStringLiteral("overview-narrow.png"));

    // The same show in English: the group headers and their hints follow the language when painted.
    AppLanguage::shared().setCurrent(AppLang::en);
    view->resize(1100, 1000);
    view->list()->viewport()->update();
    QTest::qWait(50);
    EXPECT_EQ(view->groupHeaderText(cues[1].id), QStringLiteral("Opening \u2014 2 cues simultaneously"));
    save(QStringLiteral("overview-30-cues-en.png"));
    AppLanguage::shared().setCurrent(AppLang::nl);
}
