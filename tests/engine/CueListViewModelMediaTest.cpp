// Row states, the next cue, media checks against a loopback playout server's real CLS replies, and the
// duration of a dropped clip.
#include "EngineFixture.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

namespace {

using Status = CueListViewModel::MediaVerificationStatus;

// A CLS reply as a playout server sends it; no names gives the empty listing.
QList<QByteArray> clsReply(const QStringList &names)
{
    QByteArray reply = "200 CLS OK\r\n";
    for (const QString &name : names)
        reply += '"' + name.toUtf8() + "\"  MOVIE  71231 20261214045821 50 1/25\r\n";
    return {reply + "\r\n"};
}

// A TLS reply as a playout server sends it: one template name per line.
QList<QByteArray> tlsReply(const QStringList &names)
{
    QByteArray reply = "200 TLS OK\r\n";
    for (const QString &name : names)
        reply += name.toUtf8() + "\r\n";
    return {reply + "\r\n"};
}

// A mono 16-bit WAV file of a tone (a silent one is not recognised as audio by every media backend).
void writeToneWav(const QString &path, double seconds)
{
    const int rate = 8000;
    const int samples = int(seconds * rate);
    QByteArray data(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian(qint16(8000 * std::sin(i * 0.2)), data.data() + 2 * i);
    QByteArray header;
    const auto u32 = [&header](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        header.append(bytes, 4);
    };
    const auto u16 = [&header](quint16 v) {
        char bytes[2];
        qToLittleEndian(v, bytes);
        header.append(bytes, 2);
    };
    header.append("RIFF");
    u32(quint32(36 + data.size()));
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    header.append("data");
    u32(quint32(data.size()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header + data);
}

} // namespace

class CueListViewModelMediaTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        peer.setResponder([this](const QString &line) {
            if (line == QStringLiteral("CLS"))
                return clsReply(listing);
            if (line == QStringLiteral("TLS"))
                return tlsReply(templates);
            return amcpOk(line);
        });
    }

    Cue checkable(const QString &mediaName, const std::optional<QUuid> &device)
    {
        Cue cue = makeCue(mediaName, CueType::instart, mediaName);
        cue.targetDeviceID = device;
        return cue;
    }

    std::optional<Status> statusOf(qsizetype index) const
    {
        const auto &statuses = model->mediaVerificationStatuses();
        const auto found = statuses.constFind(model->cues().at(index).id);
        return found == statuses.cend() ? std::nullopt : std::optional<Status>(*found);
    }

    QStringList listing;
    QStringList templates;
    // Reading a clip's duration takes real time: its time limit stays unscaled here.
    TimerScaleGuard realTime{1.0};
};

TEST_F(CueListViewModelMediaTest, RowStatesAndTheNextCue)
{
    EXPECT_FALSE(model->nextCueIndex()) << "empty list";
    model->setCues(QList<Cue>(10));
    EXPECT_EQ(model->nextCueIndex(), 0);
    EXPECT_EQ(model->cueState(0), CueState::standby);
    EXPECT_EQ(model->cueState(1), CueState::done);

    model->setCurrentCueIndex(3);
    const QList<CueState> expected{CueState::done,    CueState::done, CueState::done, CueState::live,
                                   CueState::standby, CueState::done, CueState::done, CueState::done};
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(model->cueState(i), expected.at(i)) << i;
    EXPECT_EQ(model->nextCueIndex(), 4);
    model->setCurrentCueIndex(9);
    EXPECT_FALSE(model->nextCueIndex()) << "at the last cue";
}

TEST_F(CueListViewModelMediaTest, WholeShowCheckJudgesEachCueAgainstItsServersListing)
{
    struct Case {
        const char *name;
        QStringList listing;
        QString mediaName;
        Status status;
    };
    const QList<Case> cases{
        {"upper-case listing, name with extension", {"AMB", "INTRO"}, "intro.mp4", Status::verified},
        {"listed with the extension", {"Intro.MP4"}, "intro.mp4", Status::verified},
        {"only a longer name", {"INTRO2"}, "intro.mp4", Status::missing},
        {"plain name in a folder", {"SUB/CLIP_720P50"}, "sub/clip_720p50", Status::verified},
        {"empty listing", {}, "AMB", Status::missing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        listing = c.listing;
        // The other cues: no device (never judged), no media (never judged), a device without a link.
        Cue noDevice = checkable(QStringLiteral("AMB"), std::nullopt);
        Cue noMedia = checkable(QString(), server.id);
        Cue unlinked = checkable(QStringLiteral("AMB"), localOutput.id);
        model->setCues({checkable(c.mediaName, server.id), noDevice, noMedia, unlinked});
        model->verifyAllMedia();
        EXPECT_TRUE(model->isVerifyingAll());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isVerifyingAll(); }, 5000));
        EXPECT_EQ(statusOf(0), c.status);
        EXPECT_FALSE(statusOf(1));
        EXPECT_FALSE(statusOf(2));
        EXPECT_EQ(statusOf(3), Status::noConnection) << "a device that could not be asked";
        const CueListViewModel::MediaVerificationSummary summary = model->mediaVerificationSummary();
        EXPECT_EQ(summary.verified, c.status == Status::verified ? 1 : 0);
        EXPECT_EQ(summary.missing, c.status == Status::missing ? 1 : 0);
        EXPECT_EQ(summary.noConnection, 1);
        EXPECT_EQ(summary.checkable, 2);
    }
    EXPECT_EQ(sentLines().count(QStringLiteral("CLS")), cases.size()) << "one listing per device and check";
}

// A server without a link cannot say whether it has a clip: its cues are reported as not connected, never
// as missing, by the whole-show check and by the single check alike; a list it gave earlier still counts.
TEST_F(CueListViewModelMediaTest, ChecksOnADeviceWithoutALinkReportNoConnection)
{
    listing = {QStringLiteral("AMB")};
    const Device offline = loopbackDevice(QStringLiteral("Offline"), DeviceType::casparCG,
                                          unusedLoopbackPort(), ConnectionType::tcp, false);
    hub().setDevices({server, localOutput, offline});
    model->setCues({checkable(QStringLiteral("AMB"), offline.id),
                    checkable(QStringLiteral("GONE"), server.id),
                    checkable(QStringLiteral("AMB"), server.id)});
    model->verifyAllMedia();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isVerifyingAll(); }, 5000));
    EXPECT_EQ(statusOf(0), Status::noConnection);
    EXPECT_EQ(statusOf(1), Status::missing);
    EXPECT_EQ(statusOf(2), Status::verified);
    const CueListViewModel::MediaVerificationSummary summary = model->mediaVerificationSummary();
    EXPECT_EQ(summary.noConnection, 1);
    EXPECT_EQ(summary.missing, 1);
    EXPECT_EQ(summary.verified, 1);

    model->verifyMedia(model->cues().at(0).id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(0) != Status::checking; }, 5000));
    EXPECT_EQ(statusOf(0), Status::noConnection);

    // The server goes away after it gave its list: what it listed is still found, the rest is not known.
    hub().disconnectAll();
    model->setCues(
        {checkable(QStringLiteral("AMB"), server.id), checkable(QStringLiteral("GONE"), server.id)});
    model->verifyAllMedia();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isVerifyingAll(); }, 5000));
    EXPECT_EQ(statusOf(0), Status::verified);
    EXPECT_EQ(statusOf(1), Status::noConnection);
}

// A countdown cue names a template: it is found in the server's template listing, never in its clip listing,
// by the whole-show check and the single check alike, while the other cues keep to the clips.
TEST_F(CueListViewModelMediaTest, ACountdownIsCheckedAgainstTheServersTemplates)
{
    listing = {QStringLiteral("AMB"), QStringLiteral("CLIP_ONLY")};
    templates = {QStringLiteral("LUMASTAGE/COUNTDOWN"), QStringLiteral("LOWER_THIRD")};
    const auto countdown = [&](const QString &templateName) {
        Cue cue = checkable(templateName, server.id);
        cue.cueType = CueType::countdown;
        return cue;
    };
    struct Case {
        const char *name;
        Cue cue;
        Status status;
    };
    const QList<Case> cases{
        {"countdown template on the server", countdown(QStringLiteral("lumastage/countdown")),
         Status::verified},
        {"countdown named like a clip only", countdown(QStringLiteral("CLIP_ONLY")), Status::missing},
        {"countdown template not on the server", countdown(QStringLiteral("CLOCK")), Status::missing},
        {"a clip cue named like a template", checkable(QStringLiteral("LOWER_THIRD"), server.id),
         Status::missing},
        {"a clip cue", checkable(QStringLiteral("AMB"), server.id), Status::verified},
    };
    QList<Cue> cues;
    for (const Case &c : cases)
        cues.append(c.cue);
    model->setCues(cues);

    // The single check, from a hub that holds no lists yet.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        model->verifyMedia(cues.at(i).id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(i) != Status::checking; }, 5000));
        EXPECT_EQ(statusOf(i), cases.at(i).status) << "single: " << cases.at(i).name;
    }

    // The whole-show check, on the same cues under new ids so that no status is left from the above.
    sentLines();
    for (Cue &cue : cues)
        cue.id = QUuid::createUuid();
    model->setCues(cues);
    model->verifyAllMedia();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isVerifyingAll(); }, 5000));
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(statusOf(i), cases.at(i).status) << "whole show: " << cases.at(i).name;
    const QStringList lines = sentLines();
    EXPECT_EQ(lines.count(QStringLiteral("TLS")), 1) << "one template listing per device";
    EXPECT_EQ(lines.count(QStringLiteral("CLS")), 1) << "one clip listing per device";
}

TEST_F(CueListViewModelMediaTest, WholeShowCheckWithoutDevicesChangesNothing)
{
    model->setCues({checkable(QStringLiteral("AMB"), std::nullopt)});
    QSignalSpy verifying(model.get(), &CueListViewModel::isVerifyingAllChanged);
    model->verifyAllMedia();
    EXPECT_EQ(verifying.count(), 2);
    EXPECT_FALSE(model->isVerifyingAll());
    EXPECT_TRUE(model->mediaVerificationStatuses().isEmpty());
}

TEST_F(CueListViewModelMediaTest, SingleCheckGoesThroughCheckingToItsAnswer)
{
    listing = {QStringLiteral("AMB")};
    model->setCues({checkable(QStringLiteral("amb"), server.id), checkable(QStringLiteral("GONE"), server.id),
                    checkable(QString(), server.id)});
    model->verifyMedia(model->cues().at(0).id);
    EXPECT_EQ(statusOf(0), Status::checking);
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(0) == Status::verified; }, 5000));
    model->verifyMedia(model->cues().at(1).id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(1) == Status::missing; }, 5000));
    model->verifyMedia(model->cues().at(2).id);
    model->verifyMedia(QUuid::createUuid());
    EXPECT_FALSE(statusOf(2));
    EXPECT_EQ(model->mediaVerificationStatuses().size(), 2);
}

TEST_F(CueListViewModelMediaTest, DroppedClipNamesTheCueAndGivesAnInstartItsRoundedDuration)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("Opening Titles.wav"));
    writeToneWav(clip, 12.5);
    const QList<QUrl> urls{QUrl::fromLocalFile(clip), QUrl::fromLocalFile(folder.filePath("other.wav"))};

    Cue instart = makeCue(QStringLiteral("Video"), CueType::instart);
    instart.duration = 3;
    Cue talk = makeCue(QStringLiteral("Talk"), CueType::talk);
    talk.duration = 300;
    model->setCues({instart, talk});
    model->verifyAllMedia(); // nothing checkable: leaves no status behind

    model->assignDroppedMedia(urls, talk.id);
    model->assignDroppedMedia(urls, instart.id);
    EXPECT_EQ(model->cues().at(0).mediaName, QStringLiteral("Opening Titles"));
    EXPECT_EQ(model->cues().at(1).mediaName, QStringLiteral("Opening Titles"));
    EXPECT_EQ(statusOf(0), Status::unverified);
    EXPECT_EQ(statusOf(1), Status::unverified);

    // The list changes before the file has been read: the duration still reaches the dropped cue.
    model->insertCue(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->cues().at(1).duration != 3; }, 10000));
    EXPECT_EQ(model->cues().at(1).duration, 13);
    EXPECT_EQ(model->cues().at(1).id, instart.id);
    EXPECT_EQ(model->cues().at(2).duration, 300) << "other cue types keep theirs";
}

TEST_F(CueListViewModelMediaTest, AnUnreadableDropLeavesTheDurationAndSaysWhy)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("broken.mov"));
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a movie");
    file.close();
    Cue instart = makeCue(QStringLiteral("Video"), CueType::instart);
    instart.duration = 7;
    model->setCues({instart});
    model->assignDroppedMedia({}, instart.id);
    EXPECT_TRUE(model->cues().at(0).mediaName.isEmpty()) << "no files, no change";

    model->assignDroppedMedia({QUrl::fromLocalFile(clip)}, instart.id);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !logsStartingWith(QStringLiteral("Could not read duration from broken.mov: ")).isEmpty();
        },
        20000));
    EXPECT_EQ(model->cues().at(0).mediaName, QStringLiteral("broken"));
    EXPECT_EQ(model->cues().at(0).duration, 7);
}
