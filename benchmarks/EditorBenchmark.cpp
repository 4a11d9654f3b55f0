// Typing in the cue editor as the program runs it: the real main window with the program's look, a show
// opened through the start screen, the overview on screen and the editor window next to it, on an X display.
//
// For each show size a child process of its own types into the editor's title field of a cue that the
// overview shows, one key at a time (letters, then as many backspaces), and reports per keystroke:
// - handled: from the key event to its handling done: the show model holds the new title and every view
//   that follows the show has updated itself in place (what is left is painting);
// - painted: from the key event to the overview's list, the editor's header and its title field painted;
// - CPU: the GUI thread's CPU time over the same stretch, which a machine busy with other work does not
//   stretch (the X server's own work is not in it).
// Usage: editor_benchmark [keystrokes, default 400] [cue counts..., default 100 1000 10000]
// Needs DISPLAY (run it under scripts/with-test-services.sh, or an X server of desktop size).
#include "BenchmarkShow.h"
#include "MainWindowBench.h"
#include "SizesInChildren.h"
#include "app/ContentView.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "remote/HidapiTransport.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/editor/CueDetailView.h"
#include "views/editor/EditCueContentView.h"
#include "views/editor/EditCueWindowController.h"
#include "views/editor/TitleSection.h"
#include "views/style/ApplicationLook.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> samples, double share)
{
    std::sort(samples.begin(), samples.end());
    const size_t at = std::min(samples.size() - 1, size_t(share * double(samples.size())));
    return samples[at];
}

int runOneSize(int cueCount, int keystrokes)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.setValue(QStringLiteral("onboardingV1Seen"), true);
    const ShowFile show = benchmarkShow(cueCount);
    const QString file = dir.filePath(QStringLiteral("show.brevantor"));
    if (!writeBenchmarkShow(show, file))
        return 1;

    SystemEngineClock clock;
    const std::unique_ptr<ContentView> shown = showMainWindow(settings, clock, QSize(1100, 800));
    ContentView &window = *shown;
    // The editor window goes to its right.
    window.move(0, 0);
    settle(300);
    const bool opened = openThroughStartScreen(window, file, cueCount);
    auto *overview = window.findChild<ShowOverviewView *>();
    CueListViewModel *model = window.viewModel();
    if (!overview || !opened) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    settle(500);

    // A row click on the sixth cue, as the operator opens the editor.
    const qsizetype edited = std::min<qsizetype>(5, cueCount - 1);
    overview->onEditCue(model->cues().at(edited));
    auto *controller = window.findChild<EditCueWindowController *>();
    if (!controller || !controller->window()) {
        std::fprintf(stderr, "no editor window\n");
        return 1;
    }
    controller->window()->move(1100, 0);
    settle(500);
    QLineEdit *field = controller->contentView()->form()->section<TitleSection>()->titleField();
    controller->window()->activateWindow();
    field->setFocus();
    field->end(false);
    settle(200);

    PaintCounter listCounter, fieldCounter, headerCounter;
    overview->scrollArea()->viewport()->installEventFilter(&listCounter);
    field->installEventFilter(&fieldCounter);
    controller->contentView()->header()->installEventFilter(&headerCounter);

    std::vector<double> handled, painted, cpu;
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    for (int i = 0; i < keystrokes; ++i) {
        // Letters on the way out, backspaces on the way back, so the title stays short.
        const bool back = (i / 20) % 2 == 1;
        const QChar letter = letters.at(i % letters.size());
        const int key = back ? int(Qt::Key_Backspace) : int(Qt::Key_A) + i % letters.size();
        const QString text = back ? QString() : QString(letter);
        const QString before = model->cues().at(edited).title;
        const int listPaints = listCounter.paints;
        const int fieldPaints = fieldCounter.paints;
        const int headerPaints = headerCounter.paints;
        const double cpuBefore = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        const double handledMs = double(timer.nsecsElapsed()) / 1e6;
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &release);
        if (model->cues().at(edited).title == before) {
            std::fprintf(stderr, "keystroke %d did not reach the show\n", i);
            return 1;
        }
        for (int spins = 0; spins < 10000 && timer.elapsed() < 10000 &&
                            (listCounter.paints == listPaints || fieldCounter.paints == fieldPaints ||
                             headerCounter.paints == headerPaints);
             ++spins)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        painted.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuBefore);
        handled.push_back(handledMs);
        // The operator's typing pace leaves the program idle between keys.
        settle(5);
    }
    std::printf("%d %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", cueCount, percentile(handled, 0.5),
                percentile(handled, 0.99), percentile(painted, 0.5), percentile(painted, 0.99),
                *std::max_element(painted.begin(), painted.end()), percentile(cpu, 0.5),
                percentile(cpu, 0.99));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    SizesInChildren plan;
    plan.defaultSetting = 400;
    plan.minSetting = 20;
    plan.defaultSizes = {100, 1000, 10000};
    plan.printHeader = [] {
        std::printf("%7s %21s %21s %9s %21s\n", "cues", "handled p50/p99 ms", "painted p50/p99 ms",
                    "worst ms", "CPU p50/p99 ms");
    };
    plan.figureCount = 8;
    plan.printRow = [](int cueCount, const std::function<double(int)> &v) {
        std::printf("%7d %10.3f/%10.3f %10.3f/%10.3f %9.3f %10.3f/%10.3f\n", cueCount, v(1), v(2), v(3), v(4),
                    v(5), v(6), v(7));
    };
    plan.runOne = runOneSize;
    return plan.run(argc, argv);
}
