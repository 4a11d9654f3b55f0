// Thumbnails: one connection per picture, the reply's end and status, the in-flight keys and the paced walk.
#include "devices/CasparCGClient.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/PoolHold.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QByteArray retrieveOk = "201 THUMBNAIL RETRIEVE OK\r\n";

// A 256 px wide picture of noise (so it does not compress below ~10 KB) whose base64 text holds "404"
// and "500": the comment's three copies of each pattern sit at every offset modulo 3, and one of them
// encodes to "4040" or "5000".
QByteArray testPngBase64()
{
    QImage image(256, 12, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() & 0xffffff);
    }
    image.setText(QStringLiteral("Comment"),
                  QString::fromLatin1("\xe3N4x\xe3N4x\xe3N4x\xe7M4x\xe7M4x\xe7M4"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// A PNG of one colour: a few hundred bytes whatever its size, as a hostile server's may be. Its depth follows
// the format: 16 bits a channel for the 64-bit formats, a palette for Indexed8.
QByteArray plainPngBase64(QSize size, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    if (format == QImage::Format_Indexed8)
        image.setColorTable({qRgb(200, 0, 0), qRgb(0, 0, 200)});
    image.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

QList<QByteArray> inPieces(const QByteArray &bytes, qsizetype pieceSize)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
        pieces.append(bytes.mid(at, pieceSize));
    return pieces;
}

QString inFlightKey(const QUuid &deviceID, const QString &thumbnailKey)
{
    return deviceID.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('_') + thumbnailKey;
}

} // namespace

class CasparCGClientThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub = makeHub({loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port())});
    }

    std::unique_ptr<CasparCGClient> makeHub(const QList<Device> &devices)
    {
        auto made = std::make_unique<CasparCGClient>(temp.settings());
        made->setDevices(devices);
        return made;
    }

    QUuid deviceID() const { return hub->devices().first().id; }
    QThreadPool *decoders() const { return hub->findChild<QThreadPool *>(); }

    // Proof that the replies have reached the hub: the peer has sent all it was given, and the hub, having
    // read its replies, has closed every one of its connections. The pictures are with the decoders then.
    static bool waitForRequestsEnded(const LoopbackTcpPeer &server, int count)
    {
        return server.waitForAllSent() &&
               QTest::qWaitFor(
                   [&] { return server.connectionCount() >= count && server.openConnectionCount() == 0; },
                   5000);
    }

    // Waits for every decode handed to the decoders and takes their pictures in on the GUI thread.
    void settleDecodes() const
    {
        decoders()->waitForDone();
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }

    TempSettings temp;
    LoopbackTcpPeer peer;
    std::unique_ptr<CasparCGClient> hub;
};

TEST_F(CasparCGClientThumbnailTest, ReplyEndsAtItsDataLineOrErrorStatus)
{
    // The 6 s limit lasts a minute, twice the wait below: each of these ends by its own reply, however busy
    // the machine (two megabytes cross the loopback in many small reads).
    const TimerScaleGuard slow(10);
    const QByteArray base64 = testPngBase64();
    ASSERT_TRUE(base64.contains("404"));
    ASSERT_TRUE(base64.contains("500"));
    ASSERT_GT(base64.size(), 10000);

    struct Case {
        const char *name;
        QList<QByteArray> chunks;
        bool picture;
    };
    const std::vector<Case> cases = {
        {"status, then data over several writes",
         QList<QByteArray>{retrieveOk} + inPieces(base64 + "\r\n", 3000), true},
        {"status and data in one write", {retrieveOk + base64 + "\r\n"}, true},
        {"not found", {"404 THUMBNAIL RETRIEVE FAILED\r\n"}, false},
        {"failed", {"501 THUMBNAIL RETRIEVE FAILED\r\n"}, false},
        {"line feeds alone", {"201 THUMBNAIL RETRIEVE OK\n" + base64 + "\n"}, false},
        {"data that is no picture", {retrieveOk + QByteArray("no picture here").toBase64() + "\r\n"}, false},
        {"no line end before the size bound", {retrieveOk, QByteArray(2000000, 'A')}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hub = makeHub({loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port())});
        peer.setReplies({{QStringLiteral("THUMBNAIL RETRIEVE"), c.chunks}});
        const int linesBefore = peer.lines().size();
        int changes = 0;
        QObject::connect(hub.get(), &CasparCGClient::thumbnailsChanged, [&] { ++changes; });

        hub->fetchThumbnail(QStringLiteral("amb.mov"), deviceID());
        EXPECT_EQ(hub->thumbnailsInFlight(),
                  QSet<QString>({inFlightKey(deviceID(), QStringLiteral("AMB.MOV"))}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub->thumbnailsInFlight().isEmpty(); }, 30000));

        EXPECT_EQ(peer.lines().mid(linesBefore), QStringList({QStringLiteral("THUMBNAIL RETRIEVE \"amb\"")}));
        const std::optional<QImage> image = hub->thumbnail(QStringLiteral("AMB.mov"), deviceID());
        EXPECT_EQ(image.has_value(), c.picture);
        EXPECT_EQ(changes, c.picture ? 1 : 0);
        if (c.picture) {
            EXPECT_EQ(image->width(), 256);
            EXPECT_EQ(hub->thumbnails().value(deviceID()).keys(), QStringList({QStringLiteral("AMB.MOV")}));
        } else {
            EXPECT_TRUE(hub->thumbnails().isEmpty());
        }
    }
}

TEST_F(CasparCGClientThumbnailTest, TimeOutClearsTheInFlightKeySoTheNextCallAsksAgain)
{
    // The 6 s limit lasts 600 ms.
    const TimerScaleGuard fastTimers(0.1);
    // A host that cannot be reached: the connection may never become ready before the limit.
    Device unreachable = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, 5250);
    unreachable.host = QStringLiteral("192.0.2.1");
    hub = makeHub({loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port()), unreachable});

    for (const Device &device : hub->devices()) {
        SCOPED_TRACE(device.host.toStdString());
        hub->fetchThumbnail(QStringLiteral("AMB"), device.id);
        EXPECT_TRUE(hub->thumbnailsInFlight().contains(inFlightKey(device.id, QStringLiteral("AMB"))));
    }
    ASSERT_TRUE(peer.waitForLines(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->thumbnailsInFlight().isEmpty(); }, 5000));
    EXPECT_TRUE(hub->thumbnails().isEmpty());

    hub->fetchThumbnail(QStringLiteral("AMB"), deviceID());
    EXPECT_TRUE(peer.waitForLines(2));
    EXPECT_EQ(peer.connectionCount(), 2);
}

TEST_F(CasparCGClientThumbnailTest, OneRequestPerDeviceAndClipAtATime)
{
    const Device second = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port());
    hub = makeHub({loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port()), second});

    hub->fetchThumbnail(QStringLiteral("AMB.mov"), deviceID());
    hub->fetchThumbnail(QStringLiteral("amb.MOV"), deviceID());
    EXPECT_EQ(hub->thumbnailsInFlight().size(), 1);
    ASSERT_TRUE(peer.waitForLines(1));

    hub->fetchThumbnail(QStringLiteral("AMB.mov"), second.id);
    EXPECT_EQ(hub->thumbnailsInFlight().size(), 2);
    ASSERT_TRUE(peer.waitForLines(2));
    EXPECT_EQ(peer.connectionCount(), 2);
}

TEST_F(CasparCGClientThumbnailTest, UnknownDeviceOrPortFetchesNothing)
{
    QList<Device> devices = hub->devices();
    devices[0].port = 70000;
    hub->setDevices(devices);

    hub->fetchThumbnail(QStringLiteral("AMB"), deviceID());
    hub->fetchThumbnail(QStringLiteral("AMB"), QUuid::createUuid());
    EXPECT_TRUE(hub->thumbnailsInFlight().isEmpty());
    QTest::qWait(50);
    EXPECT_EQ(peer.connectionCount(), 0);
}

TEST_F(CasparCGClientThumbnailTest, WalkFetchesTheMediaListInBatchesOfFour)
{
    // At full scale: steps 300 ms apart, and the silent server keeps every request in flight for 6 s.
    QList<QByteArray> listReply{"200 CLS OK\r\n"};
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        names.append(QStringLiteral("CLIP%1").arg(i, 2, 10, QLatin1Char('0')));
        listReply.append("\"" + names.last().toUtf8() + "\"  MOVIE  71231 20261214045821 50 1/25\r\n");
    }
    listReply.append("\r\n");
    peer.setReplies({{QStringLiteral("CLS"), listReply}});
    hub->connect(hub->devices().first());
    hub->fetchMediaList(deviceID());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->mediaList(deviceID()).size() == 10; }, 5000));

    const auto keysOf = [&](qsizetype count) {
        QSet<QString> keys;
        for (qsizetype i = 0; i < count; ++i)
            keys.insert(inFlightKey(deviceID(), names.at(i)));
        return keys;
    };
    hub->requestThumbnails(deviceID());
    EXPECT_EQ(hub->thumbnailsInFlight(), keysOf(4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->thumbnailsInFlight().size() > 4; }, 2000));
    EXPECT_EQ(hub->thumbnailsInFlight(), keysOf(8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->thumbnailsInFlight().size() > 8; }, 2000));
    EXPECT_EQ(hub->thumbnailsInFlight(), keysOf(10));
    EXPECT_TRUE(peer.waitForLines(11));
}

TEST_F(CasparCGClientThumbnailTest, PictureIsKeptAtTheShownSizeOrRefused)
{
    const QSize largest = CasparCGClient::thumbnailMaxSize;
    struct Case {
        const char *name;
        QByteArray base64;
        std::optional<QSize> kept;
    };
    const std::vector<Case> cases = {
        {"as sent when it fits", plainPngBase64({256, 144}), QSize(256, 144)},
        {"wide, scaled to the width", plainPngBase64({1312, 172}), QSize(largest.width(), 43)},
        {"tall, scaled to the height", plainPngBase64({300, 1720}), QSize(30, largest.height())},
        // 6000 x 6000 is 4.5 MB at one bit a pixel, but scaling widens it to 144 MB; the file is tiny.
        {"huge, refused", plainPngBase64({6000, 6000}, QImage::Format_Mono), std::nullopt},
        {"16 bits a channel, scaled", plainPngBase64({1312, 172}, QImage::Format_RGBX64),
         QSize(largest.width(), 43)},
        // 12.6 MB at 8 bits a channel, twice that at 16, and twice again with the copy scaling makes.
        {"16 bits a channel, refused at its real depth", plainPngBase64({2048, 1536}, QImage::Format_RGBA64),
         std::nullopt},
        // 3.6 MB of palette indices, but scaling works on a 32-bit copy of 14.4 MB beside them.
        {"a palette, refused with its scaling copy", plainPngBase64({2000, 1800}, QImage::Format_Indexed8),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hub = makeHub({loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port())});
        peer.setReplies({{QStringLiteral("THUMBNAIL RETRIEVE"), {retrieveOk + c.base64 + "\r\n"}}});
        hub->fetchThumbnail(QStringLiteral("AMB"), deviceID());
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub->thumbnailsInFlight().isEmpty(); }, 5000));
        const std::optional<QImage> image = hub->thumbnail(QStringLiteral("AMB"), deviceID());
        ASSERT_EQ(image.has_value(), c.kept.has_value());
        if (image)
            EXPECT_EQ(image->size(), *c.kept);
    }
}

TEST_F(CasparCGClientThumbnailTest, PictureIsDecodedOffTheGuiThread)
{
    peer.setReplies({{QStringLiteral("THUMBNAIL RETRIEVE"), {retrieveOk + testPngBase64() + "\r\n"}}});
    // The hub's decoders held: a picture decoded there waits; one decoded on the GUI thread would not.
    ASSERT_NE(decoders(), nullptr);
    std::optional<PoolHold> held(std::in_place, decoders());
    hub->fetchThumbnail(QStringLiteral("AMB"), deviceID());
    ASSERT_TRUE(waitForRequestsEnded(peer, 1));
    EXPECT_FALSE(hub->thumbnail(QStringLiteral("AMB"), deviceID()).has_value());
    EXPECT_FALSE(hub->thumbnailsInFlight().isEmpty()) << "not asked again while it is being decoded";

    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->thumbnailsInFlight().isEmpty(); }, 5000));
    EXPECT_TRUE(hub->thumbnail(QStringLiteral("AMB"), deviceID()).has_value());
}

TEST_F(CasparCGClientThumbnailTest, KeptPicturesStayWithinTheCacheBound)
{
    // Each kept at the largest size: together more than the bound holds.
    const QSize largest = CasparCGClient::thumbnailMaxSize;
    const qint64 eachBytes = qint64(largest.width()) * largest.height() * 4;
    const int clips = int(CasparCGClient::thumbnailCacheBytes / eachBytes) + 40;
    peer.setReplies(
        {{QStringLiteral("THUMBNAIL RETRIEVE"), {retrieveOk + plainPngBase64(largest * 2) + "\r\n"}}});
    for (int i = 0; i < clips; ++i) {
        hub->fetchThumbnail(QStringLiteral("CLIP%1").arg(i), deviceID());
        // A few connections at a time, as the browser's paced walk opens them.
        if (i % 8 == 7)
            ASSERT_TRUE(QTest::qWaitFor([&] { return hub->thumbnailsInFlight().isEmpty(); }, 5000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->thumbnailsInFlight().isEmpty(); }, 5000));

    qint64 keptBytes = 0;
    qsizetype kept = 0;
    for (const QHash<QString, QImage> &images : hub->thumbnails()) {
        for (const QImage &image : images)
            keptBytes += image.sizeInBytes();
        kept += images.size();
    }
    EXPECT_LE(keptBytes, CasparCGClient::thumbnailCacheBytes);
    EXPECT_EQ(hub->thumbnailBytes(), keptBytes);
    EXPECT_GT(kept, clips / 2);
    EXPECT_LT(kept, clips);
    EXPECT_TRUE(hub->thumbnail(QStringLiteral("CLIP%1").arg(clips - 1), deviceID()).has_value())
        << "newest kept";

    hub->dropThumbnails(deviceID());
    EXPECT_EQ(hub->thumbnailBytes(), 0);
}

TEST_F(CasparCGClientThumbnailTest, PictureDroppedWhileBeingDecodedStaysDroppedAndIsAskedForAgainAtOnce)
{
    const QByteArray before = retrieveOk + plainPngBase64({64, 36}) + "\r\n";
    const QByteArray after = retrieveOk + plainPngBase64({128, 72}) + "\r\n";
    std::optional<PoolHold> held(std::in_place, decoders());
    peer.setReplies({{QStringLiteral("THUMBNAIL RETRIEVE"), {before}}});
    hub->fetchThumbnail(QStringLiteral("AMB"), deviceID());
    ASSERT_TRUE(waitForRequestsEnded(peer, 1));

    hub->dropThumbnails(deviceID());
    peer.setReplies({{QStringLiteral("THUMBNAIL RETRIEVE"), {after}}});
    hub->fetchThumbnail(QStringLiteral("AMB"), deviceID());
    ASSERT_TRUE(waitForRequestsEnded(peer, 2)) << "asked again while the dropped one is still being decoded";

    held.reset();
    settleDecodes();
    const std::optional<QImage> kept = hub->thumbnail(QStringLiteral("AMB"), deviceID());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->size(), QSize(128, 72)) << "the picture fetched after the drop";
    EXPECT_TRUE(hub->thumbnailsInFlight().isEmpty());
}

TEST_F(CasparCGClientThumbnailTest, PictureDroppedWhileOnItsWayStaysDropped)
{
    // The server answers only once the drop has been made.
    hub->fetchThumbnail(QStringLiteral("AMB"), deviceID());
    ASSERT_TRUE(peer.waitForLines(1));
    hub->dropThumbnails(deviceID());
    EXPECT_TRUE(hub->thumbnailsInFlight().isEmpty());
    peer.sendToAll(retrieveOk + plainPngBase64({64, 36}) + "\r\n");
    ASSERT_TRUE(waitForRequestsEnded(peer, 1));
    settleDecodes();
    EXPECT_FALSE(hub->thumbnail(QStringLiteral("AMB"), deviceID()).has_value());
    EXPECT_TRUE(hub->thumbnails().value(deviceID()).isEmpty());
}

TEST_F(CasparCGClientThumbnailTest, DeletingTheHubDropsTheQueuedDecodes)
{
    peer.setReplies({{QStringLiteral("THUMBNAIL RETRIEVE"), {retrieveOk + testPngBase64() + "\r\n"}}});
    PoolHold held(decoders());
    for (const QString &clip : {QStringLiteral("AMB"), QStringLiteral("TONE"), QStringLiteral("INTRO")})
        hub->fetchThumbnail(clip, deviceID());
    ASSERT_TRUE(waitForRequestsEnded(peer, 3));
    // In line behind the three pictures: whether it runs tells whether queued work is waited for.
    const auto queuedWorkRan = std::make_shared<std::atomic_bool>(false);
    decoders()->start([queuedWorkRan] { *queuedWorkRan = true; });

    // The held threads stand for the decodes under way: they end once the hub has done its own part of the
    // deletion, before its children (the decoders among them) go.
    QObject::connect(hub.get(), &QObject::destroyed, [&held] { held.release(); });
    hub.reset();
    EXPECT_FALSE(*queuedWorkRan);
}
