// Opening and applying a large show file, and exporting it, against Python's C JSON parser reading the
// same file: the practical ceiling for reading JSON at all.
//
// For each show size a show file is written once (every cue with a lower third, a prompter script and
// notes, as a real running order has them). Then, each step repeated and the median kept:
// - open: ShowDocuments::openShow (read, decode, apply to the model, recent-projects entry);
// - export: ShowDocuments::exportShowFile through a panel that answers at once (build, encode, atomic write);
// - python: `/usr/bin/python3 -c "import json; json.load(open(F))"` as a whole process, and the json.load
//   call alone timed inside Python (without the interpreter's start-up).
// Usage: documents_benchmark [runs per step, default 7]
#include "BenchmarkShow.h"
#include "documents/ShowDocuments.h"
#include "documents/ShowModelFile.h"
#include "engine/SystemEngineClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double timeMs(const std::function<void()> &step, int runs)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return medianMs(samples);
}

// Seconds for the whole python process, and for json.load inside it.
std::pair<double, double> pythonMs(const QString &file, int runs)
{
    const double wholeMs = timeMs(
        [&] {
            QProcess process;
            process.start(python, {QStringLiteral("-c"),
                                   QStringLiteral("import json; json.load(open('%1'))").arg(file)});
            if (!process.waitForFinished(60000) || process.exitCode() != 0) {
                std::fprintf(stderr, "python3 failed\n");
                std::exit(1);
            }
        },
        runs);
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import json, time\n"
                                          "samples = []\n"
                                          "for _ in range(%2):\n"
                                          "    t = time.perf_counter(); json.load(open('%1')); "
                                          "samples.append(time.perf_counter() - t)\n"
                                          "samples.sort(); print(samples[len(samples) // 2] * 1000)")
                               .arg(file)
                               .arg(runs)});
    process.waitForFinished(60000);
    return {wholeMs, process.readAllStandardOutput().trimmed().toDouble()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    SystemEngineClock clock;
    CueListViewModel model(&settings, &clock);
    const QString exportPath = dir.filePath(QStringLiteral("exported.brevantor"));
    ShowDocumentHooks hooks;
    hooks.chooseSavePath = [&](const QString &, ShowDocumentHooks::PathChosen chosen) { chosen(exportPath); };
    ShowDocuments documents(&model, &settings, hooks, dir.filePath(QStringLiteral("autosave.brevantor")));

    std::printf("%8s %10s %10s %10s %12s %12s %10s %10s\n", "cues", "bytes", "open ms", "export ms",
                "python ms", "json.load ms", "open/py", "open/load");
    for (int cueCount : {1000, 2500, 5000, 10000}) {
        const QString file = dir.filePath(QStringLiteral("show-%1.brevantor").arg(cueCount));
        QFile out(file);
        const QByteArray bytes = benchmarkShow(cueCount).toJson(true);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        out.close();

        const double openMs = timeMs(
            [&] {
                if (!documents.openShow(file) || model.cues().size() != cueCount) {
                    std::fprintf(stderr, "open failed\n");
                    std::exit(1);
                }
            },
            runs);
        const double exportMs = timeMs(
            [&] {
                bool ok = false;
                documents.exportShowFile([&](const DocumentResult &result) { ok = result.succeeded(); });
                if (!ok) {
                    std::fprintf(stderr, "export failed\n");
                    std::exit(1);
                }
            },
            runs);
        const auto [pythonWholeMs, jsonLoadMs] = pythonMs(file, runs);
        std::printf("%8d %10lld %10.1f %10.1f %12.1f %12.1f %10.2f %10.2f\n", cueCount,
                    static_cast<long long>(bytes.size()), openMs, exportMs, pythonWholeMs, jsonLoadMs,
                    openMs / pythonWholeMs, openMs / jsonLoadMs);
    }
    return 0;
}
