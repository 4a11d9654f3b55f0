// The HTTP server under load: /api/status of a 200-cue show against Debian's nginx serving the same body from
// a file (one connection per request on both), and GO by an HTTP request on a new connection to the PLAY
// bytes arriving at a loopback playout server, idle, while the status load runs and from the load's own
// address (500 GOs, the refused ones counted); and a wrong-PIN flood
// from one address while a button controller on another sends GO every 100 ms.
//
// Needs wrk and nginx from Debian (apt-get install wrk nginx-light); run on demand:
//   build/benchmarks/webdashboard_benchmark [seconds-per-load-run] [go-samples]
// The server's control routes run in this process's event loop on the main thread, as in the program; the GO
// client, the flood and the playout peer are plain sockets on worker threads. The GO client sends from
// 127.0.0.2 as a button controller on its own address would: the load and the flood come from others.
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "remote/WebDashboardServer.h"

#include "LoopbackServerSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

quint16 freePort()
{
    quint16 port = 0;
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

// Reads until the bytes end in CR LF or the time runs out.
bool readLine(int fd, int timeoutMs)
{
    std::vector<char> buffer;
    char chunk[4096];
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count <= 0)
            return false;
        buffer.insert(buffer.end(), chunk, chunk + count);
        if (buffer.size() >= 2 && buffer[buffer.size() - 2] == '\r' && buffer.back() == '\n')
            return true;
    }
    return false;
}

const in_addr_t controllerAddress = htonl(INADDR_LOOPBACK + 1);
const in_addr_t floodAddress = htonl(INADDR_LOOPBACK + 2);

int socketFrom(in_addr_t from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = from;
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    return fd;
}

sockaddr_in loopbackPort(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// One request on a new connection; the reply is read to the end so the server's close is part of it.
bool httpRequest(quint16 port, const char *target, bool waitForReply, in_addr_t from = htonl(INADDR_LOOPBACK))
{
    const int fd = socketFrom(from);
    const sockaddr_in address = loopbackPort(port);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    char request[256];
    const int length = std::snprintf(
        request, sizeof request, "GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Remote-PIN: 7093\r\n\r\n", target);
    const bool sent = ::write(fd, request, size_t(length)) == length;
    if (sent && waitForReply) {
        char chunk[4096];
        while (::read(fd, chunk, sizeof chunk) > 0) {
        }
    }
    ::close(fd);
    return sent;
}

QList<Cue> showOf(int count, const QUuid &deviceID)
{
    QList<Cue> cues;
    for (int i = 0; i < count; ++i) {
        Cue cue;
        cue.title = QStringLiteral("Cue %1 — \"opening\" titles").arg(i);
        cue.notes = QStringLiteral("Camera 2 wide, presenter enters from the left");
        cue.cueType = CueType::instart;
        cue.targetDeviceID = deviceID;
        cue.mediaName = QStringLiteral("SUB/CLIP_%1_720P50").arg(i);
        cue.duration = 30;
        cues.append(cue);
    }
    return cues;
}

struct WrkFigures {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    QString raw;
};

double toMs(const QString &value, const QString &unit)
{
    const double number = value.toDouble();
    if (unit == QLatin1String("us"))
        return number / 1000.0;
    if (unit == QLatin1String("s"))
        return number * 1000.0;
    return number;
}

// wrk runs beside the event loop, which keeps serving while it waits.
WrkFigures runWrk(const QString &url, int seconds)
{
    QProcess wrk;
    wrk.setProcessChannelMode(QProcess::MergedChannels);
    wrk.start(QStringLiteral("wrk"),
              {QStringLiteral("-t2"), QStringLiteral("-c16"), QStringLiteral("-d%1s").arg(seconds),
               QStringLiteral("--latency"), QStringLiteral("-H"), QStringLiteral("Connection: close"), url});
    if (!wrk.waitForStarted(5000)) {
        std::fprintf(stderr, "wrk did not start: install it (apt-get install wrk)\n");
        std::exit(1);
    }
    waitFor([&] { return wrk.state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
    WrkFigures figures;
    figures.raw = QString::fromUtf8(wrk.readAll());
    const QRegularExpressionMatch rps =
        QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(figures.raw);
    const QRegularExpressionMatch p99 =
        QRegularExpression(QStringLiteral("99%\\s+([0-9.]+)(us|ms|s)")).match(figures.raw);
    figures.requestsPerSecond = rps.captured(1).toDouble();
    figures.p99Ms = toMs(p99.captured(1), p99.captured(2));
    return figures;
}

// Reads the reply to its end and says whether it was a 200.
bool readOk(int fd)
{
    std::string reply;
    char chunk[4096];
    for (ssize_t count = 0; (count = ::read(fd, chunk, sizeof chunk)) > 0;)
        reply.append(chunk, size_t(count));
    return reply.rfind("HTTP/1.1 200", 0) == 0;
}

// GO over HTTP on a new connection each time from the controller's address (or from), timed from the
// request's write to the PLAY line at the peer; spacingMs apart when given. With refused given, a GO that
// brings no PLAY or no 200 is counted there and the samples go on.
std::function<void()> diagnose;
std::vector<double> goSamples(quint16 httpPort, int peerFd, int samples, int cueCount, int spacingMs = 0,
                              const std::atomic<bool> *stop = nullptr, in_addr_t from = controllerAddress,
                              int *refused = nullptr)
{
    std::vector<double> micros;
    static const char playReply[] = "202 PLAY OK\r\n";
    static const char stopReply[] = "202 STOP OK\r\n";
    // Whatever ran before, start from an idle show.
    httpRequest(httpPort, "/api/stop", true, controllerAddress);
    if (readLine(peerFd, 1000))
        (void)!::write(peerFd, stopReply, sizeof stopReply - 1);
    int onAir = -1;
    const int warmUp = spacingMs > 0 ? 0 : 50;
    for (int run = 0; run < samples + warmUp && !(stop && *stop); ++run) {
        if (spacingMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(spacingMs));
        if (onAir + 1 >= cueCount) {
            // At the last cue GO only stops the clock: start the show over, untimed.
            httpRequest(httpPort, "/api/stop", true, controllerAddress);
            if (!readLine(peerFd, 5000)) {
                std::fprintf(stderr, "GO samples ended early: no STOP at the playout peer within 5 s\n");
                break;
            }
            (void)!::write(peerFd, stopReply, sizeof stopReply - 1);
            onAir = -1;
        }
        const Clock::time_point start = Clock::now();
        if (refused) {
            // The reply is read after the PLAY has been timed, so that a refused GO is seen.
            const int fd = socketFrom(from);
            const sockaddr_in address = loopbackPort(httpPort);
            static const char request[] =
                "GET /api/go HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Remote-PIN: 7093\r\n\r\n";
            const bool sent =
                ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                ::write(fd, request, sizeof request - 1) == qint64(sizeof request - 1);
            const bool arrived = sent && readLine(peerFd, 2000);
            const Clock::time_point end = Clock::now();
            if (arrived) {
                ++onAir;
                (void)!::write(peerFd, playReply, sizeof playReply - 1);
            }
            const bool ok = sent && readOk(fd);
            ::close(fd);
            if (!arrived || !ok) {
                ++*refused;
                continue;
            }
            if (run >= warmUp)
                micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            continue;
        }
        if (!httpRequest(httpPort, "/api/go", false, controllerAddress)) {
            std::fprintf(stderr, "GO samples ended early: the GO request could not be sent (%s)\n",
                         std::strerror(errno));
            break;
        }
        const bool arrived = readLine(peerFd, 5000);
        const Clock::time_point end = Clock::now();
        if (!arrived) {
            std::fprintf(stderr,
                         "GO samples ended early: no PLAY at the playout peer within 5 s (GO %d, cue %d)\n",
                         run, onAir + 1);
            if (diagnose)
                diagnose();
            break;
        }
        ++onAir;
        (void)!::write(peerFd, playReply, sizeof playReply - 1);
        if (run >= warmUp)
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    return micros;
}

struct FloodCounts {
    int checked = 0; // 401: the PIN was looked at
    int refused = 0; // 429: answered at once without a look
    int closed = 0;  // no reply: the connection was not taken
};

// Keeps `parallel` wrong-PIN requests from one address open at all times for `seconds`, each on its own
// connection, and sorts the answers.
FloodCounts wrongPinFlood(quint16 httpPort, int parallel, int seconds)
{
    struct Attempt {
        int fd = -1;
        std::string reply;
    };
    FloodCounts counts;
    std::vector<Attempt> attempts(static_cast<size_t>(parallel));
    int guess = 0;
    const auto open = [&](Attempt &attempt) {
        attempt.fd = socketFrom(floodAddress);
        attempt.reply.clear();
        ::fcntl(attempt.fd, F_SETFL, O_NONBLOCK);
        const sockaddr_in address = loopbackPort(httpPort);
        ::connect(attempt.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    };
    const auto finish = [&](Attempt &attempt) {
        if (attempt.reply.rfind("HTTP/1.1 401", 0) == 0)
            ++counts.checked;
        else if (attempt.reply.rfind("HTTP/1.1 429", 0) == 0)
            ++counts.refused;
        else
            ++counts.closed;
        ::close(attempt.fd);
        attempt.fd = -1;
    };
    std::vector<bool> sent(static_cast<size_t>(parallel), false);
    for (Attempt &attempt : attempts)
        open(attempt);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<pollfd> fds(static_cast<size_t>(parallel));
    while (Clock::now() < end) {
        for (size_t i = 0; i < attempts.size(); ++i)
            fds[i] = pollfd{attempts[i].fd, short(sent[i] ? POLLIN : POLLOUT), 0};
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        for (size_t i = 0; i < attempts.size(); ++i) {
            Attempt &attempt = attempts[i];
            if (fds[i].revents == 0)
                continue;
            if (!sent[i]) {
                // Never the right PIN.
                int pin = guess++ % 9999;
                if (pin >= 7093)
                    ++pin;
                char request[160];
                const int length = std::snprintf(request, sizeof request,
                                                 "GET /api/go HTTP/1.1\r\nX-Remote-PIN: %04d\r\n\r\n", pin);
                if (::write(attempt.fd, request, size_t(length)) == length) {
                    sent[i] = true;
                    continue;
                }
            } else {
                char chunk[1024];
                const ssize_t count = ::read(attempt.fd, chunk, sizeof chunk);
                if (count > 0) {
                    attempt.reply.append(chunk, size_t(count));
                    continue;
                }
                if (count < 0 && errno == EAGAIN)
                    continue;
            }
            finish(attempt);
            sent[i] = false;
            open(attempt);
        }
    }
    for (Attempt &attempt : attempts)
        ::close(attempt.fd);
    return counts;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int cueCount = 200;

    QTemporaryDir work;
    QSettings settings(work.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);

    quint16 amcpPort = 0;
    const int listenFd = listenOnLoopback(amcpPort);
    ::fcntl(listenFd, F_SETFL, O_NONBLOCK);

    const int savedStdout = silenceStdout();
    const auto say = [&](const QString &line) {
        const QByteArray bytes = line.toUtf8() + '\n';
        (void)!::write(savedStdout, bytes.constData(), size_t(bytes.size()));
    };

    SystemEngineClock clock;
    CueListViewModel model(&settings, &clock);
    int peerFd = -1;
    const Device server = linkBenchServer(*model.casparClient(), listenFd, amcpPort, peerFd);
    if (peerFd < 0) {
        say(QStringLiteral("the playout link did not come up"));
        return 1;
    }
    model.setCues(showOf(cueCount, server.id));

    WebDashboardServer web(&settings, &clock);
    web.loadSettings();
    web.setListenAddress(QHostAddress::LocalHost);
    web.setPort(freePort());
    web.start(&model);
    if (!web.isRunning()) {
        say(QStringLiteral("the HTTP server did not start"));
        return 1;
    }
    const quint16 httpPort = web.listeningPort();
    diagnose = [&] {
        std::fprintf(stderr, "  show at %d\n", int(model.currentCueIndex().value_or(-1)));
        char chunk[4096];
        const ssize_t count = ::recv(peerFd, chunk, sizeof chunk, MSG_DONTWAIT);
        std::fprintf(stderr, "  peer has %d bytes: %.*s\n", int(count), int(std::max<ssize_t>(count, 0)),
                     chunk);
    };

    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 1000; ++i)
            (void)web.statusResponse();
        say(QStringLiteral("building the status reply: %1 us each")
                .arg(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 1000, 0, 'f',
                     1));
    }

    // nginx serves the very same status body from a file, one worker, no keep-alive.
    const QByteArray statusReply = web.statusResponse();
    const QByteArray body = statusReply.mid(statusReply.indexOf("\r\n\r\n") + 4);
    QDir(work.path()).mkpath(QStringLiteral("www/api"));
    QFile bodyFile(work.filePath(QStringLiteral("www/api/status")));
    bodyFile.open(QIODevice::WriteOnly);
    bodyFile.write(body);
    bodyFile.close();
    const quint16 nginxPort = freePort();
    QFile config(work.filePath(QStringLiteral("nginx.conf")));
    config.open(QIODevice::WriteOnly);
    config.write(
        QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
                       "error_log %1/error.log;\nevents { worker_connections 1024; }\n"
                       "http { access_log off; keepalive_timeout 0; default_type application/json;\n"
                       "  client_body_temp_path %1/tmp; proxy_temp_path %1/tmp; fastcgi_temp_path %1/tmp;\n"
                       "  uwsgi_temp_path %1/tmp; scgi_temp_path %1/tmp;\n"
                       "  server { listen 127.0.0.1:%2; root %1/www; } }\n")
            .arg(work.path())
            .arg(nginxPort)
            .toUtf8());
    config.close();
    QProcess nginx;
    nginx.setProcessChannelMode(QProcess::MergedChannels);
    nginx.start(QStringLiteral("nginx"),
                {QStringLiteral("-p"), work.path(), QStringLiteral("-c"), config.fileName()});
    if (!nginx.waitForStarted(5000) ||
        !waitFor([&] { return httpRequest(nginxPort, "/api/status", true); }, 5000)) {
        say(QStringLiteral("nginx did not start: install it (apt-get install nginx-light)"));
        return 1;
    }

    say(QStringLiteral(
            "/api/status of a %1-cue show (%2 bytes), wrk -t2 -c16 -d%3s, one connection per request")
            .arg(cueCount)
            .arg(body.size())
            .arg(seconds));
    const WrkFigures ours = runWrk(QStringLiteral("http://127.0.0.1:%1/api/status").arg(httpPort), seconds);
    const WrkFigures theirs =
        runWrk(QStringLiteral("http://127.0.0.1:%1/api/status").arg(nginxPort), seconds);
    say(QStringLiteral("  WebDashboardServer: %1 req/s, p99 %2 ms")
            .arg(ours.requestsPerSecond, 0, 'f', 0)
            .arg(ours.p99Ms, 0, 'f', 2));
    say(QStringLiteral("  nginx (file):       %1 req/s, p99 %2 ms")
            .arg(theirs.requestsPerSecond, 0, 'f', 0)
            .arg(theirs.p99Ms, 0, 'f', 2));
    say(QStringLiteral("  ratio: %1")
            .arg(ours.requestsPerSecond / std::max(1.0, theirs.requestsPerSecond), 0, 'f', 2));
    nginx.terminate();
    nginx.waitForFinished(3000);

    // GO timings: the worker thread is the client and the playout server; this thread serves. sameAddress:
    // the GOs come from the address the load comes from, as from a button controller that also polls the
    // status.
    const auto timeGo = [&](bool underLoad, bool sameAddress = false) {
        std::vector<double> micros;
        std::atomic<bool> done = false;
        QProcess *load = nullptr;
        WrkFigures loadFigures;
        int refused = 0;
        std::thread worker([&] {
            // The load is running by the time the GOs start.
            if (sameAddress)
                std::this_thread::sleep_for(std::chrono::seconds(1));
            micros = sameAddress ? goSamples(httpPort, peerFd, 500, cueCount, 0, nullptr,
                                             htonl(INADDR_LOOPBACK), &refused)
                                 : goSamples(httpPort, peerFd, samples, cueCount);
            done = true;
        });
        if (underLoad) {
            QProcess wrk;
            wrk.setProcessChannelMode(QProcess::MergedChannels);
            wrk.start(QStringLiteral("wrk"),
                      {QStringLiteral("-t2"), QStringLiteral("-c16"), QStringLiteral("-d%1s").arg(seconds),
                       QStringLiteral("--latency"), QStringLiteral("-H"), QStringLiteral("Connection: close"),
                       QStringLiteral("http://127.0.0.1:%1/api/status").arg(httpPort)});
            load = &wrk;
            waitFor([&] { return done.load(); }, 600000);
            waitFor([&] { return load->state() == QProcess::NotRunning; }, (seconds + 30) * 1000);
        } else {
            waitFor([&] { return done.load(); }, 600000);
        }
        worker.join();
        std::sort(micros.begin(), micros.end());
        say(QStringLiteral(
                "GO over HTTP (new connection) -> PLAY bytes at the playout peer, %1%2: p50 %3 us, "
                "p99 %4 us, max %5 us")
                .arg(micros.size())
                .arg(sameAddress ? QStringLiteral(" GOs from the address wrk loads /api/status from")
                     : underLoad ? QStringLiteral(" GOs while wrk loads /api/status")
                                 : QStringLiteral(" GOs, idle"))
                .arg(percentile(micros, 0.5), 0, 'f', 0)
                .arg(percentile(micros, 0.99), 0, 'f', 0)
                .arg(micros.empty() ? 0 : *std::max_element(micros.begin(), micros.end()), 0, 'f', 0));
        if (sameAddress)
            say(QStringLiteral("  refused (no PLAY or no 200): %1").arg(refused));
    };
    timeGo(false);
    timeGo(true);
    timeGo(true, true);

    // A flood of wrong PINs from one address while a button controller on another sends GO every 100 ms.
    {
        const int floodSeconds = 30;
        std::atomic<bool> floodDone = false;
        std::vector<double> micros;
        FloodCounts counts;
        std::thread flood([&] {
            counts = wrongPinFlood(httpPort, 200, floodSeconds);
            floodDone = true;
        });
        std::atomic<bool> controllerDone = false;
        std::thread controller([&] {
            micros = goSamples(httpPort, peerFd, 1000000, cueCount, 100, &floodDone);
            controllerDone = true;
        });
        // The controller's last GO needs this thread's event loop too.
        waitFor([&] { return floodDone.load() && controllerDone.load(); }, (floodSeconds + 30) * 1000);
        flood.join();
        controller.join();
        std::sort(micros.begin(), micros.end());
        say(QStringLiteral(
                "wrong-PIN flood, 200 in parallel from one address for %1 s: %2 PINs looked at (401), "
                "%3 answered 429 at once, %4 connections not taken")
                .arg(floodSeconds)
                .arg(counts.checked)
                .arg(counts.refused)
                .arg(counts.closed));
        say(QStringLiteral(
                "  meanwhile %1 GOs with the right PIN from another address, every 100 ms: p50 %2 us, "
                "p99 %3 us, max %4 us")
                .arg(micros.size())
                .arg(percentile(micros, 0.5), 0, 'f', 0)
                .arg(percentile(micros, 0.99), 0, 'f', 0)
                .arg(micros.empty() ? 0 : *std::max_element(micros.begin(), micros.end()), 0, 'f', 0));
    }
    web.stop();
    return 0;
}
