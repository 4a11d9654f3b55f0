// The show overview on a 1,000-cue show: the cost of one 0.1 s tick refresh and of an edit of one cue.
//
// Runs offscreen. A tick is the elapsed-time signal the engine sends ten times a second, handled by the view
// with a time that moves on and followed by a repaint of the window; an edit is one assignment of the cue
// list with one title changed. Both report the median and the worst of many runs, and check that no row
// widget was rebuilt.
#include "engine/SystemEngineClock.h"
#include "views/cuelist/OverviewCueRow.h"
#include "views/cuelist/ShowOverviewView.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void report(const char *what, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("%-34s median %.3f ms, p95 %.3f ms, worst %.3f ms (%zu runs)\n", what,
                samples[samples.size() / 2], samples[samples.size() * 95 / 100], samples.back(),
                samples.size());
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    SystemEngineClock clock;
    CueListViewModel model(&settings, &clock);
    // A planned show start: every row shows its planned time, which an edit of one duration moves on all
    // the rows after it.
    model.setPlannedShowStartTime(QDateTime(QDate(2026, 6, 1), QTime(20, 0)));

    const int count = 1000;
    QList<Cue> cues;
    const QUuid group = QUuid::createUuid();
    for (int i = 0; i < count; ++i) {
        Cue cue;
        cue.title = QStringLiteral("Cue %1").arg(i);
        cue.cueType = i % 3 == 0 ? CueType::instart : CueType::talk;
        cue.duration = 30;
        if (i % 10 < 3)
            cue.groupID = group;
        cues.append(cue);
    }
    const auto buildStart = Clock::now();
    ShowOverviewView view(&model);
    view.resize(1200, 800);
    view.show();
    model.setCues(cues);
    const auto rowsBuilt = Clock::now();
    QCoreApplication::processEvents();
    std::printf("first build of %d rows: %.1f ms (rows made %.1f ms, first layout and paint %.1f ms)\n",
                count, ms(Clock::now() - buildStart), ms(rowsBuilt - buildStart),
                ms(Clock::now() - rowsBuilt));

    model.setCurrentCueIndex(500);
    QCoreApplication::processEvents();
    OverviewCueRow *live = view.cueRow(cues[500].id);

    std::vector<double> ticks;
    std::vector<double> tickPaints;
    for (int i = 0; i < 500; ++i) {
        auto start = Clock::now();
        // What the view does on the engine's 0.1 s signal, with a time that moves on (the engine's own setter
        // is private), so the live row's text and fill really change.
        emit model.elapsedTimeChanged();
        live->setTiming(0.1 * (i + 1), 0);
        ticks.push_back(ms(Clock::now() - start));
        start = Clock::now();
        view.repaint();
        tickPaints.push_back(ms(Clock::now() - start));
    }
    report("tick refresh (view handling)", ticks);
    report("tick refresh + window repaint", tickPaints);

    // Scrolling a page of rows into view paints rows that were off screen; none is built anew.
    std::vector<double> scrolls;
    QScrollBar *bar = view.scrollArea()->verticalScrollBar();
    for (int i = 0; i < 100; ++i) {
        const auto start = Clock::now();
        bar->setValue((bar->value() + view.scrollArea()->viewport()->height()) % std::max(1, bar->maximum()));
        view.repaint();
        scrolls.push_back(ms(Clock::now() - start));
    }
    report("scroll a page + window repaint", scrolls);

    std::vector<int> before;
    for (const Cue &cue : cues)
        before.push_back(view.cueRow(cue.id)->updateCount());
    std::vector<double> edits;
    QList<Cue> edited = cues;
    for (int i = 0; i < 100; ++i) {
        edited[700].title = QStringLiteral("Edited %1").arg(i);
        const auto start = Clock::now();
        model.setCues(edited);
        // The changed row and the list are laid out again from the event loop, right after the change.
        QCoreApplication::processEvents();
        edits.push_back(ms(Clock::now() - start));
    }
    report("edit of one cue (1,000 cues)", edits);
    int touched = 0;
    for (int i = 0; i < count; ++i)
        touched += view.cueRow(cues[i].id)->updateCount() != before[size_t(i)];
    std::printf("rows updated by the edits: %d (expected 1); live row kept: %s\n", touched,
                view.cueRow(cues[500].id) == live ? "yes" : "NO");
    return touched == 1 && view.cueRow(cues[500].id) == live ? 0 : 1;
}
