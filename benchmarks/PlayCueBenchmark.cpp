// Time from CasparCGClient::playCue to the PLAY line arriving at a loopback playout server.
//
// The server end is a plain blocking socket in this process; each run polls it right after the call, so
// the figure includes building the line, the link's write and the kernel's loopback delivery. Between runs
// the server answers "202 PLAY OK" and the event loop handles the reply and the completion (not timed).
#include "devices/CasparCGClient.h"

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

using namespace bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int warmUpRuns = 500;

    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);

    quint16 port = 0;
    const int listenFd = listenOnLoopback(port);

    const int savedStdout = silenceStdout();
    CasparCGClient hub(&settings);
    int peerFd = -1;
    const Device server = linkBenchServer(hub, listenFd, port, peerFd);
    if (peerFd < 0) {
        ::dup2(savedStdout, STDOUT_FILENO);
        std::fprintf(stderr, "the link did not come up\n");
        return 1;
    }

    Cue cue;
    cue.targetDeviceID = server.id;
    cue.channel = 1;
    cue.layer = 10;
    cue.mediaName = QStringLiteral("SUB/CLIP_720P50");

    static const char reply[] = "202 PLAY OK\r\n";
    std::vector<double> micros;
    micros.reserve(size_t(runs));
    std::vector<char> buffer;
    for (int run = 0; run < warmUpRuns + runs; ++run) {
        const Clock::time_point start = Clock::now();
        hub.playCue(cue);
        const bool arrived = readLine(peerFd, buffer);
        const Clock::time_point end = Clock::now();
        if (!arrived) {
            ::dup2(savedStdout, STDOUT_FILENO);
            std::fprintf(stderr, "run %d: the line did not arrive\n", run);
            return 1;
        }
        if (run >= warmUpRuns)
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (::write(peerFd, reply, sizeof reply - 1) < 0)
            return 1;
        QCoreApplication::processEvents();
    }
    // Let the last replies and completions drain before the link goes.
    waitFor([] { return false; }, 50);

    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
    std::sort(micros.begin(), micros.end());
    std::printf("playCue -> bytes at a loopback peer, %d runs (after %d warm-up runs)\n", runs, warmUpRuns);
    std::printf("p50 %.1f us  p99 %.1f us  max %.1f us\n", percentile(micros, 0.50), percentile(micros, 0.99),
                micros.back());
    ::close(peerFd);
    ::close(listenFd);
    return 0;
}
