// The start of a clip on a local output window, as a viewer sees and hears it: the first picture after GO,
// frames held too long, the sound against the picture, and anything of an earlier clip on the screen.
//
// Two clips are made with ffmpeg (4 s, 25 fps, a 440 Hz-free stepped tone):
// - the picture carries its frame number and a clip bit as ten bars over its top half (white = 1, blue = 0)
//   above a green band, which a grab of the output screen reads back;
// - the sound steps its pitch every 0.2 s (500 Hz + 100 Hz per step), so the pitch names the time.
// A player child process (this program with --player) runs the real LocalMediaOutputManager on the second
// X screen and takes commands on stdin; this process grabs that screen as fast as it can and records the
// output sink's monitor with parec, all on CLOCK_MONOTONIC. Each case is run several times; per case it
// reports p50 and worst of:
// - first: GO to the first grab that shows the new clip (and which frame that was: 0 is the target);
// - hold: the longest a frame of the new clip stayed after its first frame (the grab rate bounds it);
// - av: the sound's clock minus the picture's over the first 0.6 s (positive: sound late), and over the
//   whole clip;
// - stale: time an earlier clip's picture was on the screen after GO before the new clip's first frame.
// After each case's row: the pages of memory that the player process touched for the first time from GO
// to the new clip's first decoded picture (fresh pages are slow to hand out; the warm-up is there to have
// touched them before the first GO).
// The cuts from one clip to another (from a playing clip, from one that ended on its last frame) also report
// the black seen between the two (time and grabs), the number of the new clip's first frame seen, the time
// from GO to the new clip's frame 0 on the screen, how long frame 0 stood before frame 1, and the first beep:
// the start of the sound's first step after frame 0 showed, against the same for the later steps and their
// frames (positive: the first sound late against the steady play).
// The sound server suspends an idle output after 1 s while this runs (module-suspend-on-idle), as desktop
// sound servers do.
//
// With --stalls it reports instead how long the player's GUI thread stood still while the output loops,
// cuts, and loses and regains its sound: a 2 ms timer on that thread notes every gap between its ticks (a
// stall shows as a gap as long as it). Each case runs for a while (default 5 minutes) from its first GO on,
// in a fresh player whose warm-up has ended, and reports the longest gap (and when in the run it came), p99
// of the gaps, the count of gaps over 50 ms, and the load average at its start and end:
// - a 2 s clip without a sound track, looping;
// - a 2 s clip with sound, looping;
// - a cut every 3 s between the two 4 s clips;
// - the 2 s clip with sound looping with no sound server at all (PULSE_SERVER names none);
// - the 2 s clip with sound looping on a private sound server that is killed (SIGKILL) every 20 s and
//   started again 5 s later.
// With --soak it runs the player for a long while (default 10 minutes per run) as its private sound server
// goes away and comes back, on an X server of its own with three screens (the operator's and one per output),
// each output's sound on a null output of its own (out_a, out_b, added again at every start of the server):
// - two outputs, a silent 2 s loop and a 2 s loop with a 440 Hz tone, the server killed (SIGKILL) about
//   every 9 s and started again 0.2 to 1.5 s later;
// - the same two outputs, the server stopped (SIGSTOP) for 3 s about every 9 s; during each stop a GO of
//   another silent loop on the output without sound, and one 2.5 s after the server goes on, to compare;
// - one output looping the tone, a Reconnect (and GO of the loop on the new window) about every 9 s, the
//   server killed 0.1 to 0.3 s after it and started again 0.2 to 1.5 s later;
// - two outputs each looping the tone, the server stopped for 45 s (longer than the 30 s after which the
//   sound library gives up on a request) and then let go on, the next stop about 10 s after that;
// - one output looping the tone, beside four busy loops, the server started again and again and killed the
//   moment it accepts a connection (its descriptors are polled from its listening on, on a thread that polls
//   ahead of ordinary ones: a rise in their count, or a socket besides the one it listens on, is a
//   connection, as nothing else connects to it then); after every 30 such cycles the server is left running
//   until the tone is heard (10 s at most).
// Per run it reports the player's crashes and aborts (the player is started again after one; its signal or
// exit code and the last lines of its standard error, kept beside a core in the working folder), the share of
// the server's returns after which each output with sound is heard again on its own output by its loop's
// second restart (sound that holds, from the return to two loop lengths and a second after it, read from each
// output's monitor in 10 ms blocks; and whether the tone was heard on another output meanwhile), the longest
// stall of the player's GUI thread (as --stalls measures it), and, while the server hangs, the longest time
// from a GO to the new clip's first picture on the output's view. For a return after which the tone was not
// heard it also tells the server's streams and clients then, and when the tone came after all.
// The 45 s hang also reports, per output and per hang, how its picture stood on its view (the times at which
// the view got a picture other than the one before): the longest a picture stood (and when, from the hang's
// start), the fewest new pictures in any second, and the pictures in all, over the 4 s before the hang, its
// first 2 s, the rest of it, 28 to 34 s into it (where the library's 30 s bound falls), the whole hang, and
// the 5 s after it; then the worst of the hangs per output.
// The kills at accept come 0 to 3 ms after the accept, at random, in the connection's set-up. They report the
// cycles, how soon after the accept each kill came (the delay, and the poll's pace before the rise), the
// descriptors the connection had added by then, how long after the server's listening the program connected,
// cycles in which it did not connect within 10 s (a link that no longer connects), each check's time from the
// server's start to the tone on the output's own sink (and the last check's), the player's resident memory
// and threads after the first check and at the end, and the processor time of the player's threads named
// Geluidsserver (the sound link's) over the run and its last 20 s or more.
// LOCALOUTPUT_BENCHMARK_STALL_STACK_MS=N has the player write its GUI thread's stack (with gdb) to its
// standard error on a stall longer than N ms; gdb holds the player meanwhile, so the stalls then measured are
// longer.
// Usage: localoutput_benchmark [runs per case, default 8] [only the cases whose name contains this]
//        [picture size, e.g. 1920x1080: the clips are scaled up to it and tagged BT.709, so every frame takes
//        the output's own colour conversion; default 320x180, untagged, which Qt draws itself]
//        localoutput_benchmark --stalls [seconds per case, default 300] [only the cases whose name contains
//        this]
//        localoutput_benchmark --soak [seconds per run, default 600] [only the runs whose name contains this]
// Needs the test services (run it with scripts/with-test-services.sh).
#include "devices/LocalMediaOutputManager.h"
#include "devices/LocalMediaOutputWindow.h"
#include "devices/PlaybackAllocator.h"
#include "model/Device.h"
#include "support/PrivateSoundServer.h"
#include "support/SinkListener.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMediaPlayer>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace {

constexpr double framePeriod = 0.04;
constexpr double toneStep = 0.2;
constexpr int toneSteps = 20;
constexpr int sampleRate = 48000;
constexpr double clipSeconds = 4.0;

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Pages of memory that this process, all its threads together, has touched for the first time.
qint64 pagesFirstWritten()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The sound is the stepped tone, or a steady tone of toneHz when that is given.
bool makeClip(const QString &path, int clipBit, const QString &size, double seconds = clipSeconds,
              bool withSound = true, int toneHz = 0)
{
    // Bar i (of ten across the width) is bit i of the frame number, bar 9 the clip bit.
    const QString bit =
        QStringLiteral("if(lt(X*10/W,9),mod(floor(N/pow(2,floor(X*10/W))),2),%1)").arg(clipBit);
    const QString top = QStringLiteral("lt(Y,H/2)");
    const QString video =
        QStringLiteral("color=c=black:s=320x180:r=25:d=%1,format=yuv444p,geq="
                       "r='if(%2,255*%3,0)':g='if(%2,255*%3,255)':b='if(%2,255,0)',format=yuv420p")
            .arg(seconds)
            .arg(top, bit);
    QStringList encoding;
    if (!size.isEmpty()) {
        encoding = {QStringLiteral("-vf"),
                    QStringLiteral("scale=%1:flags=neighbor:out_color_matrix=bt709:out_range=tv")
                        .arg(QString(size).replace(QLatin1Char('x'), QLatin1Char(':'))),
                    QStringLiteral("-colorspace"),
                    QStringLiteral("bt709"),
                    QStringLiteral("-color_range"),
                    QStringLiteral("tv")};
    }
    const QString pitch =
        toneHz > 0 ? QString::number(toneHz) : QStringLiteral("(500+100*floor(t/%1))").arg(toneStep);
    const QString audio = QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*%1*t)':s=%2:d=%3")
                              .arg(pitch)
                              .arg(sampleRate)
                              .arg(seconds);
    QStringList inputs{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), video};
    QStringList codecs{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
                       QStringLiteral("25")};
    if (withSound) {
        inputs += QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), audio};
        codecs += QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")};
    }
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y")} +
                     inputs + encoding + codecs + QStringList{QStringLiteral("-shortest"), path});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg: %s\n", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

// ---- The player child: the real output manager, driven by lines on stdin.

// The clip bit and frame number that a picture carries (the bars that readGrab reads off the screen), from
// the frame's own samples; clip -1 for a picture of no clip (the warm-up's black) or of a layout not read
// here.
std::pair<int, int> readFrame(QVideoFrame frame)
{
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    if ((format != QVideoFrameFormat::Format_YUV420P && format != QVideoFrameFormat::Format_NV12) ||
        !frame.map(QVideoFrame::ReadOnly))
        return {-1, -1};
    const int width = frame.width();
    const int height = frame.height();
    // Luma and blue difference, averaged over a few samples around the point.
    const auto sample = [&](int x, int y) {
        int luma = 0, blue = 0, count = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = std::clamp(x + dx, 0, width - 1);
                const int py = std::clamp(y + dy, 0, height - 1);
                luma += frame.bits(0)[py * frame.bytesPerLine(0) + px];
                blue += format == QVideoFrameFormat::Format_NV12
                            ? frame.bits(1)[py / 2 * frame.bytesPerLine(1) + px / 2 * 2]
                            : frame.bits(1)[py / 2 * frame.bytesPerLine(1) + px / 2];
                ++count;
            }
        return std::pair<int, int>{luma / count, blue / count};
    };
    std::pair<int, int> result{-1, -1};
    const auto [bandLuma, bandBlue] = sample(width / 2, height * 3 / 4);
    if (bandBlue < 100 && bandLuma > 100 && bandLuma < 200) {
        int value = 0;
        bool read = true;
        for (int bar = 0; bar < 10 && read; ++bar) {
            const auto [luma, blue] = sample(width * (2 * bar + 1) / 20, height / 4);
            if (luma > 180)
                value |= 1 << bar;
            else if (!(blue > 190 && luma < 90))
                read = false;
        }
        if (read)
            result = {value >> 9, value & 0x1ff};
    }
    frame.unmap();
    return result;
}

int runPlayer(int argc, char **argv)
{
    // The media backend that the program itself chooses.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    LocalMediaOutputManager manager;
    // The outputs by number: "@N" before a command names output N (on external screen N), none output 0.
    std::map<int, Device> devices;
    const auto numbered = [&devices](int number) -> Device & {
        auto found = devices.find(number);
        if (found == devices.end()) {
            Device device;
            device.name =
                number == 0 ? QStringLiteral("Benchmark") : QStringLiteral("Benchmark %1").arg(number);
            device.deviceType = DeviceType::localOutput;
            device.screenIndex = number;
            found = devices.emplace(number, device).first;
        }
        return found->second;
    };
    // Per output: when its view first got a picture of clip 0 and of clip 1 after the last GO (-1: not yet).
    struct ViewWatch {
        QMetaObject::Connection connection;
        std::shared_ptr<std::array<std::atomic<double>, 2>> firstSeen;
    };
    std::map<int, ViewWatch> viewWatches;
    // Per output: when its view got each new picture (one whose frame differs from the one before), for the
    // whole life of the player; the soak asks how long a picture stood and how many came per second.
    struct FrameLog {
        std::mutex mutex;
        std::vector<double> times;
        std::pair<int, int> last{-2, -2};
    };
    struct FrameWatch {
        QMetaObject::Connection connection;
        std::shared_ptr<FrameLog> log = std::make_shared<FrameLog>();
    };
    std::map<int, FrameWatch> frameWatches;
    QTextStream out(stdout);
    // Fresh pages from the last GO to its file's first decoded picture; -1 until that picture.
    std::atomic<qint64> pagesToFirstPicture{-1};
    QMetaObject::Connection firstPicture;
    // The gaps between the ticks of a short timer on this (the GUI) thread, in ms, from "gaps start" on.
    std::vector<float> gaps;
    QElapsedTimer sinceTick, sinceGapsStart;
    qint64 longestGapNs = 0;
    double longestGapAt = 0; // s after "gaps start"
    // The time of the last tick (monotonicSeconds), for the watch below; 0 before the first.
    std::atomic<double> lastTick{0};
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        lastTick = monotonicSeconds();
        const qint64 gap = sinceTick.nsecsElapsed();
        sinceTick.start();
        gaps.push_back(float(double(gap) / 1e6));
        if (gap > longestGapNs) {
            longestGapNs = gap;
            longestGapAt = double(sinceGapsStart.nsecsElapsed() - gap) / 1e9;
        }
    });
    const auto handle = [&](const QByteArray &line) {
        QStringList words = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
        int number = 0;
        if (words.value(0).startsWith(QLatin1Char('@')))
            number = words.takeFirst().mid(1).toInt();
        Device &device = numbered(number);
        const QString command = words.value(0);
        if (command == QLatin1String("sink")) {
            // The output's chosen sound output (by the server's name; none: the default), from its next
            // setup.
            device.audioOutputDeviceID = words.value(1);
        } else if (command == QLatin1String("setup")) {
            manager.setupOutput(device);
        } else if (command == QLatin1String("reconnect")) {
            manager.removeOutput(device.id);
            manager.setupOutput(device);
        } else if (command == QLatin1String("play")) {
            const double go = monotonicSeconds();
            const qint64 pagesAtGo = pagesFirstWritten();
            manager.play(device.id, words.value(1), words.value(2) == QLatin1String("loop"),
                         ScalingMode::stretch, device);
            QObject::disconnect(firstPicture);
            pagesToFirstPicture = -1;
            if (LocalMediaOutputWindow *output = manager.output(device.id)) {
                firstPicture = QObject::connect(
                    output->playerSink(), &QVideoSink::videoFrameChanged, &app,
                    [&pagesToFirstPicture, pagesAtGo] {
                        qint64 none = -1;
                        pagesToFirstPicture.compare_exchange_strong(none, pagesFirstWritten() - pagesAtGo);
                    },
                    Qt::DirectConnection);
            }
            ViewWatch &watch = viewWatches[number];
            QObject::disconnect(watch.connection);
            watch.firstSeen = std::make_shared<std::array<std::atomic<double>, 2>>();
            for (std::atomic<double> &seen : *watch.firstSeen)
                seen = -1;
            const LocalMediaOutputWindow *output = manager.output(device.id);
            if (output && output->playerView()) {
                // On the players' thread, where the view is handed its pictures.
                watch.connection = QObject::connect(
                    output->playerView()->videoSink(), &QVideoSink::videoFrameChanged, &app,
                    [firstSeen = watch.firstSeen](const QVideoFrame &frame) {
                        if ((*firstSeen)[0] >= 0 && (*firstSeen)[1] >= 0)
                            return;
                        const auto [clip, frameNumber] = readFrame(frame);
                        double none = -1;
                        if (clip >= 0 && frameNumber < 25)
                            (*firstSeen)[size_t(clip)].compare_exchange_strong(none, monotonicSeconds());
                    },
                    Qt::DirectConnection);
            }
            FrameWatch &frames = frameWatches[number];
            QObject::disconnect(frames.connection);
            if (output && output->playerView()) {
                frames.connection = QObject::connect(
                    output->playerView()->videoSink(), &QVideoSink::videoFrameChanged, &app,
                    [log = frames.log](const QVideoFrame &frame) {
                        const std::pair<int, int> read = readFrame(frame);
                        const double now = monotonicSeconds();
                        std::lock_guard lock(log->mutex);
                        // A picture not read here counts as new each time.
                        if (read == log->last && read.first >= 0)
                            return;
                        log->last = read;
                        log->times.push_back(now);
                    },
                    Qt::DirectConnection);
            }
            // How long GO held the main thread, after the time of GO.
            out << "go " << QString::number(go, 'f', 6) << ' '
                << QString::number((monotonicSeconds() - go) * 1000, 'f', 0) << Qt::endl;
            return;
        } else if (command == QLatin1String("shown")) {
            // When the view got the first picture of clip 0 or 1 (the clip bit) after the output's last GO.
            const auto watch = viewWatches.find(number);
            const int clip = words.value(1).toInt() == 1 ? 1 : 0;
            const double seen = watch == viewWatches.end() || !watch->second.firstSeen
                                    ? -1
                                    : (*watch->second.firstSeen)[size_t(clip)].load();
            out << "shown " << QString::number(seen, 'f', 6) << Qt::endl;
            return;
        } else if (command == QLatin1String("still")) {
            // Between two times (monotonicSeconds): the longest an output's picture stood (the gaps between
            // its new pictures that reach into the span, the one still open at its end too) and when that
            // began, the fewest new pictures in any second of the span (in steps of 0.1 s), and the new
            // pictures in all.
            const double from = words.value(1).toDouble();
            const double until = words.value(2).toDouble();
            std::vector<double> times;
            if (const auto watch = frameWatches.find(number); watch != frameWatches.end()) {
                std::lock_guard lock(watch->second.log->mutex);
                times = watch->second.log->times;
            }
            const auto first = std::lower_bound(times.cbegin(), times.cend(), from);
            const auto last = std::lower_bound(times.cbegin(), times.cend(), until);
            double longest = 0, longestAt = from;
            double previous = first == times.cbegin() ? NAN : *(first - 1);
            for (auto at = first; at != last; ++at) {
                if (!std::isnan(previous) && *at - previous > longest) {
                    longest = *at - previous;
                    longestAt = previous;
                }
                previous = *at;
            }
            const double open = until - (std::isnan(previous) ? from : previous);
            if (open > longest) {
                longest = open;
                longestAt = std::isnan(previous) ? from : previous;
            }
            long fewest = -1;
            for (double window = from; window + 1.0 <= until + 1e-9; window += 0.1) {
                const long count = long(std::lower_bound(times.cbegin(), times.cend(), window + 1.0) -
                                        std::lower_bound(times.cbegin(), times.cend(), window));
                fewest = fewest < 0 ? count : std::min(fewest, count);
            }
            out << "still " << QString::number(longest * 1000, 'f', 0) << ' '
                << QString::number(longestAt - from, 'f', 2) << ' ' << fewest << ' ' << (last - first)
                << Qt::endl;
            return;
        } else if (command == QLatin1String("pages")) {
            out << "pages " << pagesToFirstPicture << Qt::endl;
            return;
        } else if (command == QLatin1String("warming")) {
            const LocalMediaOutputWindow *output = manager.output(device.id);
            out << "warming " << (output && output->isWarmingUp() ? 1 : 0) << Qt::endl;
            return;
        } else if (command == QLatin1String("gaps") && words.value(1) == QLatin1String("start")) {
            gaps.clear();
            gaps.reserve(200000);
            longestGapNs = 0;
            longestGapAt = 0;
            sinceGapsStart.start();
            sinceTick.start();
            tick.start(2);
        } else if (command == QLatin1String("gaps")) {
            // The gap still open counts too.
            const qint64 open = sinceTick.nsecsElapsed();
            std::vector<float> all = gaps;
            all.push_back(float(double(open) / 1e6));
            const qint64 longest = std::max(longestGapNs, open);
            const double longestAt =
                open > longestGapNs ? double(sinceGapsStart.nsecsElapsed() - open) / 1e9 : longestGapAt;
            const auto p99 = all.begin() + long(all.size() * 99 / 100);
            std::nth_element(all.begin(), p99, all.end());
            const auto over = std::count_if(all.begin(), all.end(), [](float gap) { return gap > 50; });
            out << "gaps " << QString::number(double(longest) / 1e6, 'f', 1) << ' '
                << QString::number(*p99, 'f', 1) << ' ' << over << ' ' << all.size() << ' '
                << QString::number(longestAt, 'f', 1) << Qt::endl;
            return;
        } else if (command == QLatin1String("stop")) {
            manager.stop(device.id);
        } else if (command == QLatin1String("freeze")) {
            manager.freeze(device.id);
        } else if (command == QLatin1String("quit")) {
            app.quit();
            return;
        }
        out << "ok" << Qt::endl;
    };
    // A line per command; several may come at once (commands posted without waiting for their replies).
    QByteArray pending;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            return;
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            handle(line);
        }
    });
    // With LOCALOUTPUT_BENCHMARK_STALL_STACK_MS set, a stall of the GUI thread longer than that has the
    // thread's stack written to standard error (by gdb, which holds the player a while longer), five times at
    // most.
    const int stackAfterMs = qEnvironmentVariableIntValue("LOCALOUTPUT_BENCHMARK_STALL_STACK_MS");
    std::atomic<bool> ending{false};
    std::thread stallWatch;
    if (stackAfterMs > 0) {
        stallWatch = std::thread([&] {
            int written = 0;
            bool inStall = false;
            while (!ending && written < 5) {
                QThread::msleep(100);
                const double tick = lastTick;
                const double stalled = tick > 0 ? monotonicSeconds() - tick : 0;
                if (stalled * 1000 < stackAfterMs) {
                    inStall = false;
                    continue;
                }
                if (inStall)
                    continue;
                inStall = true;
                ++written;
                std::fprintf(stderr, "GUI thread stalled for %.0f ms; its stack:\n", stalled * 1000);
                std::fflush(stderr);
                const QByteArray gdb = "gdb -p " + QByteArray::number(qint64(getpid())) +
                                       " -batch -ex 'thread 1' -ex 'bt 40' 1>&2 2>/dev/null";
                if (std::system(gdb.constData()) != 0)
                    std::fprintf(stderr, "gdb failed\n");
            }
        });
    }
    const int status = app.exec();
    ending = true;
    if (stallWatch.joinable())
        stallWatch.join();
    return status;
}

// ---- The measuring side.

struct Grab {
    double time;
    int clip;  // -1 no clip on screen
    int frame; // frame number, when a clip is shown
    bool black = false;
};

// Reads the bars of a grab of the output screen.
Grab readGrab(const QImage &image, double time)
{
    const auto average = [&](int x, int y) {
        int r = 0, g = 0, b = 0, n = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QRgb pixel = image.pixel(std::clamp(x + dx, 0, image.width() - 1),
                                               std::clamp(y + dy, 0, image.height() - 1));
                r += qRed(pixel);
                g += qGreen(pixel);
                b += qBlue(pixel);
                ++n;
            }
        return std::array<int, 3>{r / n, g / n, b / n};
    };
    const auto band = average(image.width() / 2, image.height() * 3 / 4);
    if (!(band[1] > 150 && band[0] < 100 && band[2] < 100)) {
        // The clips have no black in them: the band and the bars above it both dark is a black screen.
        const auto dark = [](const std::array<int, 3> &colour) {
            return colour[0] < 40 && colour[1] < 40 && colour[2] < 40;
        };
        return {time, -1, -1, dark(band) && dark(average(image.width() / 2, image.height() / 4))};
    }
    int value = 0;
    for (int bar = 0; bar < 10; ++bar) {
        const auto colour = average(image.width() * (2 * bar + 1) / 20, image.height() / 4);
        const bool one = colour[0] > 150 && colour[1] > 150;
        const bool zero = colour[2] > 150 && colour[0] < 100 && colour[1] < 100;
        if (!one && !zero)
            return {time, -1, -1};
        if (one)
            value |= 1 << bar;
    }
    return {time, value >> 9, value & 0x1ff};
}

// The sink's monitor, with each sample's time: parec delivers late, never early, so the earliest arrival
// against the sample count is the best estimate of the recording's start.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const QString &sink)
    {
        const QByteArray command = "parec -d " + sink.toUtf8() +
                                   ".monitor --raw --format=s16le --rate=48000 --channels=1 --latency-msec=5";
        m_pipe = popen(command.constData(), "r");
        m_thread = std::thread([this] {
            std::vector<int16_t> chunk(240);
            while (!m_stop) {
                const size_t got = std::fread(chunk.data(), sizeof(int16_t), chunk.size(), m_pipe);
                if (got == 0)
                    break;
                const double now = monotonicSeconds();
                std::lock_guard lock(m_mutex);
                m_samples.insert(m_samples.end(), chunk.begin(), chunk.begin() + long(got));
                m_origin = std::min(m_origin, now - double(m_samples.size()) / sampleRate);
            }
        });
    }
    ~MonitorRecorder()
    {
        m_stop = true;
        if (m_pipe)
            pclose(m_pipe);
        m_thread.join();
    }
    // Samples from time start on, count of them.
    std::vector<float> samples(double start, double seconds)
    {
        std::lock_guard lock(m_mutex);
        const long first = std::max(0L, long((start - m_origin) * sampleRate));
        const long last = std::min(long(m_samples.size()), first + long(seconds * sampleRate));
        std::vector<float> result;
        for (long i = first; i < last; ++i)
            result.push_back(float(m_samples[size_t(i)]) / 32768.0f);
        return result;
    }

private:
    FILE *m_pipe = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<int16_t> m_samples;
    double m_origin = 1e300;
};

double goertzel(const float *data, int count, double frequency)
{
    const double k = 2 * std::cos(2 * M_PI * frequency / sampleRate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < count; ++i) {
        const double s0 = data[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The first time (from start) each tone step is heard; -1 when never.
std::vector<double> toneStepStarts(const std::vector<float> &samples, double start)
{
    std::vector<double> firstSeen(toneSteps, -1);
    const int window = sampleRate / 50; // 20 ms
    const int hop = sampleRate / 400;   // 2.5 ms
    int previous = -1;
    for (int at = 0; at + window <= int(samples.size()); at += hop) {
        double energy = 0;
        for (int i = 0; i < window; ++i)
            energy += samples[size_t(at + i)] * samples[size_t(at + i)];
        // Half a tone's energy: a step that starts from silence is found where it fills half the window, as a
        // step that follows another is.
        if (energy / window < 0.0625) {
            previous = -1;
            continue;
        }
        int best = 0;
        double bestPower = -1;
        for (int step = 0; step < toneSteps; ++step) {
            const double power = goertzel(samples.data() + at, window, 500 + 100 * step);
            if (power > bestPower) {
                bestPower = power;
                best = step;
            }
        }
        // Two windows in a row agree: the middle of the first is where the step was found.
        if (best == previous && firstSeen[size_t(best)] < 0)
            firstSeen[size_t(best)] = start + double(at - hop + window / 2) / sampleRate;
        previous = best;
    }
    return firstSeen;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct RunResult {
    double first = NAN; // s from GO to the new clip's first grab
    int firstFrame = -1;
    double hold = NAN; // s, longest hold of a frame after the first
    double avStart = NAN;
    double avWhole = NAN;
    double stale = 0; // s of an earlier clip after GO
    int frames = 0;   // distinct frames of the new clip seen
    double black = 0; // s of black on the screen after GO, before the new clip's first frame
    int blackGrabs = 0;
    double frameZero = NAN;      // s from GO to the new clip's frame 0, when it was seen
    double frameZeroStood = NAN; // s from frame 0 to frame 1 on the screen
    double firstBeep = NAN;      // s, the first step's sound after its frame, less the later steps' median
};

RunResult analyse(const std::vector<Grab> &grabs, MonitorRecorder &monitor, double go, int clip)
{
    RunResult result;
    std::map<int, double> firstSeen;
    std::optional<Grab> lastOther;
    // A black grab counts until the next grab.
    std::optional<double> blackSince;
    bool newSeen = false;
    for (const Grab &grab : grabs) {
        if (grab.time < go || grab.time > go + clipSeconds + 1.5)
            continue;
        if (blackSince && !newSeen)
            result.black += grab.time - *blackSince;
        blackSince.reset();
        if (grab.black && !newSeen) {
            ++result.blackGrabs;
            blackSince = grab.time;
        }
        const bool isNew = grab.clip == clip && (newSeen || grab.frame < 25);
        if (!newSeen && isNew) {
            newSeen = true;
            result.first = grab.time - go;
            result.firstFrame = grab.frame;
        }
        if (newSeen && grab.clip == clip && grab.frame == 0 && std::isnan(result.frameZero))
            result.frameZero = grab.time - go;
        if (!newSeen && grab.clip >= 0) {
            if (lastOther)
                result.stale += grab.time - lastOther->time;
            lastOther = grab;
        } else if (!newSeen) {
            lastOther.reset();
        }
        if (newSeen && grab.clip == clip && !firstSeen.count(grab.frame))
            firstSeen[grab.frame] = grab.time;
    }
    if (lastOther && newSeen)
        result.stale += go + result.first - lastOther->time;
    if (!newSeen)
        return result;

    std::vector<std::pair<int, double>> frames(firstSeen.begin(), firstSeen.end());
    result.frames = int(frames.size());
    double hold = 0;
    for (size_t i = 1; i + 1 < frames.size(); ++i)
        hold = std::max(hold, frames[i + 1].second - frames[i].second);
    result.hold = hold;

    std::vector<double> pictureStart, pictureWhole;
    for (const auto &[frame, time] : frames) {
        pictureWhole.push_back(time - frame * framePeriod);
        if (frame < 15)
            pictureStart.push_back(time - frame * framePeriod);
    }
    const std::vector<float> sound = monitor.samples(go - 0.5, clipSeconds + 2.0);
    const std::vector<double> steps = toneStepStarts(sound, go - 0.5);
    std::vector<double> soundStart, soundWhole;
    for (int step = 1; step < toneSteps; ++step) {
        if (steps[size_t(step)] < 0)
            continue;
        soundWhole.push_back(steps[size_t(step)] - step * toneStep);
        if (step <= 3)
            soundStart.push_back(steps[size_t(step)] - step * toneStep);
    }
    // The picture's clock: a frame is seen at the earliest at its time, so the smallest offsets count.
    const auto pictureClock = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty()
                   ? NAN
                   : median(std::vector<double>(
                         values.begin(), values.begin() + long(std::max<size_t>(1, values.size() / 4))));
    };
    result.avStart = median(soundStart) - pictureClock(pictureStart);
    result.avWhole = median(soundWhole) - pictureClock(pictureWhole);

    // Each step's sound against the first sight of its frame (a step is five frames), from GO on: before it
    // an earlier clip's steps may sound.
    if (firstSeen.count(0) && firstSeen.count(1))
        result.frameZeroStood = firstSeen[1] - firstSeen[0];
    const std::vector<double> stepsFromGo = toneStepStarts(monitor.samples(go, clipSeconds + 1.5), go);
    std::vector<double> laterSteps;
    for (int step = 2; step < toneSteps; ++step) {
        const auto frame = firstSeen.find(step * 5);
        if (stepsFromGo[size_t(step)] >= 0 && frame != firstSeen.end())
            laterSteps.push_back(stepsFromGo[size_t(step)] - frame->second);
    }
    if (stepsFromGo[0] >= 0 && firstSeen.count(0) && !laterSteps.empty())
        result.firstBeep = stepsFromGo[0] - firstSeen[0] - median(laterSteps);
    return result;
}

class Player {
public:
    // errorFile: where the player's standard error goes (none: nowhere).
    explicit Player(const QString &program,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                    const QString &errorFile = {})
    {
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile);
        m_process.start(program, {QStringLiteral("--player")});
        m_process.waitForStarted();
    }
    ~Player()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000))
            std::fprintf(stderr, "  the player did not end within 5 s of quit\n");
    }
    QString command(const QString &line)
    {
        // The replies to commands posted before this one come first.
        while (m_posted > 0) {
            const QString reply = nextReply(-1);
            if (reply.isEmpty())
                return {};
            m_answers.append(reply);
            --m_posted;
        }
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        return nextReply(-1);
    }
    // Sends a command without waiting for its reply (the player may be held up): answers() has it later.
    void post(const QString &line)
    {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        ++m_posted;
    }
    // The replies to posted commands that have come, in order, without waiting.
    QStringList answers()
    {
        while (m_posted > 0) {
            const QString reply = nextReply(0);
            if (reply.isEmpty())
                break;
            m_answers.append(reply);
            --m_posted;
        }
        return std::exchange(m_answers, {});
    }
    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // How it ended, once it has: "signal N" (a crash) or "exit code N".
    QString howItEnded() const
    {
        return m_process.exitStatus() == QProcess::CrashExit
                   ? QStringLiteral("signal %1").arg(m_process.exitCode())
                   : QStringLiteral("exit code %1").arg(m_process.exitCode());
    }

private:
    // The next reply to a command, waiting for it as long as the player runs (ms < 0) or up to ms; empty when
    // none came or the player has ended.
    QString nextReply(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            while (!m_process.canReadLine()) {
                if (m_process.state() == QProcess::NotRunning)
                    return {};
                const qint64 left = ms < 0 ? 20000 : std::min<qint64>(ms - waited.elapsed(), 20000);
                if (left < 0 || (!m_process.waitForReadyRead(int(left)) && ms == 0))
                    return {};
            }
            const QString reply = QString::fromUtf8(m_process.readLine()).trimmed();
            static const QStringList replies{QStringLiteral("ok"),    QStringLiteral("go"),
                                             QStringLiteral("pages"), QStringLiteral("warming"),
                                             QStringLiteral("gaps"),  QStringLiteral("shown"),
                                             QStringLiteral("still")};
            if (replies.contains(reply.section(QLatin1Char(' '), 0, 0)))
                return reply;
            // The program's own log lines share the player's output.
            std::fprintf(stderr, "  player: %s\n", qPrintable(reply));
        }
    }

    QProcess m_process;
    // Commands posted whose replies have not been read yet, and replies read but not yet taken.
    int m_posted = 0;
    QStringList m_answers;
};

// Grabs the screen for the given time, running the event loop between grabs.
void grabFor(QScreen *screen, double seconds, std::vector<Grab> &grabs)
{
    const double end = monotonicSeconds() + seconds;
    while (monotonicSeconds() < end) {
        const QImage image = screen->grabWindow(0).toImage();
        grabs.push_back(readGrab(image, monotonicSeconds()));
        QCoreApplication::processEvents();
    }
}

// Grabs the screen until a clip's frame of at least that number shows (for 20 s at most), then for the given
// time more.
void grabPastFrame(QScreen *screen, int frame, double thenSeconds, std::vector<Grab> &grabs)
{
    const double limit = monotonicSeconds() + 20;
    do {
        grabs.push_back(readGrab(screen->grabWindow(0).toImage(), monotonicSeconds()));
        QCoreApplication::processEvents();
    } while (monotonicSeconds() < limit && !(grabs.back().clip >= 0 && grabs.back().frame >= frame));
    grabFor(screen, thenSeconds, grabs);
}

struct Case {
    const char *name;
    // Brings the player to the state before GO; returns the clip that was on before (or -1).
    std::function<void(Player &, const QStringList &clips, std::vector<Grab> &)> before;
    bool sameFile = false;
    bool freshPlayer = false;
    // A cut from one clip to another: the black between them and the new clip's frame 0 are reported.
    bool cut = false;
};

void printFigures(const char *name, const std::vector<RunResult> &runs)
{
    const auto figures = [&](auto pick) {
        std::vector<double> values;
        for (const RunResult &run : runs) {
            const double value = pick(run);
            if (!std::isnan(value))
                values.push_back(value);
        }
        if (values.empty())
            return QStringLiteral("   n/a      n/a   ");
        std::sort(values.begin(), values.end());
        const double worst =
            std::abs(values.front()) > std::abs(values.back()) ? values.front() : values.back();
        return QStringLiteral("%1 %2")
            .arg(values[values.size() / 2] * 1000, 7, 'f', 0)
            .arg(worst * 1000, 7, 'f', 0);
    };
    int notFrameZero = 0, missing = 0;
    std::vector<int> frames;
    for (const RunResult &run : runs) {
        frames.push_back(run.frames);
        if (std::isnan(run.first))
            ++missing;
        else if (run.firstFrame != 0)
            ++notFrameZero;
    }
    std::sort(frames.begin(), frames.end());
    std::printf("%-26s %s  %s  %s  %s  %s   %d/%d  %d  %d %d\n", name,
                qPrintable(figures([](const RunResult &r) { return r.first; })),
                qPrintable(figures([](const RunResult &r) { return r.hold; })),
                qPrintable(figures([](const RunResult &r) { return r.avStart; })),
                qPrintable(figures([](const RunResult &r) { return r.avWhole; })),
                qPrintable(figures([](const RunResult &r) { return r.stale; })), notFrameZero,
                int(runs.size()), missing, frames[frames.size() / 2], frames.front());
    std::fflush(stdout);
}

void printPages(std::vector<double> pages)
{
    std::sort(pages.begin(), pages.end());
    std::printf("%-26s fresh pages GO to first picture: p50 %.0f, most %.0f\n", "", pages[pages.size() / 2],
                pages.back());
    std::fflush(stdout);
}

void printCutFigures(const char *name, const std::vector<RunResult> &runs)
{
    std::vector<double> black, frameZero, stood, firstBeep;
    std::vector<int> firstFrames;
    int withBlack = 0, blackGrabs = 0, zeroMissed = 0;
    for (const RunResult &run : runs) {
        if (!std::isnan(run.frameZeroStood))
            stood.push_back(run.frameZeroStood);
        if (!std::isnan(run.firstBeep))
            firstBeep.push_back(run.firstBeep);
        black.push_back(run.black);
        withBlack += run.blackGrabs > 0 ? 1 : 0;
        blackGrabs = std::max(blackGrabs, run.blackGrabs);
        if (run.firstFrame >= 0)
            firstFrames.push_back(run.firstFrame);
        if (std::isnan(run.frameZero))
            ++zeroMissed;
        else
            frameZero.push_back(run.frameZero);
    }
    std::sort(black.begin(), black.end());
    std::sort(frameZero.begin(), frameZero.end());
    std::sort(firstFrames.begin(), firstFrames.end());
    std::sort(stood.begin(), stood.end());
    // Worst: the largest magnitude.
    std::sort(firstBeep.begin(), firstBeep.end(),
              [](double a, double b) { return std::abs(a) < std::abs(b); });
    const auto ms = [](const std::vector<double> &values, bool worst) {
        return values.empty()
                   ? QStringLiteral("n/a")
                   : QString::number((worst ? values.back() : values[values.size() / 2]) * 1000, 'f', 0);
    };
    std::vector<double> beepByValue = firstBeep;
    std::sort(beepByValue.begin(), beepByValue.end());
    std::printf(
        "%-26s %7s %7s   %d/%d %5d   %5s %5s   %7s %7s   %d   %7s %7s   %7s %7s   %d\n", name,
        qPrintable(ms(black, false)), qPrintable(ms(black, true)), withBlack, int(runs.size()), blackGrabs,
        firstFrames.empty() ? "n/a" : qPrintable(QString::number(firstFrames[firstFrames.size() / 2])),
        firstFrames.empty() ? "n/a" : qPrintable(QString::number(firstFrames.back())),
        qPrintable(ms(frameZero, false)), qPrintable(ms(frameZero, true)), zeroMissed,
        qPrintable(ms(stood, false)), qPrintable(ms(stood, true)), qPrintable(ms(beepByValue, false)),
        qPrintable(ms(firstBeep, true)), int(runs.size() - firstBeep.size()));
    std::fflush(stdout);
}

int runBenchmark(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2) {
        std::fprintf(stderr, "needs an X display with two screens (scripts/with-test-services.sh)\n");
        return 1;
    }
    QScreen *screen = screens.at(1);
    QTemporaryDir folder;
    const QStringList clips{folder.filePath(QStringLiteral("clip-a.mp4")),
                            folder.filePath(QStringLiteral("clip-b.mp4"))};
    const QString size = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!makeClip(clips[0], 0, size) || !makeClip(clips[1], 1, size))
        return 1;

    QProcess::execute(QStringLiteral("pactl"),
                      {QStringLiteral("load-module"), QStringLiteral("module-suspend-on-idle"),
                       QStringLiteral("timeout=1")});
    MonitorRecorder monitor(QStringLiteral("lumastage_null"));
    const QString program = QCoreApplication::applicationFilePath();

    const double settle = 1.5;
    const std::vector<Case> cases = {
        {"after a clear, idle output",
         [&](Player &player, const QStringList &, std::vector<Grab> &grabs) {
             grabFor(screen, settle, grabs);
             player.command(QStringLiteral("stop"));
             grabFor(screen, 2.5, grabs);
         }},
        {"after a freeze",
         [&](Player &player, const QStringList &, std::vector<Grab> &grabs) {
             grabFor(screen, settle, grabs);
             player.command(QStringLiteral("freeze"));
             grabFor(screen, 1.0, grabs);
         }},
        {"while a clip plays",
         [&](Player &, const QStringList &, std::vector<Grab> &grabs) { grabFor(screen, settle, grabs); }},
        {"same file after its end",
         [&](Player &, const QStringList &, std::vector<Grab> &grabs) {
             grabFor(screen, clipSeconds + 1.5, grabs);
         },
         true},
        // GO 1.5 s into a clip that is on the screen.
        {"cut from a playing clip",
         [&](Player &, const QStringList &, std::vector<Grab> &grabs) {
             grabPastFrame(screen, 25, 0.5, grabs);
         },
         false, false, true},
        // GO 1 s after the clip's last frames.
        {"cut from an ended clip",
         [&](Player &, const QStringList &, std::vector<Grab> &grabs) {
             grabPastFrame(screen, 95, 1.0, grabs);
         },
         false, false, true},
        {"after a reconnect",
         [&](Player &player, const QStringList &, std::vector<Grab> &grabs) {
             grabFor(screen, settle, grabs);
             player.command(QStringLiteral("reconnect"));
             grabFor(screen, 2.5, grabs);
         }},
        {"during the warm-up",
         [&](Player &player, const QStringList &, std::vector<Grab> &grabs) {
             grabFor(screen, settle, grabs);
             // GO right after a reconnect, while the new window still plays its warm-up clip.
             player.command(QStringLiteral("reconnect"));
             if (player.command(QStringLiteral("warming")) != QLatin1String("warming 1"))
                 std::fprintf(stderr, "  the warm-up had ended before GO\n");
         }},
        {"program start", nullptr, false, true},
    };

    std::printf("runs per case: %d; ms, p50 and worst (worst = largest magnitude)\n", runs);
    std::printf("%-26s %-15s  %-15s  %-15s  %-15s  %-15s   %s  %s  %s\n", "case", "first picture",
                "longest hold", "A/V first 0.6s", "A/V whole clip", "earlier clip", "not frame 0", "never",
                "frames seen (p50, fewest; of 100)");
    std::vector<double> grabIntervals;
    std::vector<std::pair<const char *, std::vector<RunResult>>> cuts;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const Case &c : cases) {
        if (!QString::fromLatin1(c.name).contains(only))
            continue;
        std::vector<RunResult> results;
        std::vector<double> pages;
        std::unique_ptr<Player> player;
        for (int run = 0; run < runs; ++run) {
            std::vector<Grab> grabs;
            if (!player || c.freshPlayer) {
                player.reset();
                player = std::make_unique<Player>(program);
                player->command(QStringLiteral("setup"));
                grabFor(screen, 2.5, grabs);
            }
            const int earlier = run % 2;
            const int clip = c.sameFile ? earlier : 1 - earlier;
            if (c.before) {
                player->command(QStringLiteral("play ") + clips[earlier]);
                c.before(*player, clips, grabs);
            }
            const QString reply = player->command(QStringLiteral("play ") + clips[clip]);
            const double go = reply.section(QLatin1Char(' '), 1, 1).toDouble();
            const QString blocked = reply.section(QLatin1Char(' '), 2, 2);
            grabFor(screen, clipSeconds + 1.0, grabs);
            pages.push_back(
                player->command(QStringLiteral("pages")).section(QLatin1Char(' '), 1, 1).toDouble());
            player->command(QStringLiteral("stop"));
            // parec lags behind a little.
            QThread::msleep(300);
            results.push_back(analyse(grabs, monitor, go, clip));
            const RunResult &last = results.back();
            std::fprintf(stderr,
                         "  %s #%d: first %.0f ms (frame %d), hold %.0f ms, A/V %.0f/%.0f ms, stale %.0f ms, "
                         "%d frames, GO held the player %s ms, black %.0f ms (%d grabs), frame 0 at %.0f ms, "
                         "stood %.0f "
                         "ms, first beep %+.0f ms\n",
                         c.name, run, last.first * 1000, last.firstFrame, last.hold * 1000,
                         last.avStart * 1000, last.avWhole * 1000, last.stale * 1000, last.frames,
                         qPrintable(blocked), last.black * 1000, last.blackGrabs, last.frameZero * 1000,
                         last.frameZeroStood * 1000, last.firstBeep * 1000);
            for (size_t i = 1; i < grabs.size(); ++i)
                grabIntervals.push_back(grabs[i].time - grabs[i - 1].time);
        }
        printFigures(c.name, results);
        printPages(pages);
        if (c.cut)
            cuts.emplace_back(c.name, results);
    }
    if (!cuts.empty()) {
        std::printf("\n%-26s %-15s   %-11s   %-11s   %-15s   %s   %-15s   %-15s   %s\n", "cut",
                    "black p50 worst", "runs, grabs", "first frame", "GO to frame 0", "frame 0 never seen",
                    "frame 0 stood", "first beep", "not found");
        for (const auto &[name, results] : cuts)
            printCutFigures(name, results);
    }
    std::printf("grab interval p50 %.1f ms\n", median(grabIntervals) * 1000);
    QProcess::execute(QStringLiteral("pactl"),
                      {QStringLiteral("unload-module"), QStringLiteral("module-suspend-on-idle")});
    return 0;
}

// ---- Stalls of the player's GUI thread.

// The load average over 1, 5 and 15 minutes.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

// Sleeps until that time (monotonicSeconds), or returns at once when it has passed.
void sleepUntil(double time)
{
    const double left = time - monotonicSeconds();
    if (left > 0)
        QThread::usleep(static_cast<unsigned long>(left * 1e6));
}

int runStalls(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 300.0;
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (QGuiApplication::screens().size() < 2) {
        std::fprintf(stderr, "needs an X display with two screens (scripts/with-test-services.sh)\n");
        return 1;
    }
    QTemporaryDir folder;
    const QString silentLoop = folder.filePath(QStringLiteral("loop-silent.mp4"));
    const QString soundLoop = folder.filePath(QStringLiteral("loop-sound.mp4"));
    const QStringList clips{folder.filePath(QStringLiteral("clip-a.mp4")),
                            folder.filePath(QStringLiteral("clip-b.mp4"))};
    if (!makeClip(silentLoop, 0, {}, 2.0, false) || !makeClip(soundLoop, 1, {}, 2.0) ||
        !makeClip(clips[0], 0, {}) || !makeClip(clips[1], 1, {}))
        return 1;
    const QString program = QCoreApplication::applicationFilePath();

    PrivateSoundServer server;
    const auto loop = [](const QString &clip) {
        return [clip](Player &player, double, double end) {
            player.command(QStringLiteral("play ") + clip + QStringLiteral(" loop"));
            sleepUntil(end);
        };
    };
    struct StallCase {
        const char *name;
        // The player's sound server: empty for the session's own.
        QString soundServer;
        // From the first GO (at start) to end.
        std::function<void(Player &, double start, double end)> drive;
    };
    const std::vector<StallCase> cases = {
        {"silent 2 s loop", {}, loop(silentLoop)},
        {"2 s loop with sound", {}, loop(soundLoop)},
        {"cut every 3 s",
         {},
         [&](Player &player, double start, double end) {
             for (int cut = 0; start + 3.0 * cut < end; ++cut) {
                 sleepUntil(start + 3.0 * cut);
                 player.command(QStringLiteral("play ") + clips[cut % 2]);
             }
             sleepUntil(end);
         }},
        {"no sound server", QStringLiteral("unix:/nonexistent"), loop(soundLoop)},
        {"sound server killed every 20 s", server.address(),
         [&](Player &player, double start, double end) {
             player.command(QStringLiteral("play ") + soundLoop + QStringLiteral(" loop"));
             for (int cycle = 1; start + 20.0 * cycle < end; ++cycle) {
                 sleepUntil(start + 20.0 * cycle);
                 server.kill();
                 sleepUntil(std::min(end, start + 20.0 * cycle + 5.0));
                 if (!server.start())
                     std::fprintf(stderr, "  the sound server did not start again\n");
             }
             sleepUntil(end);
         }},
    };

    std::printf("the player's GUI thread: gaps between the ticks of a 2 ms timer, over %.0f s per case\n",
                seconds);
    std::printf("%-32s %9s %8s %8s %7s   %-16s %-16s\n", "case", "longest", "at s", "p99", ">50 ms",
                "load at start", "load at end");
    for (const StallCase &c : cases) {
        if (!QString::fromLatin1(c.name).contains(only))
            continue;
        const bool ownServer = c.soundServer == server.address();
        if (ownServer && !server.start()) {
            std::fprintf(stderr, "%s: the private sound server did not start\n", c.name);
            continue;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Before the player touches sound: its link to the sound server connects to the one named.
        if (!c.soundServer.isEmpty())
            environment.insert(QStringLiteral("PULSE_SERVER"), c.soundServer);
        Player player(program, environment);
        player.command(QStringLiteral("setup"));
        // From the end of the warm-up on: the outputs' set-up is not what this measures.
        const double warmUpLimit = monotonicSeconds() + 20;
        while (player.command(QStringLiteral("warming")) == QLatin1String("warming 1") &&
               monotonicSeconds() < warmUpLimit)
            QThread::msleep(100);
        QThread::msleep(500);
        const QString loadAtStart = loadAverage();
        std::fprintf(stderr, "%s: player %lld, load %s\n", c.name, player.processId(),
                     qPrintable(loadAtStart));
        player.command(QStringLiteral("gaps start"));
        const double start = monotonicSeconds();
        c.drive(player, start, start + seconds);
        const QStringList gaps = player.command(QStringLiteral("gaps")).split(QLatin1Char(' '));
        const QString loadAtEnd = loadAverage();
        std::fprintf(stderr, "%s: %s, load %s\n", c.name, qPrintable(gaps.join(QLatin1Char(' '))),
                     qPrintable(loadAtEnd));
        player.command(QStringLiteral("stop"));
        if (ownServer)
            server.kill();
        if (gaps.size() < 6) {
            std::printf("%-32s the player gave no figures (it ended?)\n", c.name);
            continue;
        }
        std::printf("%-32s %6s ms %8s %5s ms %7s   %-16s %-16s\n", c.name, qPrintable(gaps[1]),
                    qPrintable(gaps[5]), qPrintable(gaps[2]), qPrintable(gaps[3]), qPrintable(loadAtStart),
                    qPrintable(loadAtEnd));
        std::fflush(stdout);
    }
    return 0;
}

// ---- Soak: the player for minutes on end while its sound server dies, hangs and comes back.

// The level of each 10 ms block that a sink's monitor plays, with the time it arrived. parec is started again
// whenever it ends (the server went away, or the sink is not there yet).
class SinkLevels {
public:
    static constexpr double heardLevel = SinkListener::heardLevel;
    static constexpr int blockSamples = sampleRate / 100;

    SinkLevels(const QString &serverAddress, const QString &sink)
    {
        const QByteArray command =
            "echo $$; exec env PULSE_SERVER='" + serverAddress.toUtf8() + "' parec -d " + sink.toUtf8() +
            ".monitor --raw --format=s16le --rate=48000 --channels=1 --latency-msec=10 "
            "2>/dev/null";
        m_thread = std::thread([this, command] {
            std::vector<int16_t> block(blockSamples);
            while (!m_stop) {
                FILE *pipe = popen(command.constData(), "r");
                if (!pipe)
                    return;
                char pid[32] = {};
                if (std::fgets(pid, sizeof pid, pipe)) {
                    std::lock_guard lock(m_pidMutex);
                    m_pid = std::atoi(pid);
                }
                while (!m_stop &&
                       std::fread(block.data(), sizeof(int16_t), block.size(), pipe) == block.size()) {
                    const double level = SinkListener::blockLevel(block.data(), blockSamples);
                    std::lock_guard lock(m_mutex);
                    m_levels.emplace_back(monotonicSeconds(), float(level));
                }
                {
                    std::lock_guard lock(m_pidMutex);
                    if (m_pid > 0)
                        ::kill(m_pid, SIGTERM);
                    pclose(pipe);
                    m_pid = 0;
                }
                for (int wait = 0; wait < 10 && !m_stop; ++wait)
                    QThread::msleep(10);
            }
        });
    }
    ~SinkLevels()
    {
        m_stop = true;
        {
            std::lock_guard lock(m_pidMutex);
            if (m_pid > 0)
                ::kill(m_pid, SIGTERM);
        }
        m_thread.join();
    }
    // When the last block came; 0 before any.
    double lastBlock() const
    {
        std::lock_guard lock(m_mutex);
        return m_levels.empty() ? 0 : m_levels.back().first;
    }
    // The first time from from to until at which sound starts that holds (of the 50 blocks from there, 0.5 s,
    // at least 40 loud); NaN when none did.
    double heardBetween(double from, double until) const
    {
        std::lock_guard lock(m_mutex);
        const auto first =
            std::lower_bound(m_levels.cbegin(), m_levels.cend(), from,
                             [](const auto &block, double time) { return block.first < time; });
        for (auto at = first; at != m_levels.cend() && at->first <= until; ++at) {
            if (at->second < heardLevel || m_levels.cend() - at < 50)
                continue;
            if (std::count_if(at, at + 50, [](const auto &block) { return block.second >= heardLevel; }) >=
                40)
                return at->first;
        }
        return NAN;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_pidMutex;
    pid_t m_pid = 0;
    mutable std::mutex m_mutex;
    std::vector<std::pair<double, float>> m_levels;
};

// The last lines of a player's standard error, less the media backend's search for a hardware decoder at each
// file's start.
QString lastLines(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no standard error)");
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    static const QRegularExpression decoderSearch(
        QStringLiteral("HW accelerat|HW context|hw context|CUDA|libcuda|VDPAU|libvdpau"));
    lines.removeIf([](const QString &line) { return line.contains(decoderSearch); });
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join(QStringLiteral("\n    "));
}

// A child that is started without Qt: from any thread, and ended by its process id. With no environment
// given, this process's own.
pid_t spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &environment,
            bool quiet)
{
    std::vector<char *> argv, envp;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string &variable : environment)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);
    char **childEnvironment = environment.empty() ? environ : envp.data();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), childEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : 0;
}

void endChild(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The open descriptors of a process; -1 when it is gone.
int descriptors(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd", int(pid));
    DIR *folder = opendir(path);
    if (!folder)
        return -1;
    int count = 0;
    while (const dirent *entry = readdir(folder))
        count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(folder);
    return count;
}

// A process's resident memory (kB) and threads, from /proc/<pid>/status; -1 each when it is gone.
std::pair<qint64, int> residentAndThreads(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    std::pair<qint64, int> result{-1, -1};
    if (!status.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            result.first = line.mid(6).trimmed().split(' ').first().toLongLong();
        else if (line.startsWith("Threads:"))
            result.second = line.mid(8).trimmed().toInt();
    }
    return result;
}

// The processor time (s, user and system) that a process's threads of that name have had, and how many there
// are.
std::pair<double, int> threadTime(qint64 pid, const QByteArray &name)
{
    std::pair<double, int> result{0, 0};
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < 0 || line.mid(open + 1, close - open - 1) != name)
            continue;
        // After the name: state, then utime and stime as the 12th and 13th fields.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        result.first +=
            double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
        ++result.second;
    }
    return result;
}

// A sound server with null outputs that can be killed the moment it takes a client's connection: from its
// listening on, its open descriptors are counted (an accepted connection adds to them) and its sockets looked
// at (a connection is one besides the one it listens on). Nothing else connects to it: it is started without
// pactl or anything else that connects, with its outputs loaded before its socket, and without an X display
// (through which it would find a session bus and connect to it).
class AcceptKillingServer {
public:
    struct Cycle {
        bool listened = false;
        bool accepted = false;
        // A client's connection was there already when the server was first seen listening (its kill is not
        // timed).
        bool acceptedUnseen = false;
        // The descriptors the connection had added by the kill (less any the server closed meanwhile), and
        // the longest the kill can have come after the accept: from the look before it to the kill's return.
        int added = 0;
        double killedWithin = NAN;
        // s from its listening to the connection.
        double toAccept = NAN;
    };

    AcceptKillingServer() : m_socket(m_dir.filePath(QStringLiteral("native")).toStdString()) {}
    ~AcceptKillingServer() { kill(); }

    QString address() const { return QStringLiteral("unix:") + QString::fromStdString(m_socket); }

    // Starts it and waits until it listens (20 s at most).
    bool start()
    {
        kill();
        std::vector<std::string> environment;
        for (char **variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            if (entry.rfind("PULSE_SERVER=", 0) != 0 && entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 &&
                entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0)
                environment.push_back(entry);
        }
        environment.push_back("XDG_RUNTIME_DIR=" + m_dir.path().toStdString());
        m_pid = spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                       "--use-pid-file=no", "--log-level=error", "-n",
                       "--load=module-null-sink sink_name=lumastage_null",
                       "--load=module-null-sink sink_name=out_a", "--load=module-null-sink sink_name=out_b",
                       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_socket},
                      environment, false);
        const double limit = monotonicSeconds() + 20;
        while (m_pid > 0 && (m_listening = listeningSocket()).empty()) {
            if (monotonicSeconds() > limit || descriptors(m_pid) < 0)
                return false;
            QThread::usleep(100);
        }
        return m_pid > 0;
    }

    // Starts it, and kills it delay s after it has taken a connection (within bound s of its listening at
    // most). Called on a thread of its own: that thread polls ahead of ordinary ones (its children do not).
    Cycle startAndKillAtAccept(double bound, double delay)
    {
        sched_param priority{};
        priority.sched_priority = 10;
        sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority);
        Cycle cycle;
        cycle.listened = start();
        const int before = descriptors(m_pid);
        if (!cycle.listened || before < 0) {
            kill();
            return cycle;
        }
        const double listened = monotonicSeconds();
        if (clientConnected()) {
            ::kill(m_pid, SIGKILL);
            cycle.accepted = cycle.acceptedUnseen = true;
            kill();
            return cycle;
        }
        const double limit = listened + bound;
        double counted = listened;
        const timespec pause{0, 50000};
        for (;;) {
            const double now = monotonicSeconds();
            const int count = descriptors(m_pid);
            // A descriptor of its start that it closes as it accepts would hide the rise: the client's socket
            // tells it too.
            if (count > before || (count >= 0 && clientConnected())) {
                const timespec wait{0, long(delay * 1e9)};
                nanosleep(&wait, nullptr);
                ::kill(m_pid, SIGKILL);
                cycle.killedWithin = monotonicSeconds() - counted;
                cycle.accepted = true;
                cycle.added = std::max(count, before) - before;
                cycle.toAccept = now - listened;
                break;
            }
            if (count < 0 || now > limit)
                break;
            counted = now;
            nanosleep(&pause, nullptr);
        }
        kill();
        return cycle;
    }

    void kill()
    {
        endChild(m_pid);
        m_pid = 0;
    }

private:
    // Its listening socket ("socket:[inode]") once it is listed as listening; empty before.
    std::string listeningSocket() const
    {
        FILE *sockets = std::fopen("/proc/net/unix", "r");
        if (!sockets)
            return {};
        std::string found;
        char line[512];
        while (found.empty() && std::fgets(line, sizeof line, sockets)) {
            // Num RefCount Protocol Flags Type St Inode Path; flags 00010000: it accepts connections.
            char flags[16] = {}, path[400] = {};
            unsigned long inode = 0;
            if (std::sscanf(line, "%*s %*s %*s %15s %*s %*s %lu %399s", flags, &inode, path) == 3 &&
                m_socket == path && std::strcmp(flags, "00010000") == 0)
                found = "socket:[" + std::to_string(inode) + "]";
        }
        std::fclose(sockets);
        return found;
    }

    // Whether it has a socket besides the one it listens on: a client's connection.
    bool clientConnected() const
    {
        const std::string folder = "/proc/" + std::to_string(m_pid) + "/fd";
        DIR *descriptors = opendir(folder.c_str());
        if (!descriptors)
            return false;
        bool found = false;
        while (const dirent *entry = readdir(descriptors)) {
            char target[64] = {};
            const std::string link = folder + '/' + entry->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
                std::strncmp(target, "socket:", 7) == 0 && m_listening != target)
                found = true;
        }
        closedir(descriptors);
        return found;
    }

    QTemporaryDir m_dir;
    std::string m_socket;
    std::string m_listening;
    pid_t m_pid = 0;
};

int runSoak(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 2 ? std::max(30.0, std::atof(argv[2])) : 600.0;
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    // A player that crashes leaves its core in the working folder.
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    setrlimit(RLIMIT_CORE, &core);

    QTemporaryDir folder;
    const QStringList silentLoops{folder.filePath(QStringLiteral("loop-silent-a.mp4")),
                                  folder.filePath(QStringLiteral("loop-silent-b.mp4"))};
    const QString toneLoop = folder.filePath(QStringLiteral("loop-tone.mp4"));
    if (!makeClip(silentLoops[0], 0, {}, 2.0, false) || !makeClip(silentLoops[1], 1, {}, 2.0, false) ||
        !makeClip(toneLoop, 1, {}, 2.0, true, 440))
        return 1;
    constexpr double loopSeconds = 2.0;
    // A looping output is heard again by its second restart after the server's return.
    constexpr double heardWithin = 2 * loopSeconds + 1.0;
    const QString program = QCoreApplication::applicationFilePath();

    // Two outputs need two screens besides the operator's: an X server of this run's own with three.
    QProcess xServer;
    xServer.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("640x360x24"), QStringLiteral("-screen"),
                   QStringLiteral("1"), QStringLiteral("640x360x24"), QStringLiteral("-screen"),
                   QStringLiteral("2"), QStringLiteral("640x360x24")});
    QElapsedTimer xWaited;
    xWaited.start();
    while (!xServer.canReadLine() && xWaited.elapsed() < 30000 && xServer.state() != QProcess::NotRunning)
        xServer.waitForReadyRead(1000);
    const QString display = QLatin1Char(':') + QString::fromLatin1(xServer.readLine()).trimmed();
    if (display == QLatin1String(":")) {
        std::fprintf(stderr, "Xvfb with three screens did not start\n");
        return 1;
    }

    enum class Fault { kill, hang, reconnectThenKill, longHang, killAtAccept };
    struct Output {
        QString sink;
        QString clip;
    };
    struct SoakRun {
        const char *name;
        std::vector<Output> outputs;
        Fault fault;
    };
    const std::vector<SoakRun> runs = {
        {"two outputs, server killed every 9 s",
         {{QStringLiteral("out_a"), silentLoops[0]}, {QStringLiteral("out_b"), toneLoop}},
         Fault::kill},
        {"two outputs, server stopped 3 s every 9 s",
         {{QStringLiteral("out_a"), silentLoops[0]}, {QStringLiteral("out_b"), toneLoop}},
         Fault::hang},
        {"one output, Reconnect then kill every 9 s",
         {{QStringLiteral("out_a"), toneLoop}},
         Fault::reconnectThenKill},
        {"two outputs with a tone, server stopped 45 s",
         {{QStringLiteral("out_a"), toneLoop}, {QStringLiteral("out_b"), toneLoop}},
         Fault::longHang},
        {"one output, server killed at accept", {{QStringLiteral("out_a"), toneLoop}}, Fault::killAtAccept},
    };
    // A long hang outlasts libpulse's bound on an unanswered request (30 s).
    constexpr double longHangSeconds = 45.0;
    // Kill cycles between two checks that the sound comes back, and how long a check waits for it.
    constexpr int cyclesPerCheck = 30;
    constexpr double checkSeconds = 10.0;
    const QStringList sinks{QStringLiteral("out_a"), QStringLiteral("out_b"),
                            QStringLiteral("lumastage_null")};

    std::printf("soak: %.0f s per run; the player's outputs on X display %s (three screens), each output's "
                "sound on its own sink of a private sound server\n",
                seconds, qPrintable(display));
    std::fflush(stdout);
    int runNumber = 0;
    for (const SoakRun &run : runs) {
        ++runNumber;
        if (!QString::fromLatin1(run.name).contains(only))
            continue;
        std::mt19937 random(20261216u + unsigned(runNumber));
        const auto between = [&random](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        PrivateSoundServer server;
        AcceptKillingServer acceptServer;
        const bool atAccept = run.fault == Fault::killAtAccept;
        const QString serverAddress = atAccept ? acceptServer.address() : server.address();
        const auto startServer = [&] {
            // The server's outputs are gone with it: they are added again at every start.
            for (int attempt = 0; attempt < 3; ++attempt) {
                if (server.start()) {
                    const double answered = monotonicSeconds();
                    if (!server.addSink(QStringLiteral("out_a")) || !server.addSink(QStringLiteral("out_b")))
                        std::fprintf(stderr, "  the sinks could not be added\n");
                    return answered;
                }
                std::fprintf(stderr, "  the sound server did not start; again\n");
                server.kill();
            }
            return double(NAN);
        };
        if (atAccept ? !acceptServer.start() : std::isnan(startServer())) {
            std::fprintf(stderr, "%s: the private sound server did not start\n", run.name);
            continue;
        }
        std::map<QString, std::unique_ptr<SinkLevels>> levels;
        for (const QString &sink : sinks)
            levels[sink] = std::make_unique<SinkLevels>(serverAddress, sink);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress);
        environment.insert(QStringLiteral("DISPLAY"), display);

        // A GO on the output without sound, timed to its clip's first picture on the view.
        struct TimedGo {
            double go;
            int clip;
            bool duringHang;
            double shown = NAN; // s after GO; NaN until known
            bool answered = false;
        };
        std::deque<TimedGo> gos;
        std::deque<size_t> shownAwaited;
        int shownClip = 0;
        struct Ending {
            double at;
            QString how;
            QString errors;
            QString errorFile;
        };
        std::vector<Ending> endings;
        std::unique_ptr<Player> player;
        int lives = 0;
        QString errorFile;
        double gapsStartedAt = 0;
        struct Gaps {
            double longest = 0, at = 0, p99 = 0;
            long over50 = 0;
            int lives = 0;
        } gaps;
        const double runStart = monotonicSeconds();
        const QString tag = QStringLiteral("soak%1").arg(runNumber);

        const auto startPlayer = [&](bool waitForWarmUp) {
            ++lives;
            errorFile = QDir::current().filePath(QStringLiteral("%1-player-%2.stderr").arg(tag).arg(lives));
            player = std::make_unique<Player>(program, environment, errorFile);
            std::fprintf(stderr, "%s: player %lld (life %d)\n", run.name, player->processId(), lives);
            for (size_t n = 0; n < run.outputs.size(); ++n) {
                player->post(QStringLiteral("@%1 sink %2").arg(n).arg(run.outputs[n].sink));
                player->post(QStringLiteral("@%1 setup").arg(n));
            }
            if (waitForWarmUp) {
                const double limit = monotonicSeconds() + 20;
                for (size_t n = 0; n < run.outputs.size(); ++n)
                    while (player->command(QStringLiteral("@%1 warming").arg(n)) ==
                               QLatin1String("warming 1") &&
                           monotonicSeconds() < limit)
                        QThread::msleep(100);
                QThread::msleep(500);
            }
            for (size_t n = 0; n < run.outputs.size(); ++n)
                player->post(QStringLiteral("@%1 play %2 loop").arg(n).arg(run.outputs[n].clip));
            shownClip = 0;
            player->post(QStringLiteral("gaps start"));
            gapsStartedAt = monotonicSeconds();
        };
        const auto takeAnswers = [&] {
            for (const QString &answer : player->answers()) {
                if (!answer.startsWith(QLatin1String("shown ")) || shownAwaited.empty())
                    continue;
                TimedGo &go = gos[shownAwaited.front()];
                shownAwaited.pop_front();
                go.answered = true;
                const double at = answer.section(QLatin1Char(' '), 1, 1).toDouble();
                if (at >= 0)
                    go.shown = at - go.go;
            }
        };
        const auto takeGaps = [&](const QString &reply) {
            const QStringList words = reply.split(QLatin1Char(' '));
            if (words.size() < 6)
                return;
            ++gaps.lives;
            if (words[1].toDouble() > gaps.longest) {
                gaps.longest = words[1].toDouble();
                gaps.at = gapsStartedAt - runStart + words[5].toDouble();
            }
            gaps.p99 = std::max(gaps.p99, words[2].toDouble());
            gaps.over50 += words[3].toLong();
        };
        // Reads the player's replies, and starts it again when it has ended.
        const auto pump = [&] {
            QCoreApplication::processEvents();
            takeAnswers();
            if (player->isRunning())
                return;
            Ending ending{monotonicSeconds() - runStart, player->howItEnded(), lastLines(errorFile, 12),
                          errorFile};
            std::fprintf(stderr, "%s: the player ended at %.1f s (%s):\n    %s\n", run.name, ending.at,
                         qPrintable(ending.how), qPrintable(ending.errors));
            endings.push_back(ending);
            for (const size_t index : shownAwaited)
                gos[index].answered = true;
            shownAwaited.clear();
            startPlayer(false);
        };
        const auto waitUntil = [&](double time) {
            while (monotonicSeconds() < time) {
                pump();
                QThread::msleep(std::clamp(int((time - monotonicSeconds()) * 1000), 0, 10));
            }
            pump();
        };
        // A GO of the other silent clip on output 0, the previous one's first picture asked for first.
        const auto timedGo = [&](bool duringHang) {
            if (!gos.empty() && !gos.back().answered) {
                player->post(QStringLiteral("@0 shown %1").arg(shownClip));
                shownAwaited.push_back(gos.size() - 1);
            }
            shownClip = 1 - shownClip;
            gos.push_back({monotonicSeconds(), shownClip, duringHang});
            player->post(QStringLiteral("@0 play %1 loop").arg(silentLoops[shownClip]));
        };

        const QString loadAtStart = loadAverage();
        startPlayer(true);
        const double start = monotonicSeconds();
        const double end = start + seconds;
        std::vector<double> returns;
        // Per return, at the end of its window: the sinks that the server's playback streams are on, its
        // clients, and when the last block came from each sink's monitor (for a return after which the tone
        // was not heard).
        std::map<double, QString> afterReturn;
        int outages = 0;
        double next = start + between(8.5, 9.5);

        // Per long hang, per output, per span of it: how its picture stood, as the player's "still" tells it.
        struct Still {
            double longestMs = NAN;
            double at = NAN; // s from the hang's start
            long fewest = -1;
            long frames = -1;
        };
        enum Span { beforeHang, onset, laterInHang, aroundTimeout, wholeHang, afterHang, spanCount };
        struct LongHang {
            double hung;
            double back;
            std::vector<std::array<Still, spanCount>> outputs;
        };
        std::vector<LongHang> longHangs;
        const auto askStill = [&](LongHang &hang) {
            const std::array<std::pair<double, double>, spanCount> spans{{
                {hang.hung - 4.0, hang.hung},
                {hang.hung, hang.hung + 2.0},
                {hang.hung + 2.0, hang.back},
                {hang.hung + 28.0, hang.hung + 34.0},
                {hang.hung, hang.back},
                {hang.back, hang.back + heardWithin},
            }};
            hang.outputs.resize(run.outputs.size());
            for (size_t n = 0; n < run.outputs.size(); ++n) {
                for (int span = 0; span < spanCount; ++span) {
                    const QStringList words = player
                                                  ->command(QStringLiteral("@%1 still %2 %3")
                                                                .arg(n)
                                                                .arg(spans[size_t(span)].first, 0, 'f', 6)
                                                                .arg(spans[size_t(span)].second, 0, 'f', 6))
                                                  .split(QLatin1Char(' '));
                    if (words.size() < 5)
                        continue;
                    const double spanStart = spans[size_t(span)].first - hang.hung;
                    hang.outputs[n][size_t(span)] = {words[1].toDouble(), words[2].toDouble() + spanStart,
                                                     words[3].toLong(), words[4].toLong()};
                }
            }
        };

        // Killed at accept: batches of cycles on a thread of their own (the player's replies are read
        // meanwhile), each batch followed by a check with the server left running, all beside busy loops.
        struct AcceptCheck {
            double at;      // s into the run
            double toSound; // s from the server's start to the tone on the output's sink; NaN: not heard
            size_t afterCycles;
            QStringList elsewhere;
        };
        std::vector<AcceptCheck> acceptChecks;
        std::vector<AcceptKillingServer::Cycle> cycles;
        int unstartedChecks = 0;
        std::pair<qint64, int> memoryAtStart{-1, -1}, memoryAtEnd{-1, -1}, memoryMost{-1, -1};
        // The sound link's thread's processor time (s) with the time and the player it was read from.
        struct ThreadTime {
            double at;
            qint64 pid;
            double seconds;
            int threads;
        };
        std::vector<ThreadTime> soundThreadTimes;
        const auto noteThreadTime = [&] {
            const qint64 pid = player->processId();
            const auto [seconds, threads] = threadTime(pid, QByteArrayLiteral("Geluidsserver"));
            soundThreadTimes.push_back({monotonicSeconds(), pid, seconds, threads});
            const std::pair<qint64, int> memory = residentAndThreads(pid);
            memoryMost = {std::max(memoryMost.first, memory.first),
                          std::max(memoryMost.second, memory.second)};
            return memory;
        };
        if (atAccept) {
            std::vector<pid_t> busyLoops;
            for (int n = 0; n < 4; ++n)
                busyLoops.push_back(spawn({"sh", "-c", "while :; do :; done"}, {}, true));
            const auto check = [&] {
                if (!acceptServer.start()) {
                    ++unstartedChecks;
                    return;
                }
                const double back = monotonicSeconds();
                for (const QString &sink : sinks)
                    levels[sink] = std::make_unique<SinkLevels>(serverAddress, sink);
                const QString own = run.outputs[0].sink;
                double heardAt = NAN;
                while (std::isnan(heardAt) && monotonicSeconds() < back + checkSeconds + 0.6) {
                    waitUntil(monotonicSeconds() + 0.2);
                    heardAt = levels[own]->heardBetween(back, back + checkSeconds);
                }
                AcceptCheck result{back - start, heardAt - back, cycles.size(), {}};
                for (const QString &sink : sinks) {
                    if (sink != own && !std::isnan(levels[sink]->heardBetween(back, monotonicSeconds())))
                        result.elsewhere.append(sink);
                }
                acceptChecks.push_back(result);
                noteThreadTime();
                levels.clear();
                acceptServer.kill();
            };
            check();
            memoryAtStart = noteThreadTime();
            while (monotonicSeconds() + checkSeconds + 2.0 < end) {
                std::vector<AcceptKillingServer::Cycle> batch;
                std::atomic<bool> batchDone{false};
                std::thread killer([&] {
                    for (int n = 0; n < cyclesPerCheck && monotonicSeconds() + checkSeconds + 1.0 < end;
                         ++n) {
                        // The connection's set-up (its shared-memory ring among it) takes a few ms after the
                        // accept: a kill somewhere in it, at random, as a crash at the start would come.
                        batch.push_back(acceptServer.startAndKillAtAccept(checkSeconds, between(0, 0.003)));
                        // A link that no longer connects is left for the check.
                        const AcceptKillingServer::Cycle &cycle = batch.back();
                        if (!cycle.accepted) {
                            std::fprintf(stderr, "%s: cycle %d: %s\n", run.name,
                                         int(cycles.size() + batch.size()),
                                         cycle.listened ? "no connection" : "the server did not listen");
                            break;
                        }
                    }
                    batchDone = true;
                });
                while (!batchDone) {
                    pump();
                    QThread::msleep(10);
                }
                killer.join();
                cycles.insert(cycles.end(), batch.begin(), batch.end());
                check();
            }
            memoryAtEnd = noteThreadTime();
            outages = int(cycles.size());
            for (const pid_t loop : busyLoops)
                endChild(loop);
        }
        // Each fault is followed by the whole window to hear the sound again, before the next or the end.
        const double faultSeconds = run.fault == Fault::longHang ? longHangSeconds : 0.0;
        while (!atAccept && next + faultSeconds + heardWithin + 3.5 < end) {
            waitUntil(next);
            ++outages;
            switch (run.fault) {
            case Fault::kill: {
                server.kill();
                waitUntil(monotonicSeconds() + between(0.2, 1.5));
                returns.push_back(startServer());
                break;
            }
            case Fault::hang: {
                const double hung = monotonicSeconds();
                server.hang();
                waitUntil(hung + between(0.3, 1.5));
                timedGo(true);
                waitUntil(hung + 3.0);
                server.goOn();
                returns.push_back(monotonicSeconds());
                waitUntil(hung + 5.5);
                timedGo(false);
                break;
            }
            case Fault::reconnectThenKill: {
                // A Reconnect, and GO again on the new window as the operator does.
                player->post(QStringLiteral("@0 reconnect"));
                player->post(QStringLiteral("@0 play %1 loop").arg(run.outputs[0].clip));
                waitUntil(monotonicSeconds() + between(0.1, 0.3));
                server.kill();
                waitUntil(monotonicSeconds() + between(0.2, 1.5));
                returns.push_back(startServer());
                break;
            }
            case Fault::longHang: {
                const double hung = monotonicSeconds();
                server.hang();
                waitUntil(hung + longHangSeconds);
                server.goOn();
                returns.push_back(monotonicSeconds());
                longHangs.push_back({hung, returns.back(), {}});
                break;
            }
            case Fault::killAtAccept:
                break;
            }
            const int lifeAtFault = lives;
            if (!returns.empty() && !std::isnan(returns.back())) {
                const double back = returns.back();
                waitUntil(back + heardWithin);
                const std::optional<QStringList> streams = server.sinksWithStreams();
                QString blocks;
                for (const QString &sink : sinks)
                    blocks += QStringLiteral(", %1 %2 ms ago")
                                  .arg(sink)
                                  .arg((monotonicSeconds() - levels[sink]->lastBlock()) * 1000, 0, 'f', 0);
                afterReturn[back] =
                    QStringLiteral("streams on: %1; %2 clients; last monitor block%3")
                        .arg(streams ? streams->join(QLatin1Char(' ')) : QStringLiteral("(no answer)"))
                        .arg(server.clients())
                        .arg(blocks);
            }
            if (run.fault == Fault::longHang) {
                // Not asked of a player started again since: its pictures of the hang are gone with it.
                if (lives == lifeAtFault)
                    askStill(longHangs.back());
                next = monotonicSeconds() + between(4.5, 5.5);
            } else {
                next += between(8.5, 9.5);
            }
        }
        waitUntil(end);
        if (!gos.empty() && !gos.back().answered) {
            const QString reply = player->command(QStringLiteral("@0 shown %1").arg(shownClip));
            takeAnswers();
            TimedGo &last = gos.back();
            last.answered = true;
            if (reply.section(QLatin1Char(' '), 1, 1).toDouble() >= 0)
                last.shown = reply.section(QLatin1Char(' '), 1, 1).toDouble() - last.go;
        }
        takeAnswers();
        takeGaps(player->command(QStringLiteral("gaps")));
        const QString loadAtEnd = loadAverage();
        // An end at quit counts as well.
        player->post(QStringLiteral("quit"));
        const double quitLimit = monotonicSeconds() + 10;
        while (player->isRunning() && monotonicSeconds() < quitLimit) {
            QCoreApplication::processEvents();
            player->answers();
            QThread::msleep(20);
        }
        if (player->isRunning()) {
            std::fprintf(stderr, "%s: the player did not end within 10 s of quit\n", run.name);
        } else if (player->howItEnded() != QLatin1String("exit code 0")) {
            endings.push_back({monotonicSeconds() - runStart,
                               player->howItEnded() + QStringLiteral(" at quit"), lastLines(errorFile, 12),
                               errorFile});
        }
        player.reset();
        server.kill();
        acceptServer.kill();
        // parec lags behind a little.
        QThread::msleep(300);

        // Per return, per output with sound: heard again on its own sink within the window, and when.
        int checks = 0, heard = 0, failedStarts = 0;
        // The sink and the return (s into the run) of each time the tone was heard on another sink.
        QStringList elsewhere;
        double longestToSound = 0;
        QStringList missed, missedDetails;
        // Per output's sink: checks, and of those heard.
        std::map<QString, std::pair<int, int>> heardPerSink;
        for (const double back : returns) {
            if (std::isnan(back)) {
                ++failedStarts;
                continue;
            }
            for (const Output &output : run.outputs) {
                if (output.clip != toneLoop)
                    continue;
                ++checks;
                ++heardPerSink[output.sink].first;
                const double at = levels[output.sink]->heardBetween(back, back + heardWithin);
                if (std::isnan(at)) {
                    missed.append(QString::number(back - start, 'f', 1));
                    // Heard later, before the next fault?
                    const double later = levels[output.sink]->heardBetween(back, back + 8.0);
                    missedDetails.append(
                        QStringLiteral("%1 s: %2; %3")
                            .arg(back - start, 0, 'f', 1)
                            .arg(afterReturn[back], std::isnan(later)
                                                        ? QStringLiteral("not heard within 8 s either")
                                                        : QStringLiteral("heard %1 ms after the return")
                                                              .arg((later - back) * 1000, 0, 'f', 0)));
                } else {
                    ++heard;
                    ++heardPerSink[output.sink].second;
                    longestToSound = std::max(longestToSound, at - back);
                }
                for (const QString &sink : sinks) {
                    const double there = levels[sink]->heardBetween(back, back + heardWithin);
                    const bool anotherTone =
                        std::any_of(run.outputs.cbegin(), run.outputs.cend(), [&](const Output &other) {
                            return other.sink == sink && other.clip == toneLoop;
                        });
                    if (!anotherTone && !std::isnan(there))
                        elsewhere.append(QStringLiteral("%1 at %2 s (%3 ms after the return)")
                                             .arg(sink)
                                             .arg(back - start, 0, 'f', 1)
                                             .arg((there - back) * 1000, 0, 'f', 0));
                }
            }
        }
        levels.clear();
        std::vector<double> hangGos, otherGos;
        int hangGoCount = 0, hangGoMissed = 0;
        for (const TimedGo &go : gos) {
            if (go.duringHang) {
                ++hangGoCount;
                if (std::isnan(go.shown))
                    ++hangGoMissed;
                else
                    hangGos.push_back(go.shown);
            } else if (!std::isnan(go.shown)) {
                otherGos.push_back(go.shown);
            }
        }
        const auto longestMs = [](const std::vector<double> &values) {
            return values.empty()
                       ? QStringLiteral("n/a")
                       : QString::number(*std::max_element(values.begin(), values.end()) * 1000, 'f', 0);
        };
        std::printf("\n%s (%.0f s, %d outages, %d player lives)\n", run.name, seconds, outages, lives);
        std::printf("  player crashes and aborts: %d\n", int(endings.size()));
        for (const Ending &ending : endings)
            std::printf("    at %.1f s, %s (%s):\n    %s\n", ending.at, qPrintable(ending.how),
                        qPrintable(ending.errorFile), qPrintable(ending.errors));
        if (!atAccept) {
            std::printf("  sound heard again on its own sink within %.0f s of the server's return: %d/%d",
                        heardWithin, heard, checks);
            if (checks > 0)
                std::printf(" (%.1f %%), longest return to sound %.0f ms", 100.0 * heard / checks,
                            longestToSound * 1000);
            if (heardPerSink.size() > 1) {
                for (const auto &[sink, counts] : heardPerSink)
                    std::printf("; %s %d/%d", qPrintable(sink), counts.second, counts.first);
            }
            std::printf("; tone heard on another sink meanwhile: %d", int(elsewhere.size()));
            if (failedStarts > 0)
                std::printf("; the server did not start again %d times", failedStarts);
            std::printf("\n");
        }
        for (const QString &where : std::as_const(elsewhere))
            std::printf("    tone on %s\n", qPrintable(where));
        if (!missed.isEmpty())
            std::printf("    not heard after the returns at (s): %s\n",
                        qPrintable(missed.join(QLatin1Char(' '))));
        for (const QString &detail : std::as_const(missedDetails))
            std::printf("      %s\n", qPrintable(detail));
        std::printf(
            "  longest GUI-thread stall: %.1f ms (at %.1f s), p99 %.1f ms, %ld over 50 ms (%d of %d player "
            "lives measured)\n",
            gaps.longest, gaps.at, gaps.p99, gaps.over50, gaps.lives, lives);
        if (run.fault == Fault::hang) {
            std::printf(
                "  GO to picture on the output without sound while the server hangs: longest %s ms of %d "
                "GOs (%d never shown before the next GO); outside the hangs: longest %s ms, p50 %.0f ms\n",
                qPrintable(longestMs(hangGos)), hangGoCount, hangGoMissed, qPrintable(longestMs(otherGos)),
                otherGos.empty() ? NAN : median(otherGos) * 1000);
            if (!hangGos.empty())
                std::printf("    during hangs: p50 %.0f ms\n", median(hangGos) * 1000);
        }
        if (run.fault == Fault::longHang) {
            // Per output: each hang's figures, then the worst of them.
            const std::array<const char *, spanCount> spanNames{"4 s before", "first 2 s",  "2 s on",
                                                                "28-34 s",    "whole hang", "5 s after"};
            std::printf(
                "  pictures on each output's view per hang of %.0f s: longest standing (ms, and s into "
                "the span), fewest new pictures in a second, pictures in all\n",
                longHangSeconds);
            for (size_t n = 0; n < run.outputs.size(); ++n) {
                std::array<Still, spanCount> worst;
                for (const LongHang &hang : longHangs) {
                    if (hang.outputs.size() <= n) {
                        std::printf("    %s, hang at %.1f s: not asked (the player was started again)\n",
                                    qPrintable(run.outputs[n].sink), hang.hung - start);
                        continue;
                    }
                    QString line;
                    for (int span = 0; span < spanCount; ++span) {
                        const Still &still = hang.outputs[n][size_t(span)];
                        line += QStringLiteral("; %1 %2 ms at %3 s, %4/s, %5")
                                    .arg(QLatin1String(spanNames[size_t(span)]))
                                    .arg(still.longestMs, 0, 'f', 0)
                                    .arg(still.at, 0, 'f', 1)
                                    .arg(still.fewest)
                                    .arg(still.frames);
                        Still &most = worst[size_t(span)];
                        if (std::isnan(most.longestMs) || still.longestMs > most.longestMs) {
                            most.longestMs = still.longestMs;
                            most.at = still.at;
                        }
                        if (most.fewest < 0 || (still.fewest >= 0 && still.fewest < most.fewest))
                            most.fewest = still.fewest;
                    }
                    std::printf("    %s, hang at %.1f s%s\n", qPrintable(run.outputs[n].sink),
                                hang.hung - start, qPrintable(line));
                }
                QString line;
                for (int span = 0; span < spanCount; ++span)
                    line += QStringLiteral("; %1 %2 ms (at %3 s), fewest %4/s")
                                .arg(QLatin1String(spanNames[size_t(span)]))
                                .arg(worst[size_t(span)].longestMs, 0, 'f', 0)
                                .arg(worst[size_t(span)].at, 0, 'f', 1)
                                .arg(worst[size_t(span)].fewest);
                std::printf("    %s, worst of %d hangs%s\n", qPrintable(run.outputs[n].sink),
                            int(longHangs.size()), qPrintable(line));
            }
        }
        if (atAccept) {
            std::vector<double> killedWithin, toAccept;
            std::map<int, int> added;
            int unlistened = 0, unaccepted = 0, unseen = 0;
            for (const AcceptKillingServer::Cycle &cycle : cycles) {
                if (!cycle.listened)
                    ++unlistened;
                else if (!cycle.accepted)
                    ++unaccepted;
                else if (cycle.acceptedUnseen)
                    ++unseen;
                else {
                    killedWithin.push_back(cycle.killedWithin);
                    toAccept.push_back(cycle.toAccept);
                    ++added[cycle.added];
                }
            }
            std::sort(killedWithin.begin(), killedWithin.end());
            std::printf("  cycles: %d; killed within p50 %.2f ms, p99 %.2f ms, longest %.2f ms of the look "
                        "before the accept; descriptors the connection added:",
                        int(cycles.size()),
                        killedWithin.empty() ? NAN : killedWithin[killedWithin.size() / 2] * 1000,
                        killedWithin.empty() ? NAN : killedWithin[killedWithin.size() * 99 / 100] * 1000,
                        killedWithin.empty() ? NAN : killedWithin.back() * 1000);
            for (const auto &[count, times] : added)
                std::printf(" +%d %dx", count, times);
            std::printf("; connected before the server was seen listening (killed then): %d; no connection "
                        "within %.0f s: %d; the server did not listen: %d\n",
                        unseen, checkSeconds, unaccepted, unlistened);
            std::sort(toAccept.begin(), toAccept.end());
            if (!toAccept.empty())
                std::printf("    from the server's listening to the program's connection: p50 %.0f ms, "
                            "longest %.0f ms\n",
                            toAccept[toAccept.size() / 2] * 1000, toAccept.back() * 1000);
            int checksHeard = 0;
            double longestCheck = 0;
            QStringList notHeard, elsewhereAt;
            for (const AcceptCheck &check : acceptChecks) {
                if (std::isnan(check.toSound)) {
                    notHeard.append(QStringLiteral("%1 s (after %2 cycles)")
                                        .arg(check.at, 0, 'f', 1)
                                        .arg(check.afterCycles));
                } else {
                    ++checksHeard;
                    longestCheck = std::max(longestCheck, check.toSound);
                }
                if (!check.elsewhere.isEmpty())
                    elsewhereAt.append(QStringLiteral("%1 at %2 s")
                                           .arg(check.elsewhere.join(QLatin1Char(' ')))
                                           .arg(check.at, 0, 'f', 1));
            }
            std::printf(
                "  server left running after each %d cycles: tone heard on its own sink within %.0f s %d/%d, "
                "longest %.0f ms; tone on another sink %d",
                cyclesPerCheck, checkSeconds, checksHeard, int(acceptChecks.size()), longestCheck * 1000,
                int(elsewhereAt.size()));
            if (unstartedChecks > 0)
                std::printf("; the server did not start for %d checks", unstartedChecks);
            std::printf("\n");
            if (!acceptChecks.empty())
                std::printf("    last check (after %d cycles, at %.1f s): %s\n",
                            int(acceptChecks.back().afterCycles), acceptChecks.back().at,
                            std::isnan(acceptChecks.back().toSound)
                                ? "not heard"
                                : qPrintable(QStringLiteral("heard %1 ms after the server's start")
                                                 .arg(acceptChecks.back().toSound * 1000, 0, 'f', 0)));
            if (!notHeard.isEmpty())
                std::printf("    not heard at: %s\n", qPrintable(notHeard.join(QStringLiteral(", "))));
            if (!elsewhereAt.isEmpty())
                std::printf("    tone on %s\n", qPrintable(elsewhereAt.join(QStringLiteral(", "))));
            std::printf(
                "  the player's resident memory: %.1f MB at the start, %.1f MB at the end (most %.1f MB); "
                "threads %d at the start, %d at the end (most %d)%s\n",
                double(memoryAtStart.first) / 1024, double(memoryAtEnd.first) / 1024,
                double(memoryMost.first) / 1024, memoryAtStart.second, memoryAtEnd.second, memoryMost.second,
                soundThreadTimes.empty() || soundThreadTimes.front().pid != soundThreadTimes.back().pid
                    ? " (the player was started again in between)"
                    : "");
            // The sound link's thread over the whole run and over the last batch, by the same player.
            if (soundThreadTimes.size() >= 2) {
                const ThreadTime &first = soundThreadTimes.front(), &last = soundThreadTimes.back();
                // From the last sample at least 20 s before the end.
                const ThreadTime *before = &first;
                for (const ThreadTime &sample : soundThreadTimes) {
                    if (sample.at + 20 <= last.at)
                        before = &sample;
                }
                const auto share = [](const ThreadTime &from, const ThreadTime &to) {
                    return from.pid == to.pid && to.at > from.at
                               ? 100.0 * (to.seconds - from.seconds) / (to.at - from.at)
                               : NAN;
                };
                std::printf(
                    "  threads named Geluidsserver: %d at the start, %d at the end; their processor time "
                    "%.2f s over the run (%.1f %% of a core), %.1f %% over the last %.0f s\n",
                    first.threads, last.threads, last.seconds - first.seconds, share(first, last),
                    share(*before, last), last.at - before->at);
            }
        }
        std::printf("  load average at start %s, at end %s\n", qPrintable(loadAtStart),
                    qPrintable(loadAtEnd));
        std::fflush(stdout);
    }
    xServer.terminate();
    if (!xServer.waitForFinished(10000))
        xServer.kill();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The player runs as the program does.
    configureAllocatorForPlayback();
    if (argc > 1 && qstrcmp(argv[1], "--player") == 0)
        return runPlayer(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--stalls") == 0)
        return runStalls(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--soak") == 0)
        return runSoak(argc, argv);
    return runBenchmark(argc, argv);
}
