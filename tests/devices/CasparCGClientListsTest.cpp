// Media and template lists: the list reply rule, the refreshes over the live link, and the existence check.
#include "devices/CasparCGClient.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/PoolHold.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray clipLine(const QByteArray &name)
{
    return "\"" + name + "\"  MOVIE  71231 20261214045821 50 1/25\r\n";
}

// A whole CLS or TLS reply listing the names.
QByteArray listReply(const QString &command, const QList<QByteArray> &names)
{
    QByteArray reply = "200 " + command.toUtf8() + " OK\r\n";
    for (const QByteArray &name : names)
        reply += clipLine(name);
    return reply + "\r\n";
}

// Answers the request sent after the ones under test; see CasparCGClientListsLinkTest::waitForEarlierReplies.
const QPair<QString, QList<QByteArray>> versionReply{QStringLiteral("VERSION"),
                                                     {"201 VERSION OK\r\n2.3.0\r\n"}};

// Gives a thread pool room for at least so many tasks at once while it lives (a one-core machine's pool runs
// one at a time), and its own bound back after.
class PoolRoom {
public:
    PoolRoom(QThreadPool *pool, int threads) : m_pool(pool), m_saved(pool->maxThreadCount())
    {
        pool->setMaxThreadCount(std::max(threads, m_saved));
    }
    ~PoolRoom() { m_pool->setMaxThreadCount(m_saved); }
    PoolRoom(const PoolRoom &) = delete;
    PoolRoom &operator=(const PoolRoom &) = delete;

private:
    QThreadPool *m_pool;
    int m_saved;
};

} // namespace

TEST(CasparCGClientListsTest, ParseAppliesTheListRule)
{
    struct Case {
        const char *name;
        QString reply;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"quoted, with blanks inside and folders",
         "200 CLS OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n\"Intro Clip\"  MOVIE  1 2 50 "
         "1/25\r\n"
         "\"folder/clip\"  STILL  11194 20261214045822 0 0/1\r\n\r\n",
         {"AMB", "Intro Clip", "folder/clip"}},
        {"unquoted names are the first word",
         "200 TLS OK\r\nLOWER_THIRD\r\nNEWS/STRAP  extra words\r\n\r\n",
         {"LOWER_THIRD", "NEWS/STRAP"}},
        {"code point order, case-sensitive", "\"b\"\r\n\"a\"\r\n\"B\"\r\n", {"B", "a", "b"}},
        {"above the basic plane sorts last",
         QStringLiteral("\"\U0001F600\"\r\n\"\uFF21\"\r\n"),
         {QStringLiteral("\uFF21"), QStringLiteral("\U0001F600")}},
        {"all-digit names dropped",
         QStringLiteral("\"2024\"  MOVIE\r\n2024 MOVIE\r\n\"\u0662\u0660\u0662\u0664\"\r\n"
                        "\"\u00BD\"\r\n\"2024b\"\r\n"),
         {"2024b"}},
        {"unquoted 200 and 201 lines skipped",
         "200_INTRO  MOVIE\r\n201X\r\n\"200_OUTRO\"\r\n",
         {"200_OUTRO"}},
        {"status lines of other commands dropped",
         "202 PLAY OK\r\n404 PLAY FAILED\r\n200 CLS OK\r\n\"AMB\"\r\n",
         {"AMB"}},
        {"unclosed quote and empty quotes skipped", "\"OPEN  MOVIE\r\n\"\"  MOVIE\r\n\"AMB\"\r\n", {"AMB"}},
        {"line feeds alone", "200 CLS OK\n\"AMB\"  MOVIE\n\"TONE\"  AUDIO\n\n", {"AMB", "TONE"}},
        {"blanks, tabs and no-break spaces around", QStringLiteral(" \t\u00A0\"AMB\"\u3000 \r\r\n"), {"AMB"}},
        {"duplicates kept", "\"B\"\r\n\"A\"\r\n\"B\"\r\n", {"A", "B", "B"}},
        {"status line only", "200 CLS OK\r\n\r\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CasparCGClient::parseCLS(c.reply), c.names);
        EXPECT_EQ(CasparCGClient::parseTLS(c.reply), c.names);
    }
}

class CasparCGClientListsLinkTest : public ::testing::Test {
protected:
    void SetUp() override { hub = connectedHub(); }

    std::unique_ptr<CasparCGClient> connectedHub()
    {
        auto made = std::make_unique<CasparCGClient>(temp.settings());
        Device server;
        server.name = QStringLiteral("Server");
        server.host = QStringLiteral("127.0.0.1");
        server.port = peer.port();
        made->setDevices({server});
        made->connect(server);
        EXPECT_TRUE(QTest::qWaitFor([&] { return made->connectionStates().value(server.id); }, 5000));
        return made;
    }

    QUuid deviceID() const { return hub->devices().first().id; }
    qsizetype commandsSent(const QString &command) const { return peer.lines().count(command); }

    // Proof that the replies to the requests sent so far have reached the hub: the link completes replies in
    // the order of their commands, so once the answer to a request sent after them is in, the peer has sent
    // them, the link has read them and the hub's handlers have taken them. The peer must answer VERSION.
    bool waitForEarlierReplies()
    {
        auto answered = std::make_shared<bool>(false);
        hub->connection(deviceID())
            ->sendWithResponse(QStringLiteral("VERSION"),
                               [answered](const LinkReply &) { *answered = true; });
        return QTest::qWaitFor([&] { return *answered; }, 5000);
    }

    TempSettings temp;
    LoopbackTcpPeer peer;
    std::unique_ptr<CasparCGClient> hub;
};

TEST_F(CasparCGClientListsLinkTest, RefreshStoresTheWholeReplyAndClearsItsFlag)
{
    struct Case {
        const char *name;
        bool templates;
        QList<QByteArray> chunks;
        QStringList names;
        QString line;
    };
    const std::vector<Case> cases = {
        {"media list over several reads",
         false,
         {"200 CLS OK\r\n", clipLine("AMB") + "\"SUB/CLIP",
          "_720P50\"  MOVIE  23929 20261214045822 50 1/50\r\n",
          "\"TONE\"  AUDIO  288078 20261214045822 144000 1/48000\r\n", "\r\n"},
         {"AMB", "SUB/CLIP_720P50", "TONE"},
         "Loaded 3 media files"},
        {"empty media list", false, {"200 CLS OK\r\n\r\n"}, {}, "Loaded 0 media files"},
        {"template list",
         true,
         {"200 TLS OK\r\n", "NEWS/STRAP\r\nLOWER_THIRD\r\n", "\r\n"},
         {"LOWER_THIRD", "NEWS/STRAP"},
         "Loaded 2 templates"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer.setReplies({{c.templates ? QStringLiteral("TLS") : QStringLiteral("CLS"), c.chunks}});
        const auto loading = [&] { return c.templates ? hub->isLoadingTemplates() : hub->isLoadingMedia(); };
        QSignalSpy listChanges(hub.get(), c.templates ? &CasparCGClient::templateListsChanged
                                                      : &CasparCGClient::mediaListsChanged);
        StdoutCapture output;

        if (c.templates)
            hub->fetchTemplateList(deviceID());
        else
            hub->fetchMediaList(deviceID());
        EXPECT_TRUE(loading());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loading(); }, 5000));

        EXPECT_EQ(c.templates ? hub->templateList(deviceID()) : hub->mediaList(deviceID()), c.names);
        EXPECT_EQ(listChanges.count(), 1);
        EXPECT_TRUE(output.contains(c.line)) << output.text().toStdString();
    }
    EXPECT_EQ(commandsSent(QStringLiteral("CLS")), 2);
    EXPECT_EQ(commandsSent(QStringLiteral("TLS")), 1);
}

TEST_F(CasparCGClientListsLinkTest, ReplyToAPlainSendDoesNotCutTheListShort)
{
    peer.setReplies({{QStringLiteral("PLAY"), {"202 PLAY OK\r\n"}},
                     {QStringLiteral("CLS"), {"200 CLS OK\r\n", clipLine("AMB"), clipLine("TONE"), "\r\n"}}});
    hub->connection(deviceID())
        ->send(QStringLiteral("PLAY 1-10 \"AMB\""), [](const std::optional<LinkError> &) {});
    hub->fetchMediaList(deviceID());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->isLoadingMedia(); }, 5000));
    EXPECT_EQ(hub->mediaList(deviceID()), QStringList({"AMB", "TONE"}));
    EXPECT_EQ(peer.lines(), QStringList({"PLAY 1-10 \"AMB\"", "CLS"}));
}

TEST_F(CasparCGClientListsLinkTest, CompletionFormCompletesOnceAndLeavesTheFlag)
{
    peer.setReplies({{QStringLiteral("CLS"), {"200 CLS OK\r\n", clipLine("AMB"), "\r\n"}}});
    QSignalSpy flagChanges(hub.get(), &CasparCGClient::isLoadingMediaChanged);
    StdoutCapture output;
    int completions = 0;
    hub->fetchMediaList(deviceID(), [&] { ++completions; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions > 0; }, 5000));
    EXPECT_EQ(hub->mediaList(deviceID()), QStringList({"AMB"}));
    EXPECT_EQ(flagChanges.count(), 0);
    EXPECT_FALSE(output.text().contains(QStringLiteral("Loaded")));
    QTest::qWait(50);
    EXPECT_EQ(completions, 1);
}

TEST_F(CasparCGClientListsLinkTest, ReleasedHubStillAnswersItsCallers)
{
    // The server never answers; the hub, and its links with it, go away first.
    int completions = 0;
    hub->fetchMediaList(deviceID(), [&] { ++completions; });
    std::optional<bool> exists;
    hub->checkMediaExists(QStringLiteral("AMB"), deviceID(), [&](bool found) { exists = found; });
    ASSERT_TRUE(peer.waitForLines(2));
    hub.reset();

    ASSERT_TRUE(QTest::qWaitFor([&] { return completions > 0 && exists.has_value(); }, 5000));
    EXPECT_EQ(exists, false);
    QTest::qWait(50);
    EXPECT_EQ(completions, 1);
}

TEST_F(CasparCGClientListsLinkTest, WithoutALinkNothingIsAsked)
{
    const QUuid unknown = QUuid::createUuid();
    StdoutCapture output;
    hub->fetchMediaList(std::optional<QUuid>());
    hub->fetchMediaList(unknown);
    hub->fetchTemplateList(unknown);
    int completions = 0;
    hub->fetchMediaList(unknown, [&] { ++completions; });
    std::optional<bool> exists;
    hub->checkMediaExists(QStringLiteral("AMB"), unknown, [&](bool found) { exists = found; });

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(exists, false);
    EXPECT_FALSE(hub->isLoadingMedia());
    EXPECT_FALSE(hub->isLoadingTemplates());
    EXPECT_TRUE(hub->mediaList(unknown).isEmpty());
    EXPECT_TRUE(hub->mediaList(std::nullopt).isEmpty());
    EXPECT_TRUE(hub->templateList(unknown).isEmpty());
    EXPECT_EQ(output.lines().count(QStringLiteral("No connection for media list")), 2);
    EXPECT_EQ(output.lines().count(QStringLiteral("No connection for template list")), 1);
    // The connected server got nothing either: a request sent after them is the first line it has.
    peer.setReplies({versionReply});
    ASSERT_TRUE(waitForEarlierReplies());
    EXPECT_EQ(peer.lines(), QStringList({QStringLiteral("VERSION")}));
}

TEST_F(CasparCGClientListsLinkTest, LinkErrorsKeepTheStoredLists)
{
    peer.setReplies({{QStringLiteral("TLS"), {"200 TLS OK\r\nLOWER_THIRD\r\n\r\n"}}});
    hub->fetchTemplateList(deviceID());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->isLoadingTemplates(); }, 5000));
    // Whatever the link does with requests while its peer is gone, it ends them within 500 ms.
    const TimerScaleGuard fastTimers(0.1);
    peer.stopListening();
    peer.closeConnections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->connectionStates().value(deviceID()); }, 5000));

    StdoutCapture output;
    hub->fetchMediaList(deviceID());
    hub->fetchTemplateList(deviceID());
    int completions = 0;
    hub->fetchMediaList(deviceID(), [&] { ++completions; });
    std::optional<bool> exists;
    hub->checkMediaExists(QStringLiteral("AMB"), deviceID(), [&](bool found) { exists = found; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !hub->isLoadingMedia() && !hub->isLoadingTemplates() && completions > 0 && exists; },
        5000));

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(exists, false);
    EXPECT_FALSE(hub->mediaLists().contains(deviceID()));
    EXPECT_EQ(hub->templateList(deviceID()), QStringList({"LOWER_THIRD"}));
    const QStringList lines = output.lines();
    const auto hasLineStarting = [&](const QString &prefix) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString &line) { return line.startsWith(prefix); });
    };
    EXPECT_TRUE(hasLineStarting(QStringLiteral("Failed to fetch media list: ")))
        << output.text().toStdString();
    EXPECT_TRUE(hasLineStarting(QStringLiteral("Failed to fetch template list: ")));
    EXPECT_TRUE(hasLineStarting(QStringLiteral("Failed to fetch media list (async): ")));
}

TEST_F(CasparCGClientListsLinkTest, CheckMediaExistsMatchesBaseNameWithoutCase)
{
    struct Case {
        const char *name;
        QString clip;
        QByteArray entry;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"extension dropped", "clip.mov", "CLIP", true},
        {"full name", "clip.mov", "CLIP.MOV", true},
        {"other extension", "clip.mov", "CLIP.MP4", false},
        {"no extension asked", "clip", "CLIP.MOV", false},
        {"folders kept", "folder/clip.mp4", "FOLDER/CLIP", true},
        {"other folder", "folder/clip.mp4", "CLIP", false},
        {"case folding beyond ASCII", QStringLiteral("\u00C4rger.mov"), "\xC3\xA4RGER", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hub = connectedHub();
        peer.setReplies({{QStringLiteral("CLS"), {"200 CLS OK\r\n" + clipLine(c.entry) + "\r\n"}}});
        std::optional<bool> exists;
        hub->checkMediaExists(c.clip, deviceID(), [&](bool found) { exists = found; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return exists.has_value(); }, 5000));
        EXPECT_EQ(*exists, c.exists);
        EXPECT_EQ(hub->mediaList(deviceID()), QStringList({QString::fromUtf8(c.entry)}));
    }
}

TEST_F(CasparCGClientListsLinkTest, CheckMediaExistsAsksOnlyWhileTheListIsEmpty)
{
    peer.setReplies({{QStringLiteral("CLS"), {"200 CLS OK\r\n\r\n"}}});
    const auto check = [&](const QString &clip) {
        std::optional<bool> exists;
        hub->checkMediaExists(clip, deviceID(), [&](bool found) { exists = found; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return exists.has_value(); }, 5000));
        return exists.value_or(true);
    };
    EXPECT_FALSE(check(QStringLiteral("AMB")));
    EXPECT_FALSE(check(QStringLiteral("AMB")));
    EXPECT_EQ(commandsSent(QStringLiteral("CLS")), 2);

    peer.setReplies({{QStringLiteral("CLS"), {"200 CLS OK\r\n" + clipLine("AMB") + "\r\n"}}});
    EXPECT_TRUE(check(QStringLiteral("amb.mov")));
    EXPECT_EQ(commandsSent(QStringLiteral("CLS")), 3);

    // A stale list still answers: TONE arrived on the server later, but the list is not asked for again.
    peer.setReplies(
        {{QStringLiteral("CLS"), {"200 CLS OK\r\n" + clipLine("AMB") + clipLine("TONE") + "\r\n"}},
         versionReply});
    EXPECT_FALSE(check(QStringLiteral("TONE")));
    EXPECT_TRUE(check(QStringLiteral("AMB")));
    // A request sent after them has been answered: the peer has every line sent before it.
    ASSERT_TRUE(waitForEarlierReplies());
    EXPECT_EQ(commandsSent(QStringLiteral("CLS")), 3);
}

TEST_F(CasparCGClientListsLinkTest, RepliesAreParsedOffTheGuiThread)
{
    peer.setReplies({{QStringLiteral("CLS"), {"200 CLS OK\r\n", clipLine("TONE") + clipLine("AMB"), "\r\n"}},
                     {QStringLiteral("TLS"), {"200 TLS OK\r\nNEWS/STRAP\r\nLOWER_THIRD\r\n\r\n"}},
                     versionReply});
    // With every worker held, a reply parsed on a worker waits; one parsed on the GUI thread would not.
    PoolHold workers(QThreadPool::globalInstance());
    QSignalSpy mediaChanges(hub.get(), &CasparCGClient::mediaListsChanged);
    hub->fetchMediaList(deviceID());
    int completions = 0;
    hub->fetchTemplateList(deviceID(), [&] { ++completions; });
    std::optional<bool> exists;
    hub->checkMediaExists(QStringLiteral("amb.mov"), deviceID(), [&](bool found) { exists = found; });
    ASSERT_TRUE(waitForEarlierReplies());
    EXPECT_EQ(mediaChanges.count(), 0);
    EXPECT_TRUE(hub->mediaList(deviceID()).isEmpty());
    EXPECT_TRUE(hub->isLoadingMedia()) << "loading until the list is stored";
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(exists.has_value());

    workers.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->isLoadingMedia() && completions > 0 && exists; }, 5000));
    EXPECT_EQ(hub->mediaList(deviceID()), QStringList({"AMB", "TONE"}));
    EXPECT_EQ(hub->templateList(deviceID()), QStringList({"LOWER_THIRD", "NEWS/STRAP"}));
    EXPECT_TRUE(*exists);
    QTest::qWait(50);
    EXPECT_EQ(completions, 1);
}

TEST_F(CasparCGClientListsLinkTest, AFailedRefreshKeepsItsReasonUntilAListArrives)
{
    // The server does not answer CLS within the reply limit (500 ms here), then answers the next one.
    const TimerScaleGuard fastTimers(0.1);
    for (const bool withCompletion : {false, true}) {
        SCOPED_TRACE(withCompletion ? "completion form" : "plain refresh");
        hub = connectedHub();
        QSignalSpy errorChanges(hub.get(), &CasparCGClient::listErrorsChanged);
        peer.setReplies({{QStringLiteral("CLS"), {}}});
        bool done = false;
        if (withCompletion)
            hub->fetchMediaList(deviceID(), [&] { done = true; });
        else
            hub->fetchMediaList(deviceID());
        ASSERT_TRUE(QTest::qWaitFor([&] { return withCompletion ? done : !hub->isLoadingMedia(); }, 5000));
        const std::optional<QString> reason = hub->mediaListError(deviceID());
        ASSERT_TRUE(reason.has_value());
        EXPECT_FALSE(reason->isEmpty());
        EXPECT_FALSE(hub->templateListError(deviceID()).has_value());
        EXPECT_GE(errorChanges.count(), 1);

        // The link gives the first reply now to the request that gave up on it; the second is this one's.
        peer.setReplies({{QStringLiteral("CLS"), {"200 CLS OK\r\n" + clipLine("AMB") + "\r\n"}}});
        hub->fetchMediaList(deviceID());
        hub->fetchMediaList(deviceID());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->mediaList(deviceID()).isEmpty(); }, 5000));
        EXPECT_FALSE(hub->mediaListError(deviceID()).has_value());
    }
}

TEST_F(CasparCGClientListsLinkTest, LoadingFlagStaysUpUntilEveryRefreshIsHandled)
{
    // The refresh that the server holds back is still under way when the other one's list is stored; it must
    // not run out of time meanwhile on a busy machine.
    const TimerScaleGuard slow(4);
    LoopbackTcpPeer otherPeer;
    struct Case {
        const char *name;
        bool templates;
        // The held-back refresh goes to a second device and is asked first; otherwise it is the second
        // refresh of the same device.
        bool otherDevice;
    };
    const std::vector<Case> cases = {
        {"media, the newer refresh of the same device", false, false},
        {"templates, the newer refresh of the same device", true, false},
        {"media, an older refresh of another device", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hub = connectedHub();
        const Device other = loopbackDevice(QStringLiteral("Other"), DeviceType::casparCG, otherPeer.port());
        hub->setDevices(hub->devices() + QList<Device>{other});
        hub->connect(other);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub->connectionStates().value(other.id); }, 5000));

        const QString command = c.templates ? QStringLiteral("TLS") : QStringLiteral("CLS");
        const auto fetch = [&](const QUuid &id) {
            if (c.templates)
                hub->fetchTemplateList(id);
            else
                hub->fetchMediaList(id);
        };
        const auto listOf = [&](const QUuid &id) {
            return c.templates ? hub->templateList(id) : hub->mediaList(id);
        };
        const auto loading = [&] { return c.templates ? hub->isLoadingTemplates() : hub->isLoadingMedia(); };
        int answered = 0;
        peer.setResponder([&](const QString &line) -> QList<QByteArray> {
            if (line != command || answered++ > 0)
                return {};
            return {listReply(command, {"AMB"})};
        });

        if (c.otherDevice) {
            fetch(other.id);
            ASSERT_TRUE(otherPeer.waitForLines(1));
        }
        fetch(deviceID());
        if (!c.otherDevice)
            fetch(deviceID());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !listOf(deviceID()).isEmpty(); }, 5000));
        EXPECT_TRUE(loading()) << "a refresh is still under way";

        const QUuid heldBack = c.otherDevice ? other.id : deviceID();
        (c.otherDevice ? otherPeer : peer).sendToAll(listReply(command, {"AMB", "TONE"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return listOf(heldBack).size() == 2; }, 5000));
        EXPECT_FALSE(loading());
        peer.setResponder({});
    }
}

TEST_F(CasparCGClientListsLinkTest, AListOvertakenByALaterOneIsNotReportedAsLoaded)
{
    // A long list takes a while to parse; the short one asked right after it is parsed meanwhile on another
    // worker and stored first. The long one is then out of date: it is not stored, nor reported as loaded. A
    // pool of one worker parses them in turn, and no list is overtaken: it gets a second worker here.
    const PoolRoom room(QThreadPool::globalInstance(), 2);
    // Megabytes take their time on a busy machine: no reply may run out of time here.
    const TimerScaleGuard slow(20);
    QList<QByteArray> names;
    for (int i = 0; i < 200000; ++i)
        names.append("SHOW/CLIP_" + QByteArray::number(i));
    const QByteArray longReply = listReply(QStringLiteral("CLS"), names);
    int asked = 0;
    peer.setResponder([&](const QString &line) -> QList<QByteArray> {
        if (line != QStringLiteral("CLS"))
            return {};
        return {++asked == 1 ? longReply : listReply(QStringLiteral("CLS"), {"AMB"})};
    });
    QList<qsizetype> stored;
    QObject::connect(hub.get(), &CasparCGClient::mediaListsChanged, hub.get(),
                     [&] { stored.append(hub->mediaList(deviceID()).size()); });

    StdoutCapture output;
    bool completed = false;
    {
        // The long reply is decoded on the pool, so while the pool is held it is not taken before the short
        // one has come in behind it: both are then taken in one go, and their parses start together. The
        // short one is done while the long one still has two hundred thousand lines to go.
        PoolHold hold(QThreadPool::globalInstance());
        hub->fetchMediaList(deviceID());
        hub->fetchMediaList(deviceID(), [&] { completed = true; });
        ASSERT_TRUE(peer.waitForLines(2, 60000));
        ASSERT_TRUE(peer.waitForAllSent(60000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed && !hub->isLoadingMedia(); }, 90000));
    EXPECT_EQ(stored, QList<qsizetype>({1})) << "only the short list is stored";
    EXPECT_EQ(hub->mediaList(deviceID()), QStringList({"AMB"}));
    EXPECT_FALSE(output.text().contains(QStringLiteral("Loaded "))) << output.text().toStdString();
}
