// The guard that holds a drain's late answer back from a deleted Qt sound sink, against the test session's
// sound server.
#include "devices/PulseAudioDrainGuard.h"
#include "support/PulseAudioClient.h"

#include <QVersionNumber>
#include <atomic>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

const void *objectOf(const void *address)
{
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

void inThisExecutable() {}

// A playback stream of silence on the default output, connected.
class PlaybackStream {
public:
    explicit PlaybackStream(PulseAudioClient &client) : m_client(client)
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
        const PulseAudioClient::Lock lock(client.loop());
        m_stream = pa_stream_new(client.context(), "drain", &spec, nullptr);
        pa_stream_set_state_callback(m_stream, PulseAudioClient::signalStream, client.loop());
        pa_stream_connect_playback(m_stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr);
        client.waitLocked([this] { return !PA_STREAM_IS_GOOD(state()) || state() == PA_STREAM_READY; });
    }
    ~PlaybackStream()
    {
        const PulseAudioClient::Lock lock(m_client.loop());
        if (state() == PA_STREAM_READY)
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }

    pa_stream *stream() const { return m_stream; }
    pa_stream_state_t state() const { return pa_stream_get_state(m_stream); }
    // Silence of that length; called under the lock.
    void writeSilence(int milliseconds)
    {
        const std::vector<char> silence(size_t(48 * 4 * milliseconds), 0);
        pa_stream_write(m_stream, silence.data(), silence.size(), nullptr, 0, PA_SEEK_RELATIVE);
    }

private:
    PulseAudioClient &m_client;
    pa_stream *m_stream = nullptr;
};

struct DrainAnswer {
    pa_threaded_mainloop *loop = nullptr;
    std::atomic<int> answers{0};
};

void noteAnswer(pa_stream *, int, void *data)
{
    auto *answer = static_cast<DrainAnswer *>(data);
    ++answer->answers;
    PulseAudioClient::signal(answer->loop);
}

} // namespace

// Where the sound library's users look them up: in the program, ahead of the library's own, whatever the
// linker's defaults; and the library's own is found behind each. The drain guard, the sink's write guard and
// the reconnect guard alike.
TEST(PulseAudioDrainGuardTest, TheGuardsAreTheExecutablesOwn)
{
    const void *executable = objectOf(reinterpret_cast<const void *>(&inThisExecutable));
    ASSERT_NE(executable, nullptr);
    for (const char *name :
         {"pa_stream_drain", "pa_stream_disconnect", "pa_stream_begin_write", "pa_stream_write",
          "pa_context_connect", "pa_threaded_mainloop_wait"}) {
        SCOPED_TRACE(name);
        const void *function = dlsym(RTLD_DEFAULT, name);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(objectOf(function), executable) << "the sound library's own is bound";
        const void *library = dlsym(RTLD_NEXT, name);
        EXPECT_NE(library, nullptr) << "the sound library's own is not behind it";
        EXPECT_NE(library, function);
    }
}

// Qt 6.5.1 mended the race; there the guard would only keep the callback's data from being freed.
TEST(PulseAudioDrainGuardTest, StandsAsideFromQtSixFiveOne)
{
    const struct {
        const char *version;
        bool needed;
    } cases[] = {{"6.4.2", true},   {"6.5.0", true},   {"6.5.1", false},
                 {"6.5.10", false}, {"6.10.0", false}, {"7.0.0", false}};
    for (const auto &entry : cases)
        EXPECT_EQ(pulseAudioDrainGuardNeeded(QVersionNumber::fromString(QLatin1String(entry.version))),
                  entry.needed)
            << entry.version;
}

// A stream that is still connected hears its drain's answer; a drain whose stream is disconnected first
// reaches nobody, and the guard keeps nothing of it, whether the sound library answers it or cancels it along
// with the stream.
TEST(PulseAudioDrainGuardTest, AnswersReachConnectedStreamsOnlyAndNothingStaysBehind)
{
    PulseAudioClient client;
    ASSERT_TRUE(client.connected()) << "sound server of the test session missing";
    const std::size_t pendingBefore = pendingPulseAudioDrains();
    {
        PlaybackStream playing(client);
        ASSERT_EQ(playing.state(), PA_STREAM_READY);
        DrainAnswer answer{client.loop()};
        const PulseAudioClient::Lock lock(client.loop());
        playing.writeSilence(20);
        pa_operation_unref(pa_stream_drain(playing.stream(), noteAnswer, &answer));
        client.waitLocked([&] { return answer.answers > 0; });
        EXPECT_EQ(answer.answers, 1);
    }
    EXPECT_EQ(pendingPulseAudioDrains(), pendingBefore);

    constexpr int closedStreams = 12;
    DrainAnswer lateAnswer{client.loop()};
    for (int closed = 0; closed < closedStreams; ++closed) {
        PlaybackStream closing(client);
        ASSERT_EQ(closing.state(), PA_STREAM_READY);
        const PulseAudioClient::Lock lock(client.loop());
        // Qt's sink drains at every underflow. The sound server keeps only the latest drain of a stream,
        // so the earlier one is never answered: the sound library cancels it when the stream goes.
        closing.writeSilence(500);
        pa_operation_unref(pa_stream_drain(closing.stream(), noteAnswer, &lateAnswer));
        pa_operation_unref(pa_stream_drain(closing.stream(), noteAnswer, &lateAnswer));
        pa_stream_disconnect(closing.stream());
        client.waitLocked([&] { return !PA_STREAM_IS_GOOD(closing.state()); });
    }
    // A last stream's answer comes after every earlier one would have.
    {
        PlaybackStream last(client);
        DrainAnswer answer{client.loop()};
        const PulseAudioClient::Lock lock(client.loop());
        pa_operation_unref(pa_stream_drain(last.stream(), noteAnswer, &answer));
        client.waitLocked([&] { return answer.answers > 0; });
    }
    EXPECT_EQ(lateAnswer.answers, 0);
    EXPECT_EQ(pendingPulseAudioDrains(), pendingBefore);
}
