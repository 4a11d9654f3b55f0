// Throughput of a media sync copy to an SMB share against smbclient's own "put" of the same file.
//
// Run under scripts/with-test-services.sh (it starts the Samba server and the keychain). Each round copies
// the same random file of 200 MiB once through MediaSyncManager::sync (the share already mounted; the time
// runs from the call to its completion, rows and progress included) and once with smbclient (its own
// transfer rate, and the wall time of the whole process with its login). The target is removed between
// rounds.
#include "model/KeychainHelper.h"
#include "sync/MediaSyncManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Writes one random 200 MiB file and an owner-only smbclient login file into a scratch directory,
// saves the share password in the keychain under the device's account, and mounts the share once
// through MediaSyncManager. Each round then times a sync of one cue pointing at that file,
// followed by a smbclient put of the same file, and turns each time into MiB/s. The keychain item
// and both copies on the share are removed at the end.
constexpr qint64 fileBytes = 200LL * 1024 * 1024;

// Turns the event loop in waits of up to 50 ms until the predicate holds or the timeout passes. It
// returns nothing, so callers check their own flags afterwards to tell success from timeout.
void waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Takes a copy and sorts it; for an even count it picks the upper middle, e.g. 4 values give the
// third smallest. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// 200 MiB in 4000 ms gives 200 / 4.0 = 50 MiB/s; zero elapsed ms gives 0 instead of a division by
// zero.
double mibPerSecond(qint64 bytes, qint64 elapsedMs)
{
    return elapsedMs > 0 ? double(bytes) / (1024.0 * 1024.0) / (double(elapsedMs) / 1000.0) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A missing count means 3 rounds; a non-numeric or negative one is raised to 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString port = qEnvironmentVariable("LUMASTAGE_TEST_SMB_PORT");
    const QString password = qEnvironmentVariable("LUMASTAGE_TEST_SMB_PASSWORD");
    const QString shareDir = qEnvironmentVariable("LUMASTAGE_TEST_SMB_SHARE_DIR");
    if (port.isEmpty() || password.isEmpty() || shareDir.isEmpty()) {
        std::fprintf(stderr, "No test Samba server: run under scripts/with-test-services.sh\n");
        return 1;
    }

    QTemporaryDir scratch;
    const QString source = scratch.filePath(QStringLiteral("bench-sync.bin"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // 200 MiB is exactly 50 blocks of 4 MiB, and each block is refilled before it is written.
        // fillRange counts 32-bit words, hence the size divided by 4.
        QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < fileBytes; written += block.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()),
                                                  block.size() / 4);
            file.write(block);
        }
    }
    // smbclient reads the login from a file only this user can read, not from its arguments.
    const QString authFile = scratch.filePath(QStringLiteral("auth"));
    {
        QFile file(authFile);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The permissions are narrowed before the password is written into the file.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(QStringLiteral("username = root\npassword = %1\n").arg(password).toUtf8());
    }

    Device device;
    device.name = QStringLiteral("Bench");
    device.smbSharePath = QStringLiteral("smb://127.0.0.1:%1/media").arg(port);
    device.smbUsername = QStringLiteral("root");
    const QString service = QStringLiteral("nl.brevant.lumastage.smb");
    const QString account = QStringLiteral("smb-") + device.id.toString(QUuid::WithoutBraces).toUpper();
    // The password must be in the keychain before mountShare is called; every exit after this
    // point deletes it again.
    if (!KeychainHelper::save(password, service, account)) {
        std::fprintf(stderr, "No keychain\n");
        return 1;
    }

    MediaSyncManager manager;
    bool mounted = false;
    bool answered = false;
    // The callback sets answered whatever the outcome, but mounted only when a mount point came
    // back. A mount that never answers within 60 s also leaves mounted false.
    manager.mountShare(device, [&](const std::optional<QUrl> &mountPoint, const std::optional<SyncError> &) {
        mounted = mountPoint.has_value();
        answered = true;
    });
    waitFor([&] { return answered; }, 60000);
    if (!mounted) {
        std::fprintf(stderr, "Mount failed\n");
        KeychainHelper::deleteItem(service, account);
        return 1;
    }

    Cue cue;
    cue.cueType = CueType::instart;
    cue.mediaName = QStringLiteral("bench-sync.bin");
    cue.localMediaPath = source;
    cue.targetDeviceID = device.id;

    std::vector<double> ours;
    std::vector<double> theirsTransfer;
    std::vector<double> theirsWall;
    const QRegularExpression rate(QStringLiteral("\\(([0-9.]+) kb/s\\)"));
    for (int round = 1; round <= rounds; ++round) {
        // Both targets are removed at the start of every round, so each copy writes a new file
        // rather than finding one already there.
        QFile::remove(shareDir + QStringLiteral("/bench-sync.bin"));
        QFile::remove(shareDir + QStringLiteral("/bench-smbclient.bin"));

        bool finished = false;
        QElapsedTimer clock;
        clock.start();
        manager.sync({cue}, {device}, [&] { finished = true; });
        waitFor([&] { return finished; }, 600000);
        const qint64 oursMs = clock.elapsed();
        // Only a first sync item in the done state counts as a copy; otherwise the round is
        // recorded as 0 MiB/s and printed as FAILED.
        const bool copied =
            !manager.syncItems().isEmpty() && manager.syncItems().first().state.kind == SyncState::Case::done;

        QProcess smbclient;
        clock.restart();
        smbclient.start(QStringLiteral("smbclient"),
                        {QStringLiteral("-p"), port, QStringLiteral("//127.0.0.1/media"),
                         QStringLiteral("-A"), authFile, QStringLiteral("-c"),
                         QStringLiteral("put \"%1\" bench-smbclient.bin").arg(source)});
        smbclient.waitForFinished(600000);
        // This wall time covers the process start, the login and the transfer.
        const qint64 theirMs = clock.elapsed();
        const QString output =
            QString::fromLocal8Bit(smbclient.readAllStandardOutput() + smbclient.readAllStandardError());
        const QRegularExpressionMatch match = rate.match(output);
        // smbclient prints its rate in kb/s in parentheses, e.g. "(51200.0 kb/s)" becomes 50.0
        // MiB/s. Output without that pattern gives 0.
        const double theirRate = match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;

        ours.push_back(copied ? mibPerSecond(fileBytes, oursMs) : 0);
        theirsTransfer.push_back(theirRate);
        theirsWall.push_back(mibPerSecond(fileBytes, theirMs));
        std::printf(
            "round %d: sync %.1f MiB/s (%lld ms%s) | smbclient put %.1f MiB/s transfer, %.1f MiB/s wall "
            "(%lld ms)\n",
            round, ours.back(), static_cast<long long>(oursMs), copied ? "" : ", FAILED", theirRate,
            theirsWall.back(), static_cast<long long>(theirMs));
    }
    QFile::remove(shareDir + QStringLiteral("/bench-sync.bin"));
    QFile::remove(shareDir + QStringLiteral("/bench-smbclient.bin"));
    KeychainHelper::deleteItem(service, account);

    // Failed rounds are recorded as 0, so they pull the median down.
    const double oursMedian = median(ours);
    const double theirsMedian = median(theirsTransfer);
    // The percentage is 0 when smbclient's median is 0, which avoids a division by zero.
    std::printf("median: sync %.1f MiB/s, smbclient put %.1f MiB/s (wall %.1f MiB/s): %.0f %% of smbclient\n",
                oursMedian, theirsMedian, median(theirsWall),
                theirsMedian > 0 ? 100.0 * oursMedian / theirsMedian : 0.0);
    return 0;
}
