// What a playout server's large answers cost the window, on a real window on an X display:
// - thumbnails: a server of 61 clips whose thumbnails are small PNGs that decode to 5,600 x 5,600; the media
//   browser is opened and scrolled over every clip. Reported: the growth of the resident memory while
//   scrolling and after the browser has closed, and the longest stall of the event loop.
// - lists: a server of 1,000,000 clips. Reported: the longest stall from the refresh until the list is
//   stored, the time to hand the list to a "select from server" pop-up and open it until painted, the time
//   to open the media browser over it until painted, and each search keystroke in it until the grid is
//   painted again (median and worst) with the longest stall over them; then the longest stall while the same
//   list arrives through a WebSocket bridge, as one message.
//
// The server runs on threads of its own, so that sending never counts against the window; a 5 ms timer on the
// GUI thread measures the longest stretch in which the event loop ran nothing.
// Usage: serverlists_benchmark [clips of the list, default 1000000]
// Needs DISPLAY (run it with scripts/with-test-services.sh).
#include "LoopbackServerSocket.h"
#include "MainWindowBench.h"
#include "devices/CasparCGClient.h"
#include "support/ResidentMemory.h"
#include "views/cuelist/MediaBrowserView.h"
#include "views/editor/EditorControls.h"
#include "views/style/ApplicationLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Answers CLS on the live link with the clip list and THUMBNAIL RETRIEVE with one picture, and every other
// line with "202 <VERB> OK".
class PlayoutServerThread {
public:
    PlayoutServerThread(QByteArray listReply, QByteArray thumbnailReply)
        : m_list(std::move(listReply)), m_thumbnail(std::move(thumbnailReply))
    {
    }
    quint16 port() const { return m_server.port(); }

private:
    void serve(int client) const
    {
        QByteArray received;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0)
                break;
            received.append(buffer, got);
            for (qsizetype end = received.indexOf("\r\n"); end >= 0; end = received.indexOf("\r\n")) {
                const QByteArray line = received.left(end);
                received.remove(0, end + 2);
                const QByteArray &reply = line == "CLS"                           ? m_list
                                          : line.startsWith("THUMBNAIL RETRIEVE") ? m_thumbnail
                                                                                  : okFor(line);
                bench::writeAll(client, reply);
            }
        }
    }

    static QByteArray okFor(const QByteArray &line) { return "202 " + line.split(' ').value(0) + " OK\r\n"; }

    const QByteArray m_list;
    const QByteArray m_thumbnail;
    // Last, so that it ends its connections before the replies go.
    bench::ServerThreads m_server{[this](int client) { serve(client); }};
};

QByteArray listReply(int clips)
{
    QByteArray reply = "200 CLS OK\r\n";
    reply.reserve(qsizetype(clips) * 64);
    for (int i = 0; i < clips; ++i)
        reply += "\"SHOW/CLIP_" + QByteArray::number(i).rightJustified(7, '0') +
                 "\"  MOVIE  71231 20261214045821 50 1/25\r\n";
    return reply + "\r\n";
}

// A WebSocket bridge on a thread of its own that answers every command with the given reply, as one text
// message.
class BridgeThread : public QThread {
public:
    explicit BridgeThread(QString reply) : m_reply(std::move(reply))
    {
        start();
        m_ready.acquire();
    }
    ~BridgeThread() override
    {
        quit();
        wait();
    }
    quint16 port() const { return m_port; }

protected:
    void run() override
    {
        QWebSocketServer server(QStringLiteral("bridge"), QWebSocketServer::NonSecureMode);
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
            QWebSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [this, socket] { socket->sendTextMessage(m_reply); });
        });
        m_ready.release();
        exec();
    }

private:
    QString m_reply;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// A 5,600 x 5,600 picture of one colour with an alpha channel: a few hundred kilobytes of PNG that decodes to
// 125 MB, just under Qt's image allocation limit.
QByteArray hugeThumbnailReply()
{
    QImage image(5600, 5600, QImage::Format_ARGB32);
    image.fill(QColor(40, 90, 160, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "201 THUMBNAIL RETRIEVE OK\r\n" + png.toBase64() + "\r\n";
}

double residentMB()
{
    return double(residentBytes()) / (1024 * 1024);
}

// A hub with one playout device on the server, linked.
std::unique_ptr<CasparCGClient> linkedHub(QSettings &settings, quint16 port, QUuid &deviceID,
                                          ConnectionType connection = ConnectionType::tcp)
{
    auto hub = std::make_unique<CasparCGClient>(&settings);
    Device device;
    device.name = QStringLiteral("Server");
    device.deviceType = DeviceType::casparCG;
    device.host = QStringLiteral("127.0.0.1");
    device.port = port;
    device.connectionType = connection;
    hub->setDevices({device});
    hub->connectAll();
    deviceID = device.id;
    if (!bench::waitFor([&] { return hub->connectionStates().value(device.id); }, 10000)) {
        std::fprintf(stderr, "the server did not link\n");
        std::exit(1);
    }
    return hub;
}

void thumbnails(QSettings &settings, StallMeter &stalls)
{
    constexpr int clips = 61;
    PlayoutServerThread server(listReply(clips), hugeThumbnailReply());
    QUuid id;
    std::unique_ptr<CasparCGClient> hub = linkedHub(settings, server.port(), id);
    hub->fetchMediaList(id);
    if (!bench::waitFor([&] { return hub->mediaList(id).size() == clips; }, 30000)) {
        std::fprintf(stderr, "the list did not arrive\n");
        std::exit(1);
    }
    QWidget host;
    host.resize(900, 700);
    host.show();
    settle(300);
    const double before = residentMB();
    double peak = before;
    stalls.reset();
    auto *sheet = MediaBrowserView::open(&host, hub.get(), id, [](const QString &) {});
    settle(300);
    // Down the grid a third of a screen at a time, giving each position time for its pictures; then the
    // walk of the whole list the sheet asked for on opening runs out.
    QScrollBar *bar = sheet->grid()->verticalScrollBar();
    for (int value = 0;; value += std::max(1, bar->pageStep() / 3)) {
        bar->setValue(value);
        QElapsedTimer dwell;
        dwell.start();
        while (dwell.elapsed() < 400) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            peak = std::max(peak, residentMB());
        }
        if (value >= bar->maximum())
            break;
    }
    bench::waitFor([&] { return hub->thumbnailsInFlight().isEmpty(); }, 60000);
    settle(500);
    peak = std::max(peak, residentMB());
    const double scrolled = residentMB();
    const double stall = stalls.longestMs();
    sheet->close();
    settle(1000);
    std::printf("thumbnails, 61 clips of 5,600 x 5,600: resident %.0f MB before; growth peak %+.0f MB, after "
                "scrolling %+.0f MB, after closing %+.0f MB; longest stall %.0f ms; pictures kept %lld\n",
                before, peak - before, scrolled - before, residentMB() - before, stall,
                (long long)hub->thumbnails().value(id).size());
}

// Refreshes the server's list and runs until all its names are stored; prints the longest stall meanwhile
// and the time from the refresh.
void measureArrival(CasparCGClient &hub, const QUuid &id, int clips, StallMeter &stalls, const char *route)
{
    stalls.reset();
    QElapsedTimer arrival;
    arrival.start();
    hub.fetchMediaList(id);
    if (!bench::waitFor([&] { return hub.mediaList(id).size() == clips; }, 120000)) {
        std::fprintf(stderr, "the list%s did not arrive (%s)\n", route,
                     hub.mediaList(id).isEmpty() ? "none" : "short");
        std::exit(1);
    }
    std::printf("list of %d names%s: arrival longest stall %.0f ms, refresh to stored %.0f ms\n", clips,
                route, stalls.longestMs(), double(arrival.nsecsElapsed()) / 1e6);
}

void lists(QSettings &settings, StallMeter &stalls, int clips)
{
    PlayoutServerThread server(listReply(clips), "501 THUMBNAIL RETRIEVE FAILED\r\n");
    QUuid id;
    std::unique_ptr<CasparCGClient> hub = linkedHub(settings, server.port(), id);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *picker = new ServerListPicker(QStringLiteral("-- Select from server --"), &window);
    layout->addWidget(picker);
    layout->addStretch(1);
    window.resize(600, 400);
    window.show();
    settle(300);

    measureArrival(*hub, id, clips, stalls, "");

    // The editor hands the hub's list to the pop-up on its refresh; the operator then clicks it open.
    stalls.reset();
    PaintCounter painted;
    picker->view()->viewport()->installEventFilter(&painted);
    const double openMs = untilPainted(painted, 100000, [&] {
        picker->refresh(hub->mediaList(id), QString());
        picker->showPopup();
    });
    std::printf("\"select from server\" pop-up: handed the list and opened until painted %.0f ms (longest "
                "stall %.0f ms)\n",
                openMs, stalls.longestMs());
    picker->hidePopup();
    settle(200);

    stalls.reset();
    PaintCounter gridPainted;
    MediaBrowserView *sheet = nullptr;
    const double browserMs = untilPainted(gridPainted, 100000, [&] {
        sheet = new MediaBrowserView(
            hub.get(), id, [](const QString &) {}, &window);
        sheet->grid()->viewport()->installEventFilter(&gridPainted);
        sheet->show();
    });
    std::printf(
        "media browser over the list: opened until the grid painted %.0f ms (longest stall %.0f ms)\n",
        browserMs, stalls.longestMs());

    // The operator types a search, a key at a time, and then deletes it again.
    settle(500);
    stalls.reset();
    std::vector<double> keys;
    for (const char *text : {"c", "cl", "cli", "clip_09", "clip_099", "clip_0999", "clip_099", "cl", ""}) {
        keys.push_back(untilPainted(gridPainted, 100000, [&] {
            sheet->searchField()->setText(QString::fromLatin1(text));
            emit sheet->searchField()->textEdited(sheet->searchField()->text());
        }));
        settle(100);
    }
    std::sort(keys.begin(), keys.end());
    std::printf("search keystrokes over the list: until the grid painted median %.0f ms, worst %.0f ms "
                "(longest stall %.0f ms)\n",
                keys[keys.size() / 2], keys.back(), stalls.longestMs());
    delete sheet;
}

// The same list through a WebSocket bridge, which hands it over as one message.
void bridgedList(QSettings &settings, StallMeter &stalls, int clips)
{
    BridgeThread bridge(QString::fromLatin1(listReply(clips)));
    QUuid id;
    std::unique_ptr<CasparCGClient> hub = linkedHub(settings, bridge.port(), id, ConnectionType::webSocket);
    settle(300);
    measureArrival(*hub, id, clips, stalls, " through a WebSocket bridge");
}

} // namespace

int main(int argc, char **argv)
{
    if (!useXDisplay())
        return 1;
    QApplication app(argc, argv);
    applyApplicationLook();
    const int clips = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    StallMeter stalls(5);
    thumbnails(settings, stalls);
    lists(settings, stalls, clips);
    bridgedList(settings, stalls, clips);
    return 0;
}
