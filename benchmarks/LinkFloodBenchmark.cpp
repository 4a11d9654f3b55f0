// How long the GUI thread stands still while a peer floods a device link, and what the log takes:
// - atem: a switcher that, after the handshake, sends reliable packets as fast as it can, each to be
//   acknowledged;
// - mos: a prompter that sends "<mos></mos>" on the lower port as fast as the link reads it, then the bytes
//   FF FE and 20 heartbeats, which must all be answered.
// The peer runs on a thread of its own with plain sockets, so that sending never counts against the link. A
// 5 ms timer on the GUI thread measures the longest stretch in which the event loop ran nothing; the
// program's log goes to a file whose size is reported.
// Usage: link_flood_benchmark [seconds of flood, default 10] [atem|mos, default both]
#include "devices/ATEMConnection.h"
#include "devices/AutoscriptClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The longest gap between ticks of a short timer on the GUI thread, and how many gaps passed 250 ms.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double gapMs = double(m_sinceTick.nsecsElapsed()) / 1e6;
            m_longestMs = std::max(m_longestMs, gapMs);
            if (gapMs > 250)
                ++m_over250;
            m_sinceTick.start();
        });
        m_sinceTick.start();
        m_timer.start(5);
    }
    double longestMs() const { return m_longestMs; }
    int over250() const { return m_over250; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
    int m_over250 = 0;
};

// The program's log lines go to a file while a case runs.
class LogToFile {
public:
    explicit LogToFile(const QString &path) : m_path(path.toLocal8Bit())
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~LogToFile() { restore(); }
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    long long bytes() const
    {
        struct stat info {};
        return ::stat(m_path.constData(), &info) == 0 ? (long long)info.st_size : -1;
    }

private:
    QByteArray m_path;
    int m_saved = -1;
};

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

quint16 boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    return ntohs(address.sin_port);
}

bool readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

void runEventLoopUntil(const std::atomic<bool> &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

struct AtemFigures {
    long long sent = 0;
    long long acknowledged = 0;
    bool handshake = false;
};

// The switcher: the hello answered, then reliable packets without pause until the deadline.
void floodAsSwitcher(int fd, double seconds, AtemFigures &figures, std::atomic<bool> &done)
{
    unsigned char datagram[2048];
    sockaddr_in client{};
    socklen_t clientSize = sizeof client;
    while (readable(fd, 5000)) {
        const ssize_t size =
            ::recvfrom(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr *>(&client), &clientSize);
        if (size >= 12 && (datagram[0] & 0x10)) {
            figures.handshake = true;
            break;
        }
    }
    if (!figures.handshake) {
        done = true;
        return;
    }
    ::connect(fd, reinterpret_cast<sockaddr *>(&client), clientSize);
    const unsigned char helloReply[20] = {0x10, 0x14, 0x13, 0x37, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0x01};
    ::send(fd, helloReply, sizeof helloReply, 0);
    while (readable(fd, 5000) && ::recv(fd, datagram, sizeof datagram, 0) >= 12 && !(datagram[0] & 0x80)) {
    }
    unsigned char packet[12] = {0x08, 0x0c, 0x80, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    quint16 id = 0;
    const auto drainAcks = [&] {
        while (::recv(fd, datagram, sizeof datagram, MSG_DONTWAIT) >= 12) {
            if (datagram[0] & 0x80)
                ++figures.acknowledged;
        }
    };
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        for (int i = 0; i < 256; ++i) {
            id = quint16(id + 1 == 0 ? 1 : id + 1);
            packet[10] = quint8(id >> 8);
            packet[11] = quint8(id);
            if (::send(fd, packet, sizeof packet, 0) == sizeof packet)
                ++figures.sent;
        }
        drainAcks();
    }
    const auto settle = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < settle) {
        readable(fd, 50);
        drainAcks();
    }
    done = true;
}

// What the window went through while a peer flooded a link.
struct FloodFigures {
    double longestMs = 0;
    int over250 = 0;
    long long logBytes = 0;
};

// With the log in a file, `start` makes the link and returns the peer's flooding thread; the event loop runs
// until the peer is done, then `end` closes the link (its last log lines count too).
FloodFigures measureFlood(const QString &logPath, std::atomic<bool> &done,
                          const std::function<std::thread()> &start, const std::function<void()> &end)
{
    FloodFigures figures;
    LogToFile log(logPath);
    std::thread peer = start();
    StallMeter stalls;
    runEventLoopUntil(done);
    peer.join();
    figures.longestMs = stalls.longestMs();
    figures.over250 = stalls.over250();
    end();
    log.restore();
    figures.logBytes = log.bytes();
    return figures;
}

int runAtem(double seconds, const QString &logPath)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in address = loopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    AtemFigures figures;
    std::atomic<bool> done = false;
    std::unique_ptr<ATEMConnection> link;
    const FloodFigures flood = measureFlood(
        logPath, done,
        [&] {
            link = std::make_unique<ATEMConnection>(QStringLiteral("127.0.0.1"), boundPort(fd), QString());
            std::thread peer(floodAsSwitcher, fd, seconds, std::ref(figures), std::ref(done));
            link->connect();
            return peer;
        },
        [&] { link->disconnect(); });
    ::close(fd);
    if (!figures.handshake) {
        std::fprintf(stderr, "atem: no hello arrived\n");
        return 1;
    }
    std::printf("atem: %.0f s flood, %lld reliable packets sent, %lld acknowledgements seen\n", seconds,
                figures.sent, figures.acknowledged);
    std::printf("atem: longest GUI-thread stall %.1f ms, stalls over 250 ms %d, log %lld bytes\n",
                flood.longestMs, flood.over250, flood.logBytes);
    return 0;
}

struct MosFigures {
    long long floodBytes = 0;
    int heartbeatsAnswered = 0;
    bool connected = false;
};

QByteArray prompterMessage(const char *body)
{
    return QByteArrayLiteral("<mos>\n  <mosID>WINPLUS</mosID>\n  <ncsID>Brevantor.NCS</ncsID>\n  ") + body +
           QByteArrayLiteral("\n</mos>\r\n");
}

// The prompter: takes the link's upper connection, connects to its lower port, floods it, and then checks
// that heartbeats after a bad byte are answered.
void floodAsPrompter(int upperListener, quint16 lowerPort, double seconds, MosFigures &figures,
                     std::atomic<bool> &done)
{
    const int upper = readable(upperListener, 5000) ? ::accept(upperListener, nullptr, nullptr) : -1;
    const int lower = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in target = loopback(lowerPort);
    figures.connected =
        upper >= 0 && ::connect(lower, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0;
    if (figures.connected) {
        QByteArray chunk;
        for (int i = 0; i < 6000; ++i)
            chunk += QByteArrayLiteral("<mos></mos>");
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            const ssize_t sent = ::send(lower, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            figures.floodBytes += sent;
        }
        QByteArray tail = QByteArrayLiteral("\xff\xfe");
        const int heartbeats = 20;
        for (int i = 0; i < heartbeats; ++i)
            tail += prompterMessage("<heartbeat>\n  </heartbeat>");
        ::send(lower, tail.constData(), size_t(tail.size()), MSG_NOSIGNAL);
        QByteArray answers;
        char buffer[65536];
        const auto answerDeadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < answerDeadline && answers.count("<heartbeat>") < heartbeats) {
            if (!readable(lower, 100))
                continue;
            const ssize_t size = ::recv(lower, buffer, sizeof buffer, 0);
            if (size <= 0)
                break;
            answers.append(buffer, size);
        }
        figures.heartbeatsAnswered = int(answers.count("<heartbeat>"));
    }
    if (upper >= 0)
        ::close(upper);
    ::close(lower);
    done = true;
}

int runMos(double seconds, const QString &logPath)
{
    // The link listens on the port below the prompter's upper port.
    int upperListener = -1;
    quint16 lowerPort = 0;
    for (int attempt = 0; attempt < 100 && lowerPort == 0; ++attempt) {
        upperListener = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in any = loopback(0);
        ::bind(upperListener, reinterpret_cast<const sockaddr *>(&any), sizeof any);
        ::listen(upperListener, 4);
        const quint16 upper = boundPort(upperListener);
        const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 below{};
        below.sin6_family = AF_INET6;
        below.sin6_port = htons(quint16(upper - 1));
        below.sin6_addr = in6addr_any;
        if (upper > 1025 && ::bind(probe, reinterpret_cast<sockaddr *>(&below), sizeof below) == 0)
            lowerPort = quint16(upper - 1);
        else
            ::close(upperListener);
        ::close(probe);
    }
    MosFigures figures;
    std::atomic<bool> done = false;
    std::unique_ptr<AutoscriptClient> client;
    const FloodFigures flood = measureFlood(
        logPath, done,
        [&] {
            client = std::make_unique<AutoscriptClient>();
            client->start(QStringLiteral("127.0.0.1"), lowerPort, QString());
            return std::thread(floodAsPrompter, upperListener, lowerPort, seconds, std::ref(figures),
                               std::ref(done));
        },
        // Its last counts of log lines go with it, into the log.
        [&] { client.reset(); });
    ::close(upperListener);
    if (!figures.connected) {
        std::fprintf(stderr, "mos: the link's ports did not come up\n");
        return 1;
    }
    std::printf(
        "mos: %.0f s flood, %.1f MB of \"<mos></mos>\" read by the link, then FF FE and 20 heartbeats: "
        "%d answered\n",
        seconds, double(figures.floodBytes) / 1e6, figures.heartbeatsAnswered);
    std::printf("mos: longest GUI-thread stall %.1f ms, stalls over 250 ms %d, log %lld bytes\n",
                flood.longestMs, flood.over250, flood.logBytes);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir dir;
    int result = 0;
    if (only.isEmpty() || only == QLatin1String("atem"))
        result |= runAtem(seconds, dir.filePath(QStringLiteral("atem.log")));
    if (only.isEmpty() || only == QLatin1String("mos"))
        result |= runMos(seconds, dir.filePath(QStringLiteral("mos.log")));
    return result;
}
