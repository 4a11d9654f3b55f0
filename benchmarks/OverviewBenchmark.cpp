// The show overview as the program runs it: the real main window with the program's look and style sheets,
// on an X display, opening a show file through the start screen's open path.
//
// For each show size a child process of its own (so that its memory is its own) writes a show file, opens
// it and reports:
// - open: from the open call to the list painted, and that time as a ratio to the documents layer's
//   open+apply of the same file (ShowDocuments::openShow on a model without a window, median of 5);
// - memory: resident memory after the open, minus the start screen's;
// - GO: from the GO call to the list painted with the new live row (20 GOs in a row, median and worst);
// - tick: the program's CPU time over a stretch of seconds with a cue live (the engine's 0.1 s tick), as a
//   share of one core;
// - edit, scroll, move: one cue's title changed, one page scrolled, one cue moved by a drop on another row,
//   each until the list is painted again (median and worst of 30).
// Usage: overview_benchmark [tick seconds, default 30] [cue counts..., default 100 1000 10000]
// Needs DISPLAY (run it with scripts/with-test-services.sh).
#include "BenchmarkShow.h"
#include "MainWindowBench.h"
#include "SizesInChildren.h"
#include "app/ContentView.h"
#include "documents/ShowDocuments.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "remote/HidapiTransport.h"
#include "support/ResidentMemory.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/style/ApplicationLook.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double residentMb()
{
    return double(residentBytes()) / (1024 * 1024);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A step is waited for until the list is painted, or until this many turns of the event loop (nothing more is
// pending).
constexpr int paintTurns = 1000;

std::pair<double, double> medianWorst(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

int runOneSize(int cueCount, int tickSeconds)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.setValue(QStringLiteral("onboardingV1Seen"), true);
    ShowFile show = benchmarkShow(cueCount);
    // Groups of three every twenty cues, so that group headers and brackets are part of the list.
    for (int i = 0; i + 2 < cueCount; i += 20) {
        const QUuid group = QUuid::createUuid();
        for (int k = i; k < i + 3; ++k) {
            show.cues[k].groupID = group;
            show.cues[k].groupName = QStringLiteral("Groep %1").arg(i / 20 + 1);
        }
    }
    const QString file = dir.filePath(QStringLiteral("show.brevantor"));
    if (!writeBenchmarkShow(show, file))
        return 1;

    SystemEngineClock clock;
    const std::unique_ptr<ContentView> shown = showMainWindow(settings, clock, QSize(1280, 800));
    ContentView &window = *shown;
    settle(500);
    const double startScreenMb = residentMb();

    // The start screen's open path, as when the operator picks the file in the open panel.
    QElapsedTimer openTimer;
    openTimer.start();
    const bool opened = openThroughStartScreen(window, file, cueCount);
    auto *overview = window.findChild<ShowOverviewView *>();
    if (!overview || !opened) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    PaintCounter counter;
    QWidget *list = overview->scrollArea()->viewport();
    list->installEventFilter(&counter);
    for (int spins = 0; counter.paints == 0 && spins < 100000; ++spins)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double openMs = double(openTimer.nsecsElapsed()) / 1e6;
    settle(500);
    const double openedMb = residentMb();

    CueListViewModel *model = window.viewModel();
    // GO: the first cue goes live, then each next one; the time runs to the list painted with it.
    std::vector<double> gos;
    for (int i = 0; i < 20; ++i) {
        gos.push_back(untilPainted(counter, paintTurns, [&] { model->go(); }));
        settle(400); // the list brings the live row to the middle
    }

    // The tick: a cue live, nothing else happening.
    const double cpuBefore = cpuSeconds();
    QElapsedTimer tickTimer;
    tickTimer.start();
    settle(tickSeconds * 1000);
    const double tickCore = (cpuSeconds() - cpuBefore) / (double(tickTimer.nsecsElapsed()) / 1e9);

    const int runs = 30;
    std::vector<double> edits, scrolls, moves;
    for (int i = 0; i < runs; ++i) {
        QList<Cue> cues = model->cues();
        cues[std::min(cueCount - 1, 5)].title = QStringLiteral("Bewerkt %1").arg(i);
        edits.push_back(untilPainted(counter, paintTurns, [&] { model->setCues(cues); }));
    }
    QScrollBar *bar = overview->scrollArea()->verticalScrollBar();
    for (int i = 0; i < runs; ++i) {
        const int next = bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep();
        scrolls.push_back(untilPainted(counter, paintTurns, [&] { bar->setValue(next); }));
    }
    for (int i = 0; i < runs; ++i) {
        settle(300); // the previous move's rows slide into place
        bar->setValue(0);
        settle(50);
        const QList<Cue> &cues = model->cues();
        const QString dragged = cues[3].id.toString(QUuid::WithoutBraces).toUpper();
        const QUuid onto = cues[6].id;
        moves.push_back(untilPainted(counter, paintTurns, [&] { overview->handleDrop({dragged}, onto); }));
    }

    // The documents layer alone, opening the same file into a model without a window.
    CueListViewModel bare(&settings, &clock);
    ShowDocuments documents(&bare, &settings, {}, dir.filePath(QStringLiteral("autosave.brevantor")));
    std::vector<double> documentOpens;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!documents.openShow(file))
            return 1;
        documentOpens.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double documentsMs = medianWorst(documentOpens).first;

    const auto [editMedian, editWorst] = medianWorst(edits);
    const auto [scrollMedian, scrollWorst] = medianWorst(scrolls);
    const auto [moveMedian, moveWorst] = medianWorst(moves);
    const auto [goMedian, goWorst] = medianWorst(gos);
    std::printf("%d %.1f %.1f %.1f %.1f %.1f %.2f %.3f %.3f %.3f %.3f %.3f %.3f %.1f\n", cueCount, openMs,
                documentsMs, openedMb - startScreenMb, startScreenMb, goMedian, tickCore * 100, editMedian,
                editWorst, scrollMedian, scrollWorst, moveMedian, moveWorst, goWorst);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    SizesInChildren plan;
    plan.defaultSetting = 30;
    plan.defaultSizes = {100, 1000, 10000};
    plan.printHeader = [] {
        std::printf("%7s %10s %8s %7s %9s %15s %7s %15s %15s %15s\n", "cues", "open ms", "docs ms", "ratio",
                    "RSS +MB", "GO med/worst", "tick %", "edit med/worst", "scroll med/wst",
                    "move med/worst");
    };
    plan.figureCount = 14;
    plan.printRow = [](int cueCount, const std::function<double(int)> &v) {
        std::printf("%7d %10.1f %8.1f %7.1f %9.1f %7.2f/%7.2f %7.2f %7.2f/%7.2f %7.2f/%7.2f %7.2f/%7.2f\n",
                    cueCount, v(1), v(2), v(1) / v(2), v(3), v(5), v(13), v(6), v(7), v(8), v(9), v(10),
                    v(11), v(12));
    };
    plan.runOne = runOneSize;
    return plan.run(argc, argv);
}
