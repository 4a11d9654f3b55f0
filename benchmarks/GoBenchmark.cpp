// Time from CueListViewModel::go to the PLAY line arriving at a loopback playout server, on shows of several
// sizes.
//
// Built like playcue_benchmark (run the two one after the other to compare): the server end is a plain
// blocking socket in this process, polled right after the call, so the figure is the engine's bookkeeping
// plus the hub's playCue plus the loopback delivery. Every cue is an Instart with "Last Frame (Freeze)", so
// each GO sends exactly one line. At the last cue the show is stopped and started again (not timed).
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"

#include "LoopbackServerSocket.h"

#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

QList<Cue> showOf(int count, const QUuid &deviceID)
{
    QList<Cue> cues;
    cues.reserve(count);
    for (int i = 0; i < count; ++i) {
        Cue cue;
        cue.title = QStringLiteral("Cue %1").arg(i);
        cue.cueType = CueType::instart;
        cue.targetDeviceID = deviceID;
        cue.mediaName = QStringLiteral("SUB/CLIP_%1_720P50").arg(i);
        cue.duration = 30;
        cues.append(cue);
    }
    return cues;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::vector<int> sizes{10, 1000, 10000};
    if (argc > 2)
        sizes = {std::atoi(argv[2])};
    const int warmUpRuns = 500;

    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);

    quint16 port = 0;
    const int listenFd = listenOnLoopback(port);

    const int savedStdout = silenceStdout();
    SystemEngineClock clock;
    CueListViewModel model(&settings, &clock);
    int peerFd = -1;
    const Device server = linkBenchServer(*model.casparClient(), listenFd, port, peerFd);
    if (peerFd < 0)
        return restoreStdoutAndFail(savedStdout, "the link did not come up (%d)\n", 0);

    static const char playReply[] = "202 PLAY OK\r\n";
    static const char stopReply[] = "202 STOP OK\r\n";
    std::vector<char> buffer;
    std::vector<std::vector<double>> results;
    for (const int size : sizes) {
        model.resetPlayback();
        model.setCues(showOf(size, server.id));
        std::vector<double> micros;
        micros.reserve(size_t(runs));
        for (int run = 0; run < warmUpRuns + runs; ++run) {
            // At the last cue GO would only stop the clock: start the show over (untimed).
            if (model.currentCueIndex() && *model.currentCueIndex() + 1 >= size) {
                model.stop();
                if (!readLine(peerFd, buffer))
                    return restoreStdoutAndFail(savedStdout, "run %d: the STOP line did not arrive\n", run);
                if (::write(peerFd, stopReply, sizeof stopReply - 1) < 0)
                    return 1;
                QCoreApplication::processEvents();
            }
            const Clock::time_point start = Clock::now();
            model.go();
            const bool arrived = readLine(peerFd, buffer);
            const Clock::time_point end = Clock::now();
            if (!arrived)
                return restoreStdoutAndFail(savedStdout, "run %d: the PLAY line did not arrive\n", run);
            if (run >= warmUpRuns)
                micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            if (::write(peerFd, playReply, sizeof playReply - 1) < 0)
                return 1;
            QCoreApplication::processEvents();
        }
        std::sort(micros.begin(), micros.end());
        results.push_back(std::move(micros));
    }
    waitFor([] { return false; }, 50);

    restoreStdout(savedStdout);
    std::printf("go -> PLAY bytes at a loopback peer, %d GOs per show (after %d warm-up GOs)\n", runs,
                warmUpRuns);
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::vector<double> &micros = results[i];
        std::printf("%6d cues: p50 %.1f us  p99 %.1f us  max %.1f us\n", sizes[i], percentile(micros, 0.50),
                    percentile(micros, 0.99), micros.back());
    }
    ::close(peerFd);
    ::close(listenFd);
    return 0;
}
