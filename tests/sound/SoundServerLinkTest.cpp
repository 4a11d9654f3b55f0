// The program's link to the sound server: a test's own server, killed, hung and started again on the same
// socket while streams play a tone; what each output plays is listened to on the server's monitors.
#include "sound/SoundServerLink.h"
#include "sound/SoundServerOutputs.h"
#include "support/PrivateSoundServer.h"
#include "support/SinkListener.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Writes a 440 Hz tone the way the media backend's sound thread does: as much as the stream takes, then
// sleeps for as long as what was written is ahead of the stream's clock (less the buffer), so a clock that
// falls behind what the server plays leaves the stream silent.
class ToneWriter {
public:
    // Into a stream of the link.
    explicit ToneWriter(const std::shared_ptr<SoundStream> &stream)
        : ToneWriter(
              stream->format(),
              [stream](const char *data, qint64 length) { return stream->write(data, length); },
              [stream] { return stream->processedUSecs(); })
    {
    }
    // Into anything that takes sound in that format and has a clock (a QAudioSink's device).
    ToneWriter(const QAudioFormat &format, std::function<qint64(const char *, qint64)> write,
               std::function<qint64()> clockUs)
    {
        m_thread = std::thread([this, format, write = std::move(write), clockUs = std::move(clockUs)] {
            const int channels = format.channelCount();
            std::vector<qint16> block(size_t(480 * channels));
            qint64 frame = 0;
            qint64 offset = 0;
            qint64 written = 0;
            while (!m_stop) {
                if (offset == 0) {
                    for (int i = 0; i < 480; ++i, ++frame)
                        for (int c = 0; c < channels; ++c)
                            block[size_t(i * channels + c)] =
                                qint16(8000 * std::sin(2 * M_PI * 440 * double(frame) / format.sampleRate()));
                }
                const qint64 bytes = qint64(block.size() * sizeof(qint16));
                const char *data = reinterpret_cast<const char *>(block.data());
                const qint64 taken = write(data + offset, bytes - offset);
                offset = (offset + taken) % bytes;
                written += taken;
                m_processedUs = clockUs();
                const qint64 aheadUs =
                    written * 1000000 / format.bytesForDuration(1000000) - m_processedUs - 100000;
                if (taken == 0 || aheadUs > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(std::max<qint64>(5000, aheadUs)));
            }
        });
    }
    ~ToneWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 processedUs() const { return m_processedUs; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_processedUs{0};
    std::thread m_thread;
};

// Qt's output of that name, as the program's link lists it.
QAudioDevice outputNamed(const QByteArray &name)
{
    for (const QAudioDevice &device : QMediaDevices::audioOutputs())
        if (device.id() == name)
            return device;
    return {};
}

QAudioFormat toneFormat()
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

const QString defaultSink = QStringLiteral("lumastage_null");
const QStringList chosenSinks = {QStringLiteral("out_a"), QStringLiteral("out_b")};

class SoundServerLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = PrivateSoundServer::forThisProcess(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(startServer()); }
    void TearDown() override { server->kill(); }

    // The chosen outputs are there from the server's start on, as a machine's sound interfaces are.
    static bool startServer(bool withChosenSinks = true)
    {
        return server->start(defaultSink, withChosenSinks ? chosenSinks : QStringList());
    }
    static bool hears(const QString &sink, int ms)
    {
        return SinkListener::hears(sink, ms, server->address());
    }
    static bool hearsAnything(const QString &sink, int ms)
    {
        return SinkListener::hearsAnything(sink, ms, server->address());
    }
    static bool listed(const QByteArray &name)
    {
        const QList<SoundOutput> outputs = SoundServerLink::instance().outputs();
        return std::any_of(outputs.cbegin(), outputs.cend(),
                           [&](const SoundOutput &output) { return output.name == name; });
    }

    static PrivateSoundServer *server;
};

PrivateSoundServer *SoundServerLinkTest::server = nullptr;

} // namespace

TEST_F(SoundServerLinkTest, QtsOutputsAndSinksAreTheLinks)
{
    ASSERT_TRUE(soundServerOutputsInstalled());
    ASSERT_TRUE(QTest::qWaitFor([] { return listed("out_b"); }, 10000));
    QStringList names;
    for (const QAudioDevice &device : QMediaDevices::audioOutputs())
        names.append(QString::fromUtf8(device.id()));
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("lumastage_null"), QStringLiteral("out_a"),
                                  QStringLiteral("out_b")}));
    EXPECT_EQ(QMediaDevices::defaultAudioOutput().id(), defaultSink.toUtf8());

    // A QAudioSink on a chosen output is heard there, and nowhere else.
    QAudioSink sink(outputNamed("out_a"), toneFormat());
    QIODevice *into = sink.start();
    ASSERT_NE(into, nullptr);
    std::optional<ToneWriter> writer;
    writer.emplace(
        toneFormat(), [into](const char *data, qint64 length) { return into->write(data, length); },
        [&sink] { return sink.processedUSecs(); });
    EXPECT_TRUE(hears(QStringLiteral("out_a"), 3000));
    EXPECT_FALSE(hearsAnything(defaultSink, 500));
    EXPECT_FALSE(hearsAnything(QStringLiteral("out_b"), 500));
    writer.reset();
    sink.stop();
}

// Whatever happens to the server, the streams' clocks run on (a player's picture follows them), and once the
// server is back every stream is heard again on its own output, with no other output hearing it.
TEST_F(SoundServerLinkTest, StreamsAreHeardAgainOnceTheServerIsBack)
{
    enum class Fault { killed, hung };
    struct Case {
        const char *name;
        Fault fault;
        int awayMs;
        int streams;
    };
    const Case cases[] = {
        {"killed, back after 1 s, one stream", Fault::killed, 1000, 1},
        {"killed, back after 5 s, two streams", Fault::killed, 5000, 2},
        {"hung for 3 s, two streams", Fault::hung, 3000, 2},
        {"hung for 3 s again, two streams", Fault::hung, 3000, 2},
        {"hung for 3 s a third time, two streams", Fault::hung, 3000, 2},
        {"killed, back after 0.2 s, two streams", Fault::killed, 200, 2},
    };
    ASSERT_TRUE(QTest::qWaitFor([] { return listed("out_b"); }, 10000));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(QTest::qWaitFor([] { return SoundServerLink::instance().isConnected(); }, 10000));
        std::vector<std::unique_ptr<ToneWriter>> writers;
        for (int i = 0; i < test.streams; ++i)
            writers.push_back(std::make_unique<ToneWriter>(
                SoundServerLink::instance().openStream(chosenSinks[i].toUtf8(), toneFormat())));
        for (int i = 0; i < test.streams; ++i)
            ASSERT_TRUE(hears(chosenSinks[i], 3000)) << chosenSinks[i].toStdString();

        const qint64 before = writers[0]->processedUs();
        QElapsedTimer away;
        away.start();
        if (test.fault == Fault::killed)
            server->kill();
        else
            server->hang();
        QTest::qWait(test.awayMs);
        // The clock ran on without the server, at about the pace of the time that passed.
        const qint64 ranUs = writers[0]->processedUs() - before;
        EXPECT_GT(ranUs, away.elapsed() * 1000 / 2) << "the clock stood while the server was away";
        if (test.fault == Fault::killed)
            ASSERT_TRUE(startServer());
        else
            server->goOn();
        for (int i = 0; i < test.streams; ++i)
            EXPECT_TRUE(hears(chosenSinks[i], 5000)) << chosenSinks[i].toStdString() << " stayed silent";
        EXPECT_FALSE(hearsAnything(defaultSink, 500)) << "the sound went to the default output";
        writers.clear();
        EXPECT_TRUE(QTest::qWaitFor([] { return server->streams() == 0; }, 5000))
            << server->describeStreams().toStdString();
        if (HasFailure())
            return;
    }
}

// The outputs are kept while the server is away (the streams come back to them), follow the server once it is
// back, and a silence holds a stream on its output through a restart.
TEST_F(SoundServerLinkTest, OutputsAndSilenceFollowTheServer)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return listed("out_b"); }, 10000));
    const std::shared_ptr<SoundStream> silence = SoundServerLink::instance().openSilence("out_a");
    ASSERT_TRUE(QTest::qWaitFor([] { return server->sinksWithStreams() == QStringList{"out_a"}; }, 5000));
    EXPECT_FALSE(hearsAnything(QStringLiteral("out_a"), 300)) << "silence is heard";

    server->kill();
    ASSERT_TRUE(QTest::qWaitFor([] { return !SoundServerLink::instance().isConnected(); }, 5000));
    EXPECT_TRUE(listed("out_b"));

    // Back without the chosen outputs: the list follows, and the silence waits for its output.
    ASSERT_TRUE(startServer(false));
    EXPECT_TRUE(QTest::qWaitFor([] { return !listed("out_b"); }, 10000));
    EXPECT_EQ(server->streams(), 0);
    ASSERT_TRUE(server->addSink(QStringLiteral("out_a")));
    EXPECT_TRUE(QTest::qWaitFor([] { return listed("out_a"); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([] { return server->sinksWithStreams() == QStringList{"out_a"}; }, 10000))
        << server->describeStreams().toStdString();
}

// The media backend's own sound thread writes through the link: a clip with a tone is heard on the output
// chosen for its player.
TEST_F(SoundServerLinkTest, APlayersSoundIsHeardOnItsOutput)
{
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("tone.mp4"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                 QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                 QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=6"),
                                 QStringLiteral("-c:a"), QStringLiteral("aac"), clip}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([] { return listed("out_b"); }, 10000));
    QMediaPlayer player;
    QAudioOutput audio(outputNamed("out_b"));
    player.setAudioOutput(&audio);
    player.setSource(QUrl::fromLocalFile(clip));
    // Paused on its start first, as a local output's player waits for its first picture.
    player.pause();
    QTest::qWait(500);
    player.play();
    EXPECT_TRUE(hears(QStringLiteral("out_b"), 4000));
    EXPECT_FALSE(hearsAnything(defaultSink, 300));
    player.stop();
}
