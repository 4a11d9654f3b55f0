// The device settings sheet as the program runs it: the real main window with the program's look, on an X
// display, with a large device list.
//
// For each device count a child process of its own stores that many devices (CasparCG, two of them ATEM and
// Autoscript so that every kind of card is built), opens the main window and reports:
// - open: from the settings action to the sheet painted, and of that the building of the sheet and its
//   first cards (the action's call itself); then until every card is built, and the longest turn of the
//   event loop meanwhile (all cards ms / longest turn);
// - reconnect: the Reconnect click itself, and the longest stall of the event loop during the next seconds,
//   while every link but two tries a server that never answers (a listening socket whose backlog is full,
//   so a connect is neither taken nor refused);
// - edit: one name field typed into (one key), until the sheet is painted again (median and worst of 20).
// Usage: settings_benchmark [stall seconds, default 10] [device counts..., default 20 200]
// Needs DISPLAY (run it with scripts/with-test-services.sh).
#include "LoopbackServerSocket.h"
#include "MainWindowBench.h"
#include "SizesInChildren.h"
#include "app/AppActions.h"
#include "app/ContentView.h"
#include "app/DeviceCardView.h"
#include "app/ServerSettingsView.h"
#include "app/WelcomeView.h"
#include "devices/CasparCGClient.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "remote/HidapiTransport.h"
#include "views/style/ApplicationLook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

int runOneCount(int deviceCount, int stallSeconds)
{
    // A loopback server that never answers: it listens with the smallest backlog and never accepts, so once
    // the backlog is full the kernel drops further connection requests and every connect hangs.
    quint16 silentPort = 0;
    const int silent = bench::listenOnLoopback(silentPort, 0);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.setValue(QStringLiteral("onboardingV1Seen"), true);
    QList<Device> devices;
    for (int i = 0; i < deviceCount; ++i) {
        Device device;
        device.id = QUuid::createUuid();
        device.deviceType = i == 1   ? DeviceType::atem
                            : i == 2 ? DeviceType::autoscript
                                     : DeviceType::casparCG;
        device.name = QStringLiteral("Server %1").arg(i + 1);
        device.host = QStringLiteral("127.0.0.1");
        device.port = silentPort;
        device.connectionType =
            device.deviceType == DeviceType::atem ? ConnectionType::udp : ConnectionType::tcp;
        device.smbSharePath = QStringLiteral("smb://10.0.0.%1/media").arg(i % 250 + 1);
        devices.append(device);
    }
    settings.setValue(QStringLiteral("devices"), devicesToJson(devices));

    SystemEngineClock clock;
    const std::unique_ptr<ContentView> shown = showMainWindow(settings, clock, QSize(1280, 800));
    ContentView &window = *shown;
    // Past the start screen, as the operator opens the settings from a show.
    window.documents().newShow();
    window.welcomeView()->newProjectCard()->click();
    settle(500);

    QElapsedTimer openTimer;
    openTimer.start();
    AppActions::shared().serverSettings();
    const double buildMs = double(openTimer.nsecsElapsed()) / 1e6;
    ServerSettingsView *sheet = window.serverSettingsView();
    if (!sheet || sheet->cards().isEmpty()) {
        std::fprintf(stderr, "the sheet did not open\n");
        return 1;
    }
    PaintCounter counter;
    sheet->installEventFilter(&counter);
    for (int spins = 0; counter.paints == 0 && spins < 100000; ++spins)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double openMs = double(openTimer.nsecsElapsed()) / 1e6;
    // The cards past the first are built on later turns: until all are there, and the longest turn.
    double longestTurnMs = 0;
    while (sheet->buildingCards()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestTurnMs = std::max(longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
    }
    const double allCardsMs = double(openTimer.nsecsElapsed()) / 1e6;
    if (sheet->cards().size() != deviceCount) {
        std::fprintf(stderr, "the sheet built %lld of %d cards\n",
                     static_cast<long long>(sheet->cards().size()), deviceCount);
        return 1;
    }
    settle(500);

    // One key in the first card's name field: the edit is stored and every card follows the list.
    QLineEdit *name = sheet->cards().first()->nameField();
    sheet->activateWindow();
    name->setFocus();
    std::vector<double> edits;
    for (int i = 0; i < 20; ++i)
        edits.push_back(untilPainted(counter, 100000, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(name, &press);
        }));
    std::sort(edits.begin(), edits.end());

    // Reconnect, then the event loop's longest stall while the links try and fail.
    QElapsedTimer clickTimer;
    clickTimer.start();
    sheet->reconnectButton()->click();
    const double clickMs = double(clickTimer.nsecsElapsed()) / 1e6;
    StallMeter stalls(10);
    settle(stallSeconds * 1000);
    const double longestStallMs = stalls.longestMs();
    ::close(silent);

    std::printf("%d %.1f %.1f %.1f %.2f %.2f %.1f %.1f %.1f\n", deviceCount, openMs, clickMs, longestStallMs,
                edits[edits.size() / 2], edits.back(), buildMs, allCardsMs, longestTurnMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    SizesInChildren plan;
    plan.defaultSetting = 10;
    plan.defaultSizes = {20, 200};
    plan.printHeader = [] {
        std::printf("%8s %10s %10s %13s %13s %14s %15s\n", "devices", "open ms", "build ms", "all cards ms",
                    "reconnect ms", "max stall ms", "edit med/worst");
    };
    plan.figureCount = 9;
    plan.printRow = [](int deviceCount, const std::function<double(int)> &v) {
        std::printf("%8d %10.1f %10.1f %8.1f/%4.0f %13.1f %14.0f %7.2f/%7.2f\n", deviceCount, v(1), v(6),
                    v(7), v(8), v(2), v(3), v(4), v(5));
    };
    plan.runOne = runOneCount;
    return plan.run(argc, argv);
}
