// The playout-server end of the GO benchmarks: a plain socket on loopback in the benchmark's own process,
// polled right after the timed call, and the percentiles of the figures. The loopback listener also serves
// the window benchmarks' own servers.
#pragma once

#include "devices/CasparCGClient.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// How the listener's accept waits: polled, for a benchmark that turns its event loop in between, or blocking,
// for a server on a thread of its own.
enum class AcceptMode { polled, blocking };

// A listening socket on a free loopback port (left in port), with room for backlog connections that are not
// yet accepted; the benchmark exits when it cannot listen.
inline int listenOnLoopback(quint16 &port, int backlog = 1, AcceptMode mode = AcceptMode::polled)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    port = ntohs(address.sin_port);
    if (mode == AcceptMode::polled)
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// Reads until the received bytes end in CR LF; while nothing has arrived the link's event loop gets a turn,
// so a link that writes only from its event loop is measured too (and shows up as slow).
inline bool readLine(int fd, std::vector<char> &buffer)
{
    buffer.clear();
    char chunk[4096];
    for (int spins = 0; spins < 100000; ++spins) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, spins == 0 ? 0 : 1) > 0) {
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count <= 0)
                return false;
            buffer.insert(buffer.end(), chunk, chunk + count);
            if (buffer.size() >= 2 && buffer[buffer.size() - 2] == '\r' && buffer.back() == '\n')
                return true;
            continue;
        }
        QCoreApplication::processEvents();
    }
    return false;
}

template <typename Condition> bool waitFor(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Writes all the bytes to a blocking socket, or as much as it takes before the peer goes.
inline void writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (wrote <= 0)
            return;
        sent += wrote;
    }
}

// A TCP server on loopback on threads of the benchmark's own, so that serving never counts against the
// window: each connection is handed to `serve` on a thread of its own, which reads and writes it as it likes
// (the socket is closed after it returns). Ends every connection and joins every thread when it goes.
class ServerThreads {
public:
    explicit ServerThreads(std::function<void(int client)> serve) : m_serve(std::move(serve))
    {
        m_fd = listenOnLoopback(m_port, 64, AcceptMode::blocking);
        m_acceptor = std::thread([this] { accept(); });
    }
    ~ServerThreads()
    {
        m_stopping = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_acceptor.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int client : m_clients)
            ::shutdown(client, SHUT_RDWR);
        for (std::thread &served : m_served)
            served.join();
    }
    ServerThreads(const ServerThreads &) = delete;
    ServerThreads &operator=(const ServerThreads &) = delete;

    quint16 port() const { return m_port; }

private:
    void accept()
    {
        while (!m_stopping) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_clients.push_back(client);
            m_served.emplace_back([this, client] {
                m_serve(client);
                ::close(client);
            });
        }
    }

    std::function<void(int client)> m_serve;
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::list<int> m_clients;
    std::list<std::thread> m_served;
};

inline double percentile(const std::vector<double> &sorted, double fraction)
{
    const size_t index = std::min(sorted.size() - 1, size_t(fraction * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

// The playout link's connection on the listening socket, once the hub reports the link up; -1 when that does
// not happen in time. Small lines go out at once (no Nagle delay), as the link's own end sends them.
inline int acceptWhenLinked(int listenFd, const std::function<bool()> &linkUp, int timeoutMs = 5000)
{
    int peerFd = -1;
    const bool connected = waitFor(
        [&] {
            if (peerFd < 0)
                peerFd = ::accept(listenFd, nullptr, nullptr);
            return peerFd >= 0 && linkUp();
        },
        timeoutMs);
    if (!connected)
        return -1;
    const int noDelay = 1;
    ::setsockopt(peerFd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return peerFd;
}

// Sends standard output to /dev/null, where the hub's and the engine's diagnostics go while the runs last,
// and returns a descriptor of the real one for the figures.
inline int silenceStdout()
{
    std::fflush(stdout);
    const int savedStdout = ::dup(STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::close(devNull);
    return savedStdout;
}

// Sends standard output back to the real one that silenceStdout saved, for the figures.
inline void restoreStdout(int savedStdout)
{
    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
}

// Ends a run that went wrong: standard output back, the message (with the run's number) on standard error,
// and the benchmark's exit code.
inline int restoreStdoutAndFail(int savedStdout, const char *message, int run)
{
    restoreStdout(savedStdout);
    std::fprintf(stderr, message, run);
    return 1;
}

// Makes the loopback listener the hub's only playout server and links it. The accepted connection is left in
// peerFd, -1 when the link did not come up in time.
inline Device linkBenchServer(CasparCGClient &hub, int listenFd, quint16 port, int &peerFd)
{
    Device server;
    server.name = QStringLiteral("Bench");
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    hub.setDevices({server});
    hub.connectAll();
    peerFd = acceptWhenLinked(listenFd, [&] { return hub.connectionStates().value(server.id); });
    return server;
}

} // namespace bench
