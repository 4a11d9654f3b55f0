// Cue titles of megabytes from a show file, in the real main window on an X display: the first two cues of a
// show of 8 have titles of the given number of words (six characters each), the rest short ones. Per size:
// - open: the longest stall of the event loop from opening the file through the start screen's open path
//   until two seconds after the list was painted;
// - GO: from the GO call to the transport bar's next-cue label painted, over 12 GOs running through the show
//   twice (median and worst);
// - run: the longest stall of the event loop over those GOs and the seconds between them.
// Usage: longtitle_benchmark [title words..., default 200000 (1.2 MB) 3500000 (21 MB)]
// Figures go to standard error: the program's own log lines (standard output) may quote the titles.
// Needs DISPLAY (run it with scripts/with-test-services.sh).
#include "BenchmarkShow.h"
#include "MainWindowBench.h"
#include "app/ContentView.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/style/ApplicationLook.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

int runOneSize(int titleWords)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.setValue(QStringLiteral("onboardingV1Seen"), true);
    const int cueCount = 8;
    const QString file = dir.filePath(QStringLiteral("show.brevantor"));
    if (!writeBenchmarkShow(benchmarkShow(cueCount, titleWords), file))
        return 1;

    SystemEngineClock clock;
    const std::unique_ptr<ContentView> window = showMainWindow(settings, clock, QSize(1280, 800));
    settle(500);
    StallMeter meter(5);

    const bool opened = openThroughStartScreen(*window, file, cueCount);
    auto *overview = window->findChild<ShowOverviewView *>();
    if (!overview || !opened) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    PaintCounter listPaints;
    overview->scrollArea()->viewport()->installEventFilter(&listPaints);
    for (int spins = 0; listPaints.paints == 0 && spins < 100000; ++spins)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    settle(2000);
    const double openStallMs = meter.longestMs();

    auto *nextTitle = window->findChild<QLabel *>(QStringLiteral("nextTitleLabel"));
    if (!nextTitle) {
        std::fprintf(stderr, "no next-cue label\n");
        return 1;
    }
    PaintCounter goPaints;
    nextTitle->installEventFilter(&goPaints);
    CueListViewModel *model = window->viewModel();
    std::vector<double> gos;
    meter.reset();
    for (int i = 0; i < 12; ++i) {
        // Past the last cue the show starts over, so the long titles come round again.
        if (model->currentCueIndex() && *model->currentCueIndex() + 1 >= cueCount) {
            model->stop();
            model->resetPlayback();
            settle(200);
        }
        gos.push_back(untilPainted(goPaints, 1000, [&] { model->go(); }));
        settle(500);
    }
    const double runStallMs = meter.longestMs();
    std::sort(gos.begin(), gos.end());
    std::fprintf(stderr, "%9d %10.1f %12.1f %8.2f %8.2f %10.1f\n", titleWords, double(titleWords) * 6 / 1e6,
                 openStallMs, gos[gos.size() / 2], gos.back(), runStallMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!useXDisplay())
        return 1;
    QApplication app(argc, argv);
    applyApplicationLook();
    std::vector<int> sizes{200000, 3500000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
    }
    std::fprintf(stderr, "%9s %10s %12s %8s %8s %10s\n", "words", "title MB", "open stall", "GO med",
                 "GO worst", "run stall");
    for (const int words : sizes)
        if (runOneSize(words) != 0)
            return 1;
    return 0;
}
