// GO to the PLAY line at a loopback playout server while the show is autosaved every second, against the
// same GOs without autosave, on shows of 1,000 and 10,000 cues, in one run.
//
// The server end is the plain blocking socket of go_benchmark. GOs are pressed on a schedule (one every few
// milliseconds, the event loop turning in between) so that they fall before, during and after the autosave's
// writes, and each is timed from its press: a GO that waits for the event loop is counted late. Every cue
// is an Instart with "Last Frame (Freeze)" and a script and notes, so each GO sends one line and the show
// file has a real size. At the last cue the show is stopped and started again (not timed).
#include "BenchmarkShow.h"
#include "LoopbackServerSocket.h"

#include "documents/ShowDocuments.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace bench;

QList<Cue> showOf(int count, const QUuid &deviceID)
{
    QList<Cue> cues = benchmarkShow(count).cues;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        Cue &cue = cues[i];
        cue.cueType = CueType::instart;
        cue.targetDeviceID = deviceID;
        cue.mediaName = QStringLiteral("SUB/CLIP_%1_720P50").arg(i);
        cue.mediaItems.clear();
        cue.duration = 30;
    }
    return cues;
}

// Turns the event loop until the moment of the next press (or later, when the loop was held up).
void turnUntil(Clock::time_point press)
{
    while (Clock::now() < press)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct Figures {
    std::vector<double> micros;
    int autosaves = 0;
    double longestHandOverMicros = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3000;
    std::vector<int> sizes{1000, 10000};
    if (argc > 2)
        sizes = {std::atoi(argv[2])};
    const int pauseMs = 3;
    const int warmUpRuns = 200;

    QTemporaryDir scratch;
    QSettings settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);

    quint16 port = 0;
    const int listenFd = listenOnLoopback(port);

    const int savedStdout = silenceStdout();
    SystemEngineClock clock;
    CueListViewModel model(&settings, &clock);
    ShowDocuments documents(&model, &settings, {}, scratch.filePath(QStringLiteral("autosave.brevantor")));
    documents.releaseAutosaveHold();
    int autosaves = 0;
    QObject::connect(&documents, &ShowDocuments::autosaved, [&] { ++autosaves; });
    QTimer everySecond;
    everySecond.setInterval(1000);
    // The GUI thread's own share of each autosave: taking the copy and handing it over.
    std::vector<double> handOverMicros;
    QObject::connect(&everySecond, &QTimer::timeout, &documents, [&] {
        const Clock::time_point start = Clock::now();
        documents.autosave();
        handOverMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    });

    int peerFd = -1;
    const Device server = linkBenchServer(*model.casparClient(), listenFd, port, peerFd);
    if (peerFd < 0)
        return restoreStdoutAndFail(savedStdout, "the link did not come up (%d)\n", 0);

    static const char playReply[] = "202 PLAY OK\r\n";
    static const char stopReply[] = "202 STOP OK\r\n";
    std::vector<char> buffer;
    // Per size: without autosave, then with it.
    std::vector<std::vector<Figures>> results;
    for (const int size : sizes) {
        model.resetPlayback();
        model.setCues(showOf(size, server.id));
        results.emplace_back();
        for (const bool autosaving : {false, true}) {
            Figures figures;
            figures.micros.reserve(size_t(runs));
            autosaves = 0;
            handOverMicros.clear();
            if (autosaving)
                everySecond.start();
            Clock::time_point press = Clock::now();
            for (int run = 0; run < warmUpRuns + runs; ++run) {
                if (model.currentCueIndex() && *model.currentCueIndex() + 1 >= size) {
                    model.stop();
                    if (!readLine(peerFd, buffer))
                        return restoreStdoutAndFail(savedStdout, "run %d: the STOP line did not arrive\n",
                                                    run);
                    if (::write(peerFd, stopReply, sizeof stopReply - 1) < 0)
                        return 1;
                    QCoreApplication::processEvents();
                }
                press = std::max(press + std::chrono::milliseconds(pauseMs), Clock::now());
                turnUntil(press);
                const Clock::time_point start = press;
                model.go();
                const bool arrived = readLine(peerFd, buffer);
                const Clock::time_point end = Clock::now();
                if (!arrived)
                    return restoreStdoutAndFail(savedStdout, "run %d: the PLAY line did not arrive\n", run);
                if (run >= warmUpRuns)
                    figures.micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
                if (::write(peerFd, playReply, sizeof playReply - 1) < 0)
                    return 1;
            }
            everySecond.stop();
            documents.waitForAutosave();
            figures.autosaves = autosaves;
            for (const double micros : handOverMicros)
                figures.longestHandOverMicros = std::max(figures.longestHandOverMicros, micros);
            std::sort(figures.micros.begin(), figures.micros.end());
            results.back().push_back(std::move(figures));
        }
    }

    restoreStdout(savedStdout);
    std::printf(
        "go -> PLAY bytes at a loopback peer, %d GOs per show and mode, one every %d ms (after %d warm-up "
        "GOs)\n",
        runs, pauseMs, warmUpRuns);
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Figures &without = results[i][0];
        const Figures &with = results[i][1];
        for (const Figures *figures : {&without, &with}) {
            std::printf(
                "%6d cues, autosave %s: p50 %.1f us  p99 %.1f us  max %.1f us  (%d autosaves written, "
                "longest hand-over on the GUI thread %.1f us)\n",
                sizes[i], figures == &without ? "off" : "1 s", percentile(figures->micros, 0.50),
                percentile(figures->micros, 0.99), figures->micros.back(), figures->autosaves,
                figures->longestHandOverMicros);
        }
        std::printf("%6d cues: p99 with autosave / without = %.2f\n", sizes[i],
                    percentile(with.micros, 0.99) / percentile(without.micros, 0.99));
    }
    ::close(peerFd);
    ::close(listenFd);
    return 0;
}
