// The media browser on a server with 5,000 clips: the time to open the sheet and draw its grid, the time of
// each search keystroke until the grid is drawn again, and which cells ask for a thumbnail.
//
// Runs offscreen. A playout server on loopback in the benchmark's own process answers CLS with the clip list
// and counts the THUMBNAIL RETRIEVE requests (answered with "501", so none is cached and every painted cell
// asks once). The list is fetched before the timing, as it is when the sheet opens for a server whose list
// the hub already holds.
#include "devices/CasparCGClient.h"
#include "views/cuelist/MediaBrowserView.h"
#include "views/style/AppFont.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QVBoxLayout>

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
    std::printf("%-40s median %.3f ms, p95 %.3f ms, worst %.3f ms (%zu runs)\n", what,
                samples[samples.size() / 2], samples[samples.size() * 95 / 100], samples.back(),
                samples.size());
}

// Draws what changed now, as the next frame would.
void settle(MediaBrowserView &sheet)
{
    QCoreApplication::processEvents();
    sheet.grid()->viewport()->repaint();
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clipCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;

    QByteArray listReply = "200 CLS OK\r\n";
    for (int i = 0; i < clipCount; ++i)
        listReply += QStringLiteral("\"%1/CLIP_%2\"  MOVIE  71231 20261214045821 50 1/25\r\n")
                         .arg(i % 2 ? QStringLiteral("SHOW") : QStringLiteral("BUMPERS"))
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .toUtf8();
    listReply += "\r\n";
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    int thumbnailRequests = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine().trimmed();
                    if (line == "CLS") {
                        socket->write(listReply);
                    } else if (line.startsWith("THUMBNAIL RETRIEVE")) {
                        ++thumbnailRequests;
                        socket->write("501 THUMBNAIL RETRIEVE FAILED\r\n");
                    } else {
                        socket->write("202 " + line.split(' ').value(0) + " OK\r\n");
                    }
                }
            });
        }
    });

    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    CasparCGClient hub(&settings);
    Device device;
    device.name = QStringLiteral("Server");
    device.deviceType = DeviceType::casparCG;
    device.host = QStringLiteral("127.0.0.1");
    device.port = server.serverPort();
    hub.setDevices({device});
    hub.connectAll();
    QElapsedTimer wait;
    wait.start();
    while (!hub.connectionStates().value(device.id) && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    hub.fetchMediaList(device.id);
    while (hub.mediaList(device.id).size() < clipCount && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (hub.mediaList(device.id).size() != clipCount) {
        std::fprintf(stderr, "the list did not arrive\n");
        return 1;
    }

    // The program's main window has drawn text in its three font designs before any browser opens; so does
    // the benchmark, so the first opening counts what the browser itself makes the first time.
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        for (FontDesign design : {FontDesign::standard, FontDesign::rounded, FontDesign::monospaced}) {
            auto *label = new QLabel(QStringLiteral("Lumastage 0123"), &window);
            label->setFont(appFont(12, QFont::Normal, design));
            layout->addWidget(label);
        }
        window.show();
        window.repaint();
    }

    const QString typed = QStringLiteral("clip_12");
    std::vector<double> openTimes;
    std::vector<double> narrowTimes;
    std::vector<double> widenTimes;
    int visibleCells = 0;
    int cellRequests = 0;
    int requestsAtOpen = 0;
    for (int run = 0; run < runs; ++run) {
        QWidget host;
        host.resize(900, 700);
        host.show();
        const int requestsBefore = thumbnailRequests;
        const auto openStart = Clock::now();
        auto *sheet = new MediaBrowserView(
            &hub, device.id, [](const QString &) {}, &host);
        sheet->show();
        settle(*sheet);
        if (run == 0)
            std::printf("first opening (its symbols and cell frames made): %.3f ms\n",
                        ms(Clock::now() - openStart));
        else
            openTimes.push_back(ms(Clock::now() - openStart));
        if (run == 0) {
            // The cells painted on opening and the requests they made, once those connections are served.
            const QListView *grid = sheet->grid();
            const QRect viewport = grid->viewport()->rect();
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                if (grid->visualRect(grid->model()->index(row, 0)).intersects(viewport))
                    ++visibleCells;
            cellRequests = int(sheet->cellThumbnailRequests().size());
            QElapsedTimer served;
            served.start();
            while (served.elapsed() < 250)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            requestsAtOpen = thumbnailRequests - requestsBefore;
        }
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            const auto start = Clock::now();
            sheet->setSearchText(typed.left(length));
            settle(*sheet);
            narrowTimes.push_back(ms(Clock::now() - start));
        }
        for (qsizetype length = typed.size() - 1; length >= 0; --length) {
            const auto start = Clock::now();
            sheet->setSearchText(typed.left(length));
            settle(*sheet);
            widenTimes.push_back(ms(Clock::now() - start));
        }
        delete sheet;
    }
    std::printf("%d clips\n", clipCount);
    report("open again and draw the grid", openTimes);
    report("keystroke that narrows the list", narrowTimes);
    report("keystroke that widens the list", widenTimes);
    std::printf(
        "cells on screen at opening: %d; thumbnails asked by cells: %d; requests the server saw in the "
        "first 250 ms: %d (cells plus the first group of 4 of the hub's paced batch)\n",
        visibleCells, cellRequests, requestsAtOpen);
    return 0;
}
