// The playlist blocks as the program draws them (its style, palette and fonts), with clips of both kinds:
// every fixed text fits its label. With LUMASTAGE_SCREENSHOT_DIR set the picture is written there as a PNG
// file for a person to look at.
#include "PlaylistFixture.h"
#include "support/ScreenshotSupport.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/ApplicationLook.h"

#include <QDir>
#include <QLabel>

class PlaylistScreenshotTest : public PlaylistFixture {};

TEST_F(PlaylistScreenshotTest, ClipsOnAServerAndOnALocalOutput)
{
    applyApplicationLook();
    MediaItem local =
        serverClip(QStringLiteral("Sponsor loop met een lange naam"), QString(), localOutput.id, 21);
    local.localMediaPath = QStringLiteral("/media/sponsor.mov");
    openPlaylist(server.id, {serverClip(QStringLiteral("Intro"), QStringLiteral("INTRO"), std::nullopt, 13),
                             serverClip(QStringLiteral("Clip 2"), QStringLiteral("AMB"), server.id), local,
                             serverClip(QStringLiteral("Outro"), QStringLiteral("OUTRO"), server.id, 125.7)});
    form->cue().update([](Cue &cue) {
        cue.preloadNext = true;
        cue.mediaName = QStringLiteral("INTRO");
    });
    // One clip is loading, as while its "Duur ophalen" runs.
    form->updateState([&](CueDetailView::State &state) { state.playlistItemLoading = clips().at(1).id; });
    form->resize(680, 1400);
    form->show();
    QWidget *content = form->widget();
    QApplication::processEvents();

    for (QLabel *label : content->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
            continue;
        const QFontMetrics metrics(label->font());
        EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
    EXPECT_EQ(section().totalText()->text(), QStringLiteral("Totale duur: 02:39"));
    EXPECT_FALSE(card(clips().at(1).id).clipRow()->spinner()->isHidden());

    saveScreenshot(content, QStringLiteral("playlist"));
}
