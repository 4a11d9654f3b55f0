// The driver of the benchmarks that measure the real window on an X display: each size (cues, devices) runs
// in a child process of its own, so that one size's memory, caches and fonts do not flatter the next; the
// parent prints one row per size from the figures the child prints on its last line.
#pragma once

#include "views/style/ApplicationLook.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

struct SizesInChildren {
    // The first argument: a setting every size runs with (seconds, keystrokes), at least minSetting.
    int defaultSetting = 0;
    int minSetting = 1;
    // The sizes run when none are named after the setting.
    std::vector<int> defaultSizes;
    // Prints the column heads.
    std::function<void()> printHeader;
    // How many figures a child's last line holds, the size first.
    qsizetype figureCount = 0;
    // Prints one row from a child's figures (v(i) is figure i).
    std::function<void(int size, const std::function<double(int)> &v)> printRow;
    // Runs one size in the child, on the X display with the program's look; prints the figures' line.
    std::function<int(int size, int setting)> runOne;

    int run(int argc, char **argv) const
    {
        if (argc >= 4 && qstrcmp(argv[1], "--one") == 0) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            QApplication app(argc, argv);
            applyApplicationLook();
            return runOne(std::atoi(argv[2]), std::atoi(argv[3]));
        }
        QCoreApplication app(argc, argv);
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr, "no X display: run under scripts/with-test-services.sh\n");
            return 1;
        }
        const int setting = argc > 1 ? std::max(minSetting, std::atoi(argv[1])) : defaultSetting;
        std::vector<int> sizes;
        for (int i = 2; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        if (sizes.empty())
            sizes = defaultSizes;
        printHeader();
        for (int size : sizes) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--one"), QString::number(size), QString::number(setting)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::printf("%7d failed\n", size);
                continue;
            }
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            if (f.size() < figureCount) {
                std::printf("%7d no figures\n", size);
                continue;
            }
            printRow(size, [&](int i) { return f[i].toDouble(); });
            std::fflush(stdout);
        }
        return 0;
    }
};
