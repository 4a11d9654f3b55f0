// The program's link to the sound server: a test's own server, killed, hung and started again on the same
// socket while streams play a tone; what each output plays is listened to on the server's monitors.
#include "sound/SoundServerLink.h"
#include "ToneFormat.h"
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
        m_stream = stream;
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
    // The stream's clock as it stands now (the writer reads it only between its writes).
    qint64 clockUs() const { return m_stream->processedUSecs(); }

private:
    std::shared_ptr<SoundStream> m_stream;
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

// A clip made with ffmpeg from a lavfi source, in a folder of the test's own; empty when ffmpeg failed.
QString makeClip(const QTemporaryDir &folder, const QString &name, const QString &source,
                 const QStringList &encoding)
{
    const QString clip = folder.filePath(name);
    const QStringList arguments = QStringList{QStringLiteral("-hide_banner"),
                                              QStringLiteral("-loglevel"),
                                              QStringLiteral("error"),
                                              QStringLiteral("-f"),
                                              QStringLiteral("lavfi"),
                                              QStringLiteral("-i"),
                                              source} +
                                  encoding + QStringList{clip};
    return QProcess::execute(QStringLiteral("ffmpeg"), arguments) == 0 ? clip : QString();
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
        // An idle null output takes up to 2 s to start, more on a loaded machine: the bounds only end a wait.
        for (int i = 0; i < test.streams; ++i)
            ASSERT_TRUE(hears(chosenSinks[i], 10000)) << chosenSinks[i].toStdString();

        const qint64 before = writers[0]->clockUs();
        QElapsedTimer away;
        away.start();
        if (test.fault == Fault::killed)
            server->kill();
        else
            server->hang();
        QTest::qWait(test.awayMs);
        if (test.fault == Fault::killed)
            ASSERT_TRUE(startServer());
        else
            server->goOn();
        // The clock ran on without the server, at about the pace of the time that passed: read from the time
        // the server went to the time it was back, which a loaded machine only makes longer.
        const qint64 ranUs = writers[0]->clockUs() - before;
        EXPECT_GT(ranUs, away.elapsed() * 1000 / 2) << "the clock stood while the server was away";
        for (int i = 0; i < test.streams; ++i)
            EXPECT_TRUE(hears(chosenSinks[i], 10000)) << chosenSinks[i].toStdString() << " stayed silent";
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
    const QString clip =
        makeClip(folder, QStringLiteral("tone.mp4"), QStringLiteral("sine=frequency=440:duration=6"),
                 {QStringLiteral("-c:a"), QStringLiteral("aac")});
    ASSERT_FALSE(clip.isEmpty());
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

// A clip's channels are heard where they are meant to be: a 5.1 or 7.1 clip played on a stereo output puts a
// tone in one channel on that channel's side, and an eight-channel clip is heard at all.
TEST_F(SoundServerLinkTest, AClipsChannelsAreHeardInTheirPlaces)
{
    using Side = SinkListener::Side;
    struct Case {
        const char *name;
        QString layout;
        int channels;
        // The channel with the tone, in the layout's own order (FFmpeg's: FL FR FC LFE BL BR, then SL SR).
        int toneChannel;
        QString file;
        QStringList encoding;
        // Where it is heard: both sides, or one of them with the other silent. (The server mixes a back or
        // side channel into a stereo output far softer than a front one: the tone is loud.)
        Side side;
    };
    const QStringList aac{QStringLiteral("-c:a"), QStringLiteral("aac")};
    const QStringList pcmFloat{QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")};
    const QString surround = QStringLiteral("5.1");
    const QString surround7 = QStringLiteral("7.1");
    const Case cases[] = {
        {"5.1 AAC, front left", surround, 6, 0, QStringLiteral("a.mp4"), aac, Side::left},
        {"5.1 AAC, front right", surround, 6, 1, QStringLiteral("b.mp4"), aac, Side::right},
        {"5.1 AAC, centre", surround, 6, 2, QStringLiteral("c.mp4"), aac, Side::both},
        {"5.1 AAC, back right", surround, 6, 5, QStringLiteral("d.mp4"), aac, Side::right},
        {"7.1 AAC, front right", surround7, 8, 1, QStringLiteral("e.mp4"), aac, Side::right},
        {"7.1 AAC, side left", surround7, 8, 6, QStringLiteral("f.mp4"), aac, Side::left},
        {"7.1 float in mov, side right", surround7, 8, 7, QStringLiteral("g.mov"), pcmFloat, Side::right},
        {"7.1 float in mkv, front right", surround7, 8, 1, QStringLiteral("h.mkv"), pcmFloat, Side::right},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(QTest::qWaitFor([] { return listed("out_b"); }, 10000));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QStringList expressions;
        for (int channel = 0; channel < test.channels; ++channel)
            expressions.append(channel == test.toneChannel ? QStringLiteral("0.9*sin(2*PI*440*t)")
                                                           : QStringLiteral("0"));
        const QString clip =
            makeClip(folder, test.file,
                     QStringLiteral("aevalsrc=exprs=%1:channel_layout=%2:sample_rate=48000:duration=8")
                         .arg(expressions.join(QLatin1Char('|')), test.layout),
                     test.encoding);
        ASSERT_FALSE(clip.isEmpty());
        QMediaPlayer player;
        QAudioOutput audio(outputNamed("out_b"));
        player.setAudioOutput(&audio);
        player.setSource(QUrl::fromLocalFile(clip));
        player.play();
        const Side heard = test.side == Side::both ? Side::left : test.side;
        const Side silent = test.side == Side::left ? Side::right : Side::left;
        EXPECT_TRUE(SinkListener::hears(QStringLiteral("out_b"), 10000, server->address(), heard))
            << "not heard on its side";
        if (test.side == Side::both)
            EXPECT_TRUE(SinkListener::hears(QStringLiteral("out_b"), 3000, server->address(), Side::right));
        else
            EXPECT_FALSE(SinkListener::hearsAnything(QStringLiteral("out_b"), 500, server->address(), silent))
                << "heard on the other side";
        player.stop();
        if (HasFailure())
            return;
    }
}

// Sound handed over in one write longer than the server takes at a time is heard whole: the clock counts no
// sound that never reached the server.
TEST_F(SoundServerLinkTest, ALongWriteIsHeardWhole)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(8);
    format.setSampleFormat(QAudioFormat::Float);
    constexpr int toneMs = 400;
    const qsizetype bytes = format.bytesForDuration(toneMs * 1000);
    std::vector<float> tone(size_t(bytes / qsizetype(sizeof(float))));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i / 8) / 48000));

    ASSERT_TRUE(QTest::qWaitFor([] { return listed("out_a"); }, 10000));
    // A buffer that takes the whole tone at once (the server keeps about half of it on its side).
    const std::shared_ptr<SoundStream> stream =
        SoundServerLink::instance().openStream("out_a", format, format.bytesForDuration(2000000));
    ASSERT_TRUE(QTest::qWaitFor([] { return server->sinksWithStreams() == QStringList{"out_a"}; }, 10000));
    // The program has the server's stream by now (its answer comes right after the server made it).
    QTest::qWait(1000);
    qint64 taken = -1;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        taken = stream->write(reinterpret_cast<const char *>(tone.data()), bytes);
        // Silence after it, as a player goes on: the server starts once its buffer is full.
        const std::vector<char> silence(size_t(format.bytesForDuration(20000)), 0);
        for (int i = 0; i < 300; ++i) {
            stream->write(silence.data(), qint64(silence.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const std::vector<double> levels =
        SinkListener::listen(QStringLiteral("out_a"), 4000, server->address(), false);
    writer.join();
    EXPECT_EQ(taken, bytes);
    const auto loud = std::count_if(levels.cbegin(), levels.cend(),
                                    [](double level) { return level >= SinkListener::heardLevel; });
    EXPECT_GE(loud, toneMs / 10 - 3) << "of " << toneMs / 10 << " blocks of 10 ms";
    EXPECT_LE(loud, toneMs / 10 + 3);
}

// A server that hangs for longer than the sound library waits for an answer (30 s) stays a server that hangs:
// the clock runs on through all of it, and the sound is heard again once the server goes on.
TEST_F(SoundServerLinkTest, AServerThatHangsLongerThanTheLibraryWaitsHoldsUpNothing)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return listed("out_a"); }, 10000));
    ToneWriter writer(SoundServerLink::instance().openStream("out_a", toneFormat()));
    ASSERT_TRUE(hears(QStringLiteral("out_a"), 10000));

    server->hang();
    QElapsedTimer hung;
    hung.start();
    // The clock may stand at the hang's start, until the hang is found; from then on it never stands.
    QTest::qWait(1000);
    qint64 lastUs = writer.clockUs();
    qint64 lastMovedMs = hung.elapsed();
    qint64 longestStandMs = 0;
    qint64 longestStandAtMs = 0;
    while (hung.elapsed() < 45000) {
        QTest::qWait(20);
        const qint64 nowUs = writer.clockUs();
        const qint64 nowMs = hung.elapsed();
        if (nowUs > lastUs) {
            lastUs = nowUs;
            lastMovedMs = nowMs;
        } else if (nowMs - lastMovedMs > longestStandMs) {
            longestStandMs = nowMs - lastMovedMs;
            longestStandAtMs = lastMovedMs;
        }
    }
    server->goOn();
    EXPECT_LT(longestStandMs, 400) << "the clock stood " << longestStandMs << " ms from " << longestStandAtMs
                                   << " ms into the hang";
    EXPECT_TRUE(hears(QStringLiteral("out_a"), 10000)) << "not heard again after the hang";
    EXPECT_FALSE(hearsAnything(defaultSink, 500));
}
