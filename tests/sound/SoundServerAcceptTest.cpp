// The program's link to the sound server when the server dies just as it sets up a connection's shared-memory
// ring: a relay between the two cuts the connection at that moment, cycle after cycle, while another thread
// writes into the link. What is heard at the end is listened to on the server's monitors.
#include "ToneFormat.h"
#include "sound/SoundServerLink.h"
#include "support/PrivateSoundServer.h"
#include "support/SinkListener.h"
#include "support/SoundServerRelay.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A call into the link returns within microseconds, or within what the link's thread takes to handle one
// event from the server: one that has not returned after this long never will.
constexpr int callBoundMs = 20000;
// The link tries the server again half a second after a loss; the rest is for a machine under heavy load.
constexpr int reconnectBoundMs = 15000;
// Each cycle costs two of the link's half-second pauses (the loss of the good connection, then the cut).
constexpr int cycles = 30;

const QString defaultSink = QStringLiteral("lumastage_null");
const QString chosenSink = QStringLiteral("out_a");

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Calls the link from a thread of its own, as the media backend's sound thread does: a 440 Hz tone written
// into a stream on the output as far as the stream takes it, and on request a stream opened, written to and
// closed. A frozen link holds its caller for good and nothing else would end the test: a call that has not
// returned within callBoundMs ends the process with a message, and the server's process with it (it would
// outlive the test and hold the test's output open, so that the test runner waits for it).
class LinkCaller {
public:
    LinkCaller(const QByteArray &output, pid_t serverPid) : m_output(output), m_serverPid(serverPid)
    {
        m_thread = std::thread([this] { callOn(); });
        m_watchdog = std::thread([this] { watch(); });
    }
    ~LinkCaller()
    {
        m_stopping = true;
        // The watchdog keeps watching until the last call returned.
        m_thread.join();
        {
            const std::lock_guard lock(m_mutex);
            m_joined = true;
        }
        m_watchdogStop.notify_all();
        m_watchdog.join();
    }

    void openOne() { ++m_opensWanted; }
    int opened() const { return m_opened; }
    // Named in the message when the link froze.
    void setCycle(int cycle) { m_cycle = cycle; }

private:
    template <typename Call> auto call(const char *what, Call &&made)
    {
        m_callName = what;
        m_callSince = nowMs();
        auto result = made();
        m_callSince = 0;
        return result;
    }
    void callOn()
    {
        SoundServerLink &link = SoundServerLink::instance();
        const QAudioFormat format = toneFormat();
        std::shared_ptr<SoundStream> stream =
            call("SoundServerLink::openStream", [&] { return link.openStream(m_output, format); });
        std::vector<qint16> block;
        qint64 frame = 0;
        while (!m_stopping) {
            const qint64 free = call("SoundStream::bytesFree", [&] { return stream->bytesFree(); });
            if (free >= 4) {
                block.resize(size_t(free / 2));
                for (size_t i = 0; i < block.size() / 2; ++i) {
                    const auto sample =
                        qint16(8000 * std::sin(2 * M_PI * 440 * double(frame + qint64(i)) / 48000));
                    block[2 * i] = block[2 * i + 1] = sample;
                }
                const qint64 taken = call("SoundStream::write", [&] {
                    return stream->write(reinterpret_cast<const char *>(block.data()),
                                         qint64(block.size() * 2));
                });
                frame += taken / 4;
            }
            call("SoundStream::processedUSecs", [&] { return stream->processedUSecs(); });
            if (m_opened < m_opensWanted) {
                std::shared_ptr<SoundStream> other =
                    call("SoundServerLink::openStream", [&] { return link.openStream(m_output, format); });
                const std::vector<char> silence(size_t(format.bytesForDuration(10000)), 0);
                call("SoundStream::write",
                     [&] { return other->write(silence.data(), qint64(silence.size())); });
                call("SoundStream::bytesFree", [&] { return other->bytesFree(); });
                call("SoundStream::processedUSecs", [&] { return other->processedUSecs(); });
                call("~SoundStream", [&] {
                    other.reset();
                    return 0;
                });
                ++m_opened;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        call("~SoundStream", [&] {
            stream.reset();
            return 0;
        });
    }
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_watchdogStop.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_joined; })) {
            const qint64 since = m_callSince;
            if (since != 0 && nowMs() - since > callBoundMs) {
                std::cerr << "The sound server link froze in cycle " << m_cycle << ": " << m_callName.load()
                          << " has not returned for " << callBoundMs / 1000 << " s." << std::endl;
                if (m_serverPid > 0)
                    ::kill(m_serverPid, SIGKILL);
                std::_Exit(3);
            }
        }
    }

    const QByteArray m_output;
    const pid_t m_serverPid;
    std::atomic<int> m_opensWanted{0};
    std::atomic<int> m_opened{0};
    std::atomic<int> m_cycle{0};
    std::atomic<const char *> m_callName{""};
    // When the call under way began; 0 between calls.
    std::atomic<qint64> m_callSince{0};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_watchdogStop;
    bool m_joined = false;
    std::thread m_thread;
    std::thread m_watchdog;
};

// The process's open descriptors, each told apart from any other open now or before under the same number:
// the descriptors of a connection that ended are taken again by the next one.
QSet<QString> openDescriptors(pid_t pid)
{
    QSet<QString> result;
    std::error_code error;
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        char target[256] = {};
        struct stat status {};
        if (readlink(path.c_str(), target, sizeof target - 1) < 0 || ::stat(path.c_str(), &status) != 0)
            continue;
        // Every eventfd is open on one and the same inode: its id tells them apart.
        QByteArray eventId;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(QString::fromStdString(name)));
        if (info.open(QIODevice::ReadOnly))
            for (const QByteArray &line : info.readAll().split('\n'))
                if (line.startsWith("eventfd-id:"))
                    eventId = line;
        result.insert(QStringLiteral("%1 -> %2 inode %3 %4")
                          .arg(QString::fromStdString(name), QString::fromLocal8Bit(target))
                          .arg(quint64(status.st_ino))
                          .arg(QString::fromLatin1(eventId)));
    }
    return result;
}

} // namespace

// A server that dies a moment after it accepted the link's connection, as it sets up the connection's ring
// (its command to take the ring and the ring's memory reach the program, whose answer finds the connection
// gone), must leave the link as it leaves it at any other moment: it connects again, and a caller on another
// thread is never held up. Afterwards the link's connection holds no ring on the server, and its sound is
// heard.
TEST(SoundServerAcceptTest, TheLinkComesBackWhenTheServerDiesAsItSetsUpTheRing)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.start(defaultSink, {chosenSink}));
    SoundServerRelay relay(server.address());
    qputenv("PULSE_SERVER", relay.address().toUtf8());
    SoundServerLink &link = SoundServerLink::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.isConnected(); }, reconnectBoundMs));
    LinkCaller caller(chosenSink.toUtf8(), relay.serverPid());

    for (int cycle = 1; cycle <= cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        caller.setCycle(cycle);
        relay.cutNextAtRingSetUp();
        relay.cutAll();
        // The link lost its connection, tried again, and that attempt was cut as the server set up its ring.
        ASSERT_TRUE(QTest::qWaitFor([&] { return relay.cuts() == cycle; }, reconnectBoundMs))
            << "the link did not try the server again after it died";
        ASSERT_TRUE(QTest::qWaitFor([&] { return link.isConnected(); }, reconnectBoundMs))
            << "the link did not connect again after the server died as it set up the ring";
        const int opened = caller.opened();
        caller.openOne();
        ASSERT_TRUE(QTest::qWaitFor([&] { return caller.opened() > opened; }, 2 * callBoundMs));
    }

    // The link's connection holds one descriptor on the server, its socket: not the two eventfds of a ring.
    relay.setRefusing(true);
    relay.cutAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.isConnected(); }, reconnectBoundMs));
    const QSet<QString> before = openDescriptors(relay.serverPid());
    ASSERT_FALSE(before.isEmpty());
    relay.setRefusing(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.isConnected(); }, reconnectBoundMs));
    const QSet<QString> added = openDescriptors(relay.serverPid()) - before;
    EXPECT_EQ(added.size(), 1) << "the server opened for the link's connection: "
                               << added.values().join(QStringLiteral(", ")).toStdString()
                               << " (rings set up: " << relay.rings() << ", of them cut: " << relay.ringsCut()
                               << ")";

    EXPECT_TRUE(SinkListener::hears(chosenSink, 10000, server.address()))
        << "the tone written through the link is not heard on its output";
    EXPECT_FALSE(SinkListener::hearsAnything(defaultSink, 300, server.address()))
        << "the tone is heard on the default output";
}
