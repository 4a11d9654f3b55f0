// How long the window stands still while the rundown server's answers arrive: a list of 300,000 shows, and
// then a picked show of 100,000 cues, on the real main window on an X display.
//
// A loopback server on a thread of its own (so that sending never counts against the window) answers the
// show list and every show. A 5 ms timer on the GUI thread measures the longest stretch in which the event
// loop ran nothing:
// - list: from the import action until the picker is painted with its rows;
// - show: from "Importeer" on the first row until the show is in the model, the overview is painted and the
//   alert is up.
// Each is reported as the longest stall and the whole time to the result.
// Usage: rundown_arrival_benchmark [shows, default 300000] [cues, default 100000]
// Needs DISPLAY (run it with scripts/with-test-services.sh).
#include "BenchmarkShow.h"
#include "LoopbackServerSocket.h"
#include "MainWindowBench.h"
#include "app/AppActions.h"
#include "app/CMSShowPickerView.h"
#include "app/ContentView.h"
#include "documents/DraaiboekRow.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "remote/HidapiTransport.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/style/ApplicationLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Answers each connection with the list or the show, by the request line, then closes it.
class RundownServerThread {
public:
    RundownServerThread(QByteArray list, QByteArray show) : m_list(std::move(list)), m_show(std::move(show))
    {
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()); }

private:
    void serve(int client) const
    {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0)
                break;
            request.append(buffer, got);
        }
        const QByteArray &body = request.startsWith("GET /cms.php?api=1 ") ? m_list : m_show;
        bench::writeAll(client, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }

    const QByteArray m_list;
    const QByteArray m_show;
    // Last, so that it ends its connections before the replies go.
    bench::ServerThreads m_server{[this](int client) { serve(client); }};
};

// Runs the event loop until done() holds; the whole time in ms, or -1 after ten minutes.
double runUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 600000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

QMessageBox *visibleAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (!useXDisplay())
        return 1;
    QApplication app(argc, argv);
    applyApplicationLook();
    const int showCount = argc > 1 ? std::atoi(argv[1]) : 300000;
    const int cueCount = argc > 2 ? std::atoi(argv[2]) : 100000;

    QJsonArray shows;
    for (int i = 0; i < showCount; ++i)
        shows.append(QJsonObject{{"id", QString::number(i)},
                                 {"showName", QStringLiteral("Show %1").arg(i + 1)},
                                 {"cueCount", 40 + i % 200},
                                 {"updatedAt", "2026-12-13T09:40:12Z"}});
    const ShowFile bigShow = benchmarkShow(cueCount);
    RundownServerThread server(QJsonDocument(QJsonObject{{"shows", shows}}).toJson(QJsonDocument::Compact),
                               draaiboekDocumentJson(bigShow.showName, bigShow.cues));

    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.setValue(QStringLiteral("onboardingV1Seen"), true);
    settings.setValue(QStringLiteral("cloudPushURL"), server.baseUrl());
    const QString file = dir.filePath(QStringLiteral("show.brevantor"));
    if (!writeBenchmarkShow(benchmarkShow(10), file))
        return 1;
    SystemEngineClock clock;
    const std::unique_ptr<ContentView> shown = showMainWindow(settings, clock, QSize(1280, 800));
    ContentView &window = *shown;
    settle(500);
    const bool opened = openThroughStartScreen(window, file, 10);
    settle(1000);
    auto *overview = window.findChild<ShowOverviewView *>();
    if (!opened || !overview || !AppActions::shared().importDraaiboekFromServer) {
        std::fprintf(stderr, "the show did not open\n");
        return 1;
    }

    StallMeter stalls(5);
    PaintCounter pickerPaints;
    stalls.reset();
    AppActions::shared().importDraaiboekFromServer();
    QWidget *watchedList = nullptr;
    const double listMs = runUntil([&] {
        CMSShowPickerView *picker = window.cmsPicker();
        if (!picker || !picker->list())
            return false;
        if (watchedList != picker->list()->viewport()) {
            watchedList = picker->list()->viewport();
            watchedList->installEventFilter(&pickerPaints);
            // It may have been painted before the filter was in.
            watchedList->update();
        }
        return pickerPaints.paints > 0;
    });
    const double listStallMs = stalls.longestMs();
    CMSShowPickerView *picker = window.cmsPicker();
    if (listMs < 0 || picker->list()->model()->rowCount() != showCount) {
        std::fprintf(stderr, "the picker did not show the list\n");
        return 1;
    }
    settle(500);

    PaintCounter overviewPaints;
    overview->scrollArea()->viewport()->installEventFilter(&overviewPaints);
    emit picker->list()->clicked(picker->list()->model()->index(0, 0));
    stalls.reset();
    picker->importButton()->click();
    const double showMs = runUntil([&] {
        return window.viewModel()->cues().size() == cueCount && overviewPaints.paints > 0 && visibleAlert();
    });
    const double showStallMs = stalls.longestMs();
    if (showMs < 0) {
        std::fprintf(stderr, "the show did not arrive\n");
        return 1;
    }
    std::printf("%-28s %14s %14s\n", "", "longest stall", "to result");
    std::printf("%-28s %11.1f ms %11.1f ms\n",
                QStringLiteral("list of %1 shows").arg(showCount).toUtf8().constData(), listStallMs, listMs);
    std::printf("%-28s %11.1f ms %11.1f ms\n",
                QStringLiteral("show of %1 cues").arg(cueCount).toUtf8().constData(), showStallMs, showMs);
    return 0;
}
