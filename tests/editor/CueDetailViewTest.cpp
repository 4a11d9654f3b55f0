// The form's binding, the sections it shows per cue type, and the operations its sections share.
#include "EditorFixture.h"
#include "views/editor/CountdownSection.h"
#include "views/editor/CueTypeSection.h"
#include "views/editor/DeviceCommandsSection.h"
#include "views/editor/DurationSection.h"
#include "views/editor/EditorControls.h"
#include "views/editor/InstartVideoSection.h"
#include "views/editor/MediaItemsSection.h"
#include "views/editor/NotesSection.h"
#include "views/editor/PlaylistDefaultDeviceSection.h"
#include "views/editor/PlaylistSection.h"
#include "views/editor/PreloadSection.h"
#include "views/editor/PrompterScriptSection.h"
#include "views/editor/ScheduledStartSection.h"
#include "views/editor/TitleSection.h"

#include <QTest>
#include <limits>

namespace {

class CueDetailViewTest : public EditorFixture {};

// The sections shown, in form order, by their class names.
QStringList shownSections(const CueDetailView &form)
{
    QStringList names;
    for (EditorSection *section : form.sections()) {
        if (!section->isHidden())
            names.append(QString::fromLatin1(section->metaObject()->className()));
    }
    return names;
}

TEST_F(CueDetailViewTest, SectionsFollowTheCueTypeInTheirFixedOrder)
{
    const QStringList common{QStringLiteral("TitleSection"), QStringLiteral("CueTypeSection"),
                             QStringLiteral("DurationSection"), QStringLiteral("ScheduledStartSection")};
    const QStringList tail{QStringLiteral("PreloadSection"), QStringLiteral("DeviceCommandsSection"),
                           QStringLiteral("PrompterScriptSection"), QStringLiteral("NotesSection")};
    const struct {
        CueType type;
        QStringList own;
    } table[] = {
        {CueType::instart, {QStringLiteral("InstartVideoSection")}},
        {CueType::talk, {QStringLiteral("MediaItemsSection")}},
        {CueType::countdown, {QStringLiteral("CountdownSection")}},
        {CueType::playlist,
         {QStringLiteral("PlaylistDefaultDeviceSection"), QStringLiteral("PlaylistSection")}},
    };
    CueDetailView &view = openForm(makeCue(QStringLiteral("A"), CueType::talk));
    for (const auto &row : table) {
        CueBinding(model.get(), view.cue().cueID()).update([&](Cue &cue) { cue.cueType = row.type; });
        EXPECT_EQ(shownSections(view), common + row.own + tail) << int(row.type);
    }
}

TEST_F(CueDetailViewTest, BindingReadsThePlaceholderAndDropsWritesOnceTheCueHasGone)
{
    const Cue cue = makeCue(QStringLiteral("Intro"), CueType::instart);
    CueDetailView &view = openForm(cue);
    EXPECT_TRUE(view.cue().update([](Cue &edited) { edited.title = QStringLiteral("Intro 2"); }));
    EXPECT_EQ(showCue(cue.id).title, QStringLiteral("Intro 2"));

    model->deleteCues({0});
    const Cue placeholder = view.cue().read();
    EXPECT_EQ(placeholder.title, QStringLiteral("Unknown"));
    EXPECT_EQ(placeholder.cueType, CueType::talk);
    EXPECT_NE(placeholder.id, cue.id);
    model->setHasUnsavedChanges(false);
    EXPECT_FALSE(view.cue().update([](Cue &edited) { edited.title = QStringLiteral("X"); }));
    EXPECT_TRUE(model->cues().isEmpty());
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(CueDetailViewTest, VideoDropKeepsLocalVideoFilesOnly)
{
    CueDetailView &view = openForm(makeCue(QStringLiteral("V"), CueType::instart));
    const QUrl clip = QUrl::fromLocalFile(QStringLiteral("/media/CLIP.MOV"));
    EXPECT_TRUE(view.handleVideoDrop({QUrl::fromLocalFile(QStringLiteral("/media/notes.txt")), clip,
                                      QUrl(QStringLiteral("https://example.com/clip.mp4"))}));
    EXPECT_FALSE(view.handleVideoDrop({QUrl::fromLocalFile(QStringLiteral("/media/a.txt")),
                                       QUrl::fromLocalFile(QStringLiteral("/media/clip.mp3"))}));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.first(), QList<QUrl>{clip});
}

// A playout server that knows a few clips: AMB of 268 frames at 1/25 s, SLOW whose answer trickles in
// over a few hundred milliseconds, FAST of 100 frames at 1/25 s.
QList<QByteArray> clipServer(const QString &line)
{
    if (line == QLatin1String("CLS"))
        return {"200 CLS OK\r\n\"AMB\"  MOVIE  71231 20261214045821 268 1/25\r\n\r\n"};
    if (line == QLatin1String("CINF \"AMB\""))
        return {"201 CINF OK\r\n\"AMB\"  MOVIE  71231 20261214045821 268 1/25\r\n"};
    if (line == QLatin1String("CINF \"FAST\""))
        return {"201 CINF OK\r\n\"FAST\"  MOVIE  71231 20261214045821 100 1/25\r\n"};
    if (line == QLatin1String("CINF \"SLOW\"")) {
        const QByteArray reply = "201 CINF OK\r\n\"SLOW\"  MOVIE  71231 20261214045821 500 1/25\r\n";
        QList<QByteArray> chunks;
        for (char byte : reply)
            chunks.append(QByteArray(1, byte));
        return chunks;
    }
    if (line.startsWith(QLatin1String("CINF ")))
        return {"501 CINF FAILED\r\n"};
    return amcpOk(line);
}

// The duration queries and the media browser's pick, on the server's own time limits.
class CueDetailViewServerTest : public CueDetailViewTest {
protected:
    void SetUp() override
    {
        CueDetailViewTest::SetUp();
        setTimerScaleForTesting(1.0);
        peer.setResponder(clipServer);
    }

    QStringList cinfLines() const
    {
        QStringList found;
        for (const QString &line : peer.lines())
            if (line.startsWith(QLatin1String("CINF ")))
                found.append(line);
        return found;
    }
};

TEST_F(CueDetailViewServerTest, BrowserPickForAnInstartCueAsksTheDurationOnASecondConnection)
{
    Cue cue = makeCue(QStringLiteral("Clip"), CueType::instart);
    cue.targetDeviceID = server.id;
    CueDetailView &view = openForm(cue);
    const int connections = peer.connectionCount();
    view.openMediaBrowser();
    ASSERT_TRUE(view.mediaBrowser());
    EXPECT_EQ(view.mediaBrowserDeviceID(), server.id);
    view.mediaBrowser()->pickMedia(QStringLiteral("AMB"));
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("AMB"));
    EXPECT_EQ(view.state().mediaValidation, CueDetailView::MediaValidation::valid);
    EXPECT_TRUE(view.state().isLoadingDuration);
    // 268 frames at 1/25 s are 10.72 s: 11 whole seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return showCue(cue.id).duration == 11; }, 10000));
    EXPECT_FALSE(view.state().isLoadingDuration);
    EXPECT_EQ(cinfLines(), QStringList{QStringLiteral("CINF \"AMB\"")});
    EXPECT_GT(peer.connectionCount(), connections);
}

TEST_F(CueDetailViewServerTest, WithoutADeviceThePickSendsNothing)
{
    const Cue cue = makeCue(QStringLiteral("Clip"), CueType::instart);
    CueDetailView &view = openForm(cue);
    const int connections = peer.connectionCount();
    view.openMediaBrowser();
    view.onMediaBrowserSelect(QStringLiteral("AMB"));
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("AMB"));
    EXPECT_EQ(view.state().mediaValidation, CueDetailView::MediaValidation::valid);
    EXPECT_FALSE(view.state().isLoadingDuration);
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.connectionCount(), connections);
    EXPECT_TRUE(cinfLines().isEmpty());
    EXPECT_EQ(showCue(cue.id).duration, 0);
}

TEST_F(CueDetailViewServerTest, OnlyTheLatestDurationRequestApplies)
{
    Cue cue = makeCue(QStringLiteral("Clip"), CueType::instart, QStringLiteral("SLOW"));
    cue.targetDeviceID = server.id;
    CueDetailView &view = openForm(cue);
    view.fetchDurationFromServer(QStringLiteral("SLOW"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cinfLines().size() == 1; }));
    view.cue().update([](Cue &edited) { edited.mediaName = QStringLiteral("FAST"); });
    view.fetchDurationFromServer(QStringLiteral("FAST"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showCue(cue.id).duration == 4; }, 10000));
    EXPECT_FALSE(view.state().isLoadingDuration);
    // The slow answer for the earlier name arrives last and changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.openConnectionCount() == 1; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(showCue(cue.id).duration, 4);
    EXPECT_FALSE(view.state().isLoadingDuration);
}

TEST_F(CueDetailViewServerTest, BrowserPickForAnItemGoesToThatItemByIdOrNowhere)
{
    Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
    MediaItem first = makeItem(QStringLiteral("One"), QString());
    MediaItem second = makeItem(QStringLiteral("Two"), QString());
    second.targetDeviceID = server.id;
    cue.mediaItems = {first, second};
    cue.mediaName = QStringLiteral("OWN");
    CueDetailView &view = openForm(cue);

    view.openMediaBrowser(second.id);
    EXPECT_EQ(view.mediaBrowserDeviceID(), server.id);
    // The first item goes away while the browser is open: the pick still reaches the second.
    view.cue().update([](Cue &edited) { edited.mediaItems.removeFirst(); });
    view.onMediaBrowserSelect(QStringLiteral("AMB"));
    Cue stored = showCue(cue.id);
    ASSERT_EQ(stored.mediaItems.size(), 1);
    EXPECT_EQ(stored.mediaItems.first().mediaName, QStringLiteral("AMB"));
    EXPECT_EQ(stored.mediaName, QStringLiteral("OWN"));
    EXPECT_EQ(view.state().mediaValidation, CueDetailView::MediaValidation::unknown);

    // The item itself has gone: nothing is written, the cue's own media included.
    view.openMediaBrowser(second.id);
    view.cue().update([](Cue &edited) { edited.mediaItems.clear(); });
    EXPECT_EQ(view.mediaBrowserDeviceID(), std::nullopt);
    model->setHasUnsavedChanges(false);
    view.onMediaBrowserSelect(QStringLiteral("OUTRO"));
    stored = showCue(cue.id);
    EXPECT_EQ(stored.mediaName, QStringLiteral("OWN"));
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_TRUE(cinfLines().isEmpty());
}

TEST(CueDetailViewRoundingTest, ServedDurationsRoundHalvesAwayFromZero)
{
    const struct {
        double served;
        double stored;
    } table[] = {{89.5, 90}, {89.4, 89}, {10.72, 11}, {12.5, 13}, {0.5, 1}};
    for (const auto &row : table)
        EXPECT_EQ(roundedSeconds(row.served), row.stored) << row.served;
    EXPECT_FALSE(isUsableDuration(0));
    EXPECT_FALSE(isUsableDuration(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(isUsableDuration(0.04));
}

} // namespace
