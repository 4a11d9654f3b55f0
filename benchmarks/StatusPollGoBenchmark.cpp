// GO from the keyboard while phones poll the status of a long show, or while the status goes to the cloud:
// the real main window with the program's look on an X display opens a show file of 20,000 cues with 2.6 KB
// of notes each through the start screen and starts its HTTP dashboard; four clients fetch /api/status once a
// second each, or the cloud push sends the status once a second to a stand-in web host on loopback that takes
// every POST whole and answers 200, or both, while a cue runs (so the engine's 0.1 s tick goes on
// throughout). Space is pressed about twice a second; each press is queued to the GUI thread as the
// keyboard's are and goes through the application and the transport bar's shortcut. Reports, from the press
// being queued to the PLAY line's bytes at the loopback playout server: p50, p99 and worst; the GUI thread's
// longest stall over the run; the status body's size and the polls served; the pushes taken and their size.
// Usage: statuspoll_go_benchmark [GO count, default 120] [cue count, default 20000] [notes bytes, default
// 2600] [poll | push | push+poll, default poll] The polls, the key presses, the web host and the playout
// server run on threads of the benchmark's own. Figures go to standard error. Needs DISPLAY (run it with
// scripts/with-test-services.sh).
#include "BenchmarkShow.h"
#include "LoopbackServerSocket.h"
#include "MainWindowBench.h"
#include "app/ContentView.h"
#include "app/WebDashboardControl.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "model/TextFiles.h"
#include "remote/WebDashboardServer.h"
#include "views/style/ApplicationLook.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace bench;

// The playout server: answers every command, and notes when each PLAY line has arrived whole.
class PlayoutPeer {
public:
    PlayoutPeer() : m_server([this](int client) { serve(client); }) {}
    quint16 port() const { return m_server.port(); }
    int plays() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_plays.size());
    }
    // The arrival of PLAY line number index (from 0), once it has come; false after timeoutMs.
    bool waitForPlay(int index, Clock::time_point &arrival, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return int(m_plays.size()) > index; }))
            return false;
        arrival = m_plays[size_t(index)];
        return true;
    }

private:
    void serve(int client)
    {
        const int noDelay = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        QByteArray pending;
        char chunk[4096];
        for (;;) {
            const ssize_t count = ::read(client, chunk, sizeof chunk);
            if (count <= 0)
                return;
            const Clock::time_point now = Clock::now();
            pending.append(chunk, count);
            for (qsizetype end = pending.indexOf("\r\n"); end >= 0; end = pending.indexOf("\r\n")) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 2);
                const QByteArray verb = line.left(line.indexOf(' '));
                if (verb == "PLAY") {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_plays.push_back(now);
                    m_arrived.notify_all();
                }
                writeAll(client, "202 " + verb + " OK\r\n");
            }
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Clock::time_point> m_plays;
    ServerThreads m_server;
};

// A phone that fetches the status once a second on a connection of its own per request.
struct Polls {
    std::mutex mutex;
    std::vector<double> ms;
    qint64 replyBytes = 0;
};

void pollStatus(quint16 port, const std::atomic<bool> &stopping, Polls &polls)
{
    const QByteArray request = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<char> buffer(1 << 20);
    while (!stopping) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point next = start + std::chrono::seconds(1);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            writeAll(fd, request);
            qint64 received = 0;
            for (ssize_t count = 0; (count = ::read(fd, buffer.data(), buffer.size())) > 0;)
                received += count;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::lock_guard<std::mutex> lock(polls.mutex);
            polls.ms.push_back(ms);
            polls.replyBytes = received;
        }
        ::close(fd);
        std::this_thread::sleep_until(next);
    }
}

// The cloud's web host: reads each POST whole and answers 200, on a connection of its own per request.
class PushHost {
public:
    PushHost() : m_server([this](int client) { serve(client); }) {}
    quint16 port() const { return m_server.port(); }
    int pushes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_ms.size());
    }
    qint64 lastBodyBytes() const { return m_lastBodyBytes; }
    // Requests whose first bytes came, taken whole or not.
    int begun() const { return m_begun; }
    // How long each push took from its first bytes to its last, from push number `from` on; sorted.
    std::vector<double> msFrom(int from) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<double> ms(m_ms.begin() + std::min<size_t>(size_t(from), m_ms.size()), m_ms.end());
        std::sort(ms.begin(), ms.end());
        return ms;
    }

private:
    void serve(int client)
    {
        QByteArray head;
        std::vector<char> chunk(1 << 20);
        qsizetype headEnd = -1;
        qint64 bodyRead = 0;
        Clock::time_point start;
        while (headEnd < 0) {
            const ssize_t count = ::read(client, chunk.data(), chunk.size());
            if (count <= 0)
                return;
            if (head.isEmpty()) {
                start = Clock::now();
                ++m_begun;
            }
            head.append(chunk.data(), count);
            headEnd = head.indexOf("\r\n\r\n");
        }
        bodyRead = head.size() - headEnd - 4;
        qint64 length = 0;
        for (const QByteArray &line : head.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        while (bodyRead < length) {
            const ssize_t count = ::read(client, chunk.data(), chunk.size());
            if (count <= 0)
                return;
            bodyRead += count;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        writeAll(client, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        m_lastBodyBytes = length;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ms.push_back(ms);
    }

    std::atomic<int> m_begun{0};
    mutable std::mutex m_mutex;
    std::vector<double> m_ms;
    std::atomic<qint64> m_lastBodyBytes{0};
    ServerThreads m_server;
};

// Space as the keyboard gives it: press and release to the widget with the keyboard, through the application.
void pressSpace(QWidget *window)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        target = window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char **argv)
{
    if (!useXDisplay())
        return 1;
    QApplication app(argc, argv);
    applyApplicationLook();
    const int goCount = argc > 1 ? std::atoi(argv[1]) : 120;
    const int cueCount = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int notesBytes = argc > 3 ? std::atoi(argv[3]) : 2600;
    const QByteArray mode = argc > 4 ? QByteArray(argv[4]) : QByteArrayLiteral("poll");
    if (mode != "poll" && mode != "push" && mode != "push+poll") {
        std::fprintf(stderr, "unknown mode %s: poll, push or push+poll\n", mode.constData());
        return 1;
    }
    const int pollers = mode.contains("poll") ? 4 : 0;
    const bool pushing = mode.contains("push");

    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.setValue(QStringLiteral("onboardingV1Seen"), true);

    PlayoutPeer peer;
    PushHost pushHost;
    ShowFile show = benchmarkShow(cueCount);
    Device server;
    server.name = QStringLiteral("Bench");
    server.host = QStringLiteral("127.0.0.1");
    server.port = peer.port();
    show.devices = {server};
    const QString sentence =
        QStringLiteral("Spreker komt op van links, camera 2 op de tafel, licht naar stand B. ");
    for (int i = 0; i < cueCount; ++i) {
        Cue &cue = show.cues[i];
        cue.cueType = CueType::instart;
        cue.mediaName = QStringLiteral("CLIP_%1").arg(i);
        cue.targetDeviceID = server.id;
        cue.notes = QStringLiteral("Blok %1: ").arg(i + 1);
        while (cue.notes.size() < notesBytes)
            cue.notes += sentence;
        cue.notes.truncate(notesBytes);
        // Only the notes are long: the show file stays one that the program opens.
        cue.prompterScript.clear();
        cue.mediaItems.clear();
    }
    const QString file = dir.filePath(QStringLiteral("show.brevantor"));
    {
        QFile out(file);
        const QByteArray bytes = QJsonDocument(show.toJsonObject()).toJson(QJsonDocument::Compact);
        if (bytes.size() > documentMaxBytes) {
            std::fprintf(stderr, "the show file would be %lld bytes, more than the program opens\n",
                         qint64(bytes.size()));
            return 1;
        }
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
    }

    const int savedStdout = silenceStdout();
    SystemEngineClock clock;
    const std::unique_ptr<ContentView> window = showMainWindow(settings, clock, QSize(1280, 800));
    settle(500);
    if (!openThroughStartScreen(*window, file, cueCount))
        return restoreStdoutAndFail(savedStdout, "open failed\n", 0);
    CueListViewModel *model = window->viewModel();
    model->casparClient()->connectAll();
    if (!waitFor([&] { return model->casparClient()->connectionStates().value(server.id); }, 10000))
        return restoreStdoutAndFail(savedStdout, "the playout link did not come up\n", 0);

    WebDashboardControl *control = window->webServer();
    WebDashboardServer *web = control->dashboardServer();
    web->setListenAddress(QHostAddress::LocalHost);
    web->setPort(0);
    control->start(model);
    if (!web->isRunning())
        return restoreStdoutAndFail(savedStdout, "the HTTP server did not start\n", 0);
    if (pushing) {
        // As the cloud panel starts it, to an address on the stand-in host.
        web->setCloudPushURL(QStringLiteral("http://127.0.0.1:%1/show").arg(pushHost.port()));
        web->startCloudPush();
    }
    window->activateWindow();
    waitFor([&] { return QApplication::activeWindow() == window.get(); }, 5000);
    settle(2000);

    std::atomic<bool> stopping{false};
    Polls polls;
    std::vector<std::thread> phones;
    for (int i = 0; i < pollers; ++i)
        phones.emplace_back(pollStatus, web->listeningPort(), std::cref(stopping), std::ref(polls));

    // The first GO starts a cue, so the engine's tick runs from the first timed press on.
    QWidget *target = window.get();
    pressSpace(target);
    Clock::time_point arrival;
    if (!peer.waitForPlay(0, arrival, 30000)) {
        stopping = true;
        for (std::thread &phone : phones)
            phone.join();
        return restoreStdoutAndFail(savedStdout, "the first GO did not reach the playout server\n", 0);
    }
    settle(3000);

    StallMeter meter(5);
    std::vector<double> gos;
    std::atomic<bool> driverDone{false};
    std::atomic<bool> lost{false};
    std::thread driver([&] {
        std::mt19937 random(61);
        std::uniform_int_distribution<int> gapMs(350, 650);
        for (int i = 0; i < goCount && !lost; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
            const Clock::time_point pressed = Clock::now();
            QMetaObject::invokeMethod(
                target, [target] { pressSpace(target); }, Qt::QueuedConnection);
            Clock::time_point played;
            if (!peer.waitForPlay(i + 1, played, 60000)) {
                lost = true;
                break;
            }
            gos.push_back(std::chrono::duration<double, std::milli>(played - pressed).count());
        }
        driverDone = true;
    });
    meter.reset();
    const int pushesBefore = pushHost.pushes();
    waitFor([&] { return driverDone.load(); }, 3600 * 1000);
    const double stallMs = meter.longestMs();
    driver.join();
    stopping = true;
    for (std::thread &phone : phones)
        phone.join();
    const std::vector<double> pushMs = pushHost.msFrom(pushesBefore);
    const int pushesBegun = pushHost.begun();
    const QString pushStatus = web->cloudPushStatus();
    web->stopCloudPush();
    control->stop();
    restoreStdout(savedStdout);
    if (lost || gos.empty()) {
        std::fprintf(stderr, "a GO did not reach the playout server (%d of %d arrived)\n", int(gos.size()),
                     goCount);
        return 1;
    }
    std::sort(gos.begin(), gos.end());
    std::sort(polls.ms.begin(), polls.ms.end());
    std::fprintf(stderr, "%d cues, %d B notes, %s\n", cueCount, notesBytes, mode.constData());
    if (pollers)
        std::fprintf(
            stderr,
            "%d clients polling /api/status once a second (%.1f MB per reply, %d polls, each p50 %.0f "
            "ms, worst %.0f ms)\n",
            pollers, double(polls.replyBytes) / 1e6, int(polls.ms.size()),
            polls.ms.empty() ? 0.0 : percentile(polls.ms, 0.5), polls.ms.empty() ? 0.0 : polls.ms.back());
    if (pushing)
        std::fprintf(
            stderr,
            "cloud push once a second: %d pushes taken by the host while the GOs ran (%.1f MB each, "
            "first byte to last p50 %.0f ms, worst %.0f ms; %d begun over the whole run; last status "
            "\"%s\")\n",
            int(pushMs.size()), double(pushHost.lastBodyBytes()) / 1e6,
            pushMs.empty() ? 0.0 : percentile(pushMs, 0.5), pushMs.empty() ? 0.0 : pushMs.back(), pushesBegun,
            qPrintable(pushStatus));
    std::fprintf(stderr, "Space -> PLAY bytes, %d GOs: p50 %.2f ms  p99 %.2f ms  worst %.2f ms\n",
                 int(gos.size()), percentile(gos, 0.50), percentile(gos, 0.99), gos.back());
    std::fprintf(stderr, "GUI thread's longest stall: %.1f ms\n", stallMs);
    return 0;
}
