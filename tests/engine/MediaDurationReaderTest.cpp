// Reading a local file's running time: one answer on the calling thread, a caller that never calls into the
// media backend itself, the time limit while the backend hangs in an open, and the program's end meanwhile.
#include "engine/MediaDurationReader.h"
#include "support/MediaBackendCalls.h"
#include "support/TestMediaFiles.h"
#include "support/TimerScaleGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Every call of one read's completion.
struct Outcome {
    int calls = 0;
    std::optional<double> seconds;
    QString error;
    bool onCallingThread = true;
};

std::shared_ptr<Outcome> readDuration(const QString &path, QObject *context)
{
    auto outcome = std::make_shared<Outcome>();
    QThread *const caller = QThread::currentThread();
    MediaDurationReader::read(
        path, context, [outcome, caller](std::optional<double> seconds, const QString &error) {
            ++outcome->calls;
            outcome->seconds = seconds;
            outcome->error = error;
            outcome->onCallingThread = outcome->onCallingThread && QThread::currentThread() == caller;
        });
    return outcome;
}

// Once the readers' threads have let go of that many opened files, and what they sent has arrived.
bool waitForClosedFiles(const MediaBackendCalls &calls, int files)
{
    const bool closed =
        QTest::qWaitFor([&] { return calls.count(QStringLiteral("avformat_close_input")) >= files; }, 20000);
    QCoreApplication::processEvents();
    return closed;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

const std::string timeLimitError = "no duration within the time limit";

} // namespace

// Each file gets one answer, on the calling thread: its duration, or why there is none. A device and a pipe
// are never opened (the open of a pipe would wait for a writer for good). The calling thread neither opens
// nor probes a file itself, nor lets go of one: on a slow or network disk the backend's open held it for as
// long as the disk took.
TEST(MediaDurationReaderTest, AnswersOnceOnTheCallingThreadWhichNeverCallsIntoTheMediaBackend)
{
    QTemporaryDir folder;
    const QString pipe = folder.filePath(QStringLiteral("pipe.wav"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        std::optional<double> seconds;
        // Empty: any description of the backend's own.
        QString error;
    } cases[] = {
        {writeSilentWav(folder.filePath(QStringLiteral("speech.wav")), 12.5), 12.5, {}},
        {makeTestMovie(folder.filePath(QStringLiteral("clip.mp4")),
                       QStringLiteral("color=c=red:s=64x48:r=25"), 2,
                       {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}),
         2.0,
         {}},
        {writeFile(folder.filePath(QStringLiteral("broken.mov")), "not a movie"), std::nullopt, {}},
        {folder.filePath(QStringLiteral("missing.wav")), std::nullopt, QStringLiteral("not a regular file")},
        {folder.path(), std::nullopt, QStringLiteral("not a regular file")},
        {QStringLiteral("/dev/zero"), std::nullopt, QStringLiteral("not a regular file")},
        {pipe, std::nullopt, QStringLiteral("not a regular file")},
    };
    const MediaBackendCalls calls;
    QObject context;
    QList<std::shared_ptr<Outcome>> outcomes;
    for (const auto &row : cases)
        outcomes.append(readDuration(row.path, &context));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(outcomes.cbegin(), outcomes.cend(), [](const auto &o) { return o->calls; });
        },
        20000));
    // The two readable files, once their readers have let go of them: nothing more arrives.
    EXPECT_TRUE(waitForClosedFiles(calls, 2));

    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const auto &row = cases[i];
        const Outcome &outcome = *outcomes.at(i);
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.onCallingThread);
        EXPECT_EQ(outcome.seconds.has_value(), row.seconds.has_value());
        if (row.seconds && outcome.seconds) {
            EXPECT_NEAR(*outcome.seconds, *row.seconds, 0.05);
            EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        } else if (!row.seconds) {
            EXPECT_FALSE(outcome.error.isEmpty());
            if (!row.error.isEmpty()) {
                EXPECT_EQ(outcome.error.toStdString(), row.error.toStdString());
            }
        }
    }
    EXPECT_EQ(calls.count(QStringLiteral("avformat_open_input")), 3) << "the three regular files only";
    EXPECT_GE(calls.count(QStringLiteral("avformat_find_stream_info")), 2);
    const QStringList onGuiThread = calls.onGuiThread();
    EXPECT_TRUE(onGuiThread.isEmpty()) << onGuiThread.size() << " calls from the calling thread, the first: "
                                       << onGuiThread.mid(0, 5).join(QLatin1Char(' ')).toStdString();
}

// An open that hangs (a disk that does not answer) holds up neither the caller's answer at its time limit nor
// other reads. Once it does come back, nothing more reaches the caller, and a caller whose context went
// meanwhile gets nothing at all.
TEST(MediaDurationReaderTest, TheTimeLimitAnswersWhileTheOpenHangs)
{
    QTemporaryDir folder;
    const QString hanging = writeSilentWav(folder.filePath(QStringLiteral("hangs.wav")), 3);
    const QString other = writeSilentWav(folder.filePath(QStringLiteral("other.wav")), 4);
    MediaBackendCalls calls;
    calls.holdOpens(QStringLiteral("hangs.wav"));
    QObject context;
    auto leaving = std::make_unique<QObject>();
    // Its context goes before its time limit.
    const auto left = readDuration(hanging, leaving.get());
    std::shared_ptr<Outcome> waiting;
    {
        // A 150 ms limit.
        const TimerScaleGuard fast(0.01);
        waiting = readDuration(hanging, &context);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting->calls > 0; }, 20000));
    EXPECT_EQ(waiting->error.toStdString(), timeLimitError);
    EXPECT_FALSE(waiting->seconds);
    EXPECT_TRUE(waiting->onCallingThread);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.heldOpens() == 2; }, 20000));
    leaving.reset();

    const auto meanwhile = readDuration(other, &context);
    ASSERT_TRUE(QTest::qWaitFor([&] { return meanwhile->calls > 0; }, 20000));
    ASSERT_TRUE(meanwhile->seconds) << meanwhile->error.toStdString();
    EXPECT_NEAR(*meanwhile->seconds, 4, 0.05);
    EXPECT_EQ(calls.heldOpens(), 2) << "the opens still hang";

    calls.release();
    EXPECT_TRUE(waitForClosedFiles(calls, 3));
    EXPECT_EQ(waiting->calls, 1);
    EXPECT_EQ(waiting->error.toStdString(), timeLimitError);
    EXPECT_EQ(left->calls, 0);
    EXPECT_EQ(meanwhile->calls, 1);
}

// Run by TheProgramEndsWhileAnOpenHangs in a program of its own, which ends with the open still hanging and
// with a thread whose read is over.
TEST(MediaDurationReaderTest, DISABLED_EndsWhileAnOpenHangs)
{
    // Never released: the open hangs until the program has gone.
    auto *calls = new MediaBackendCalls;
    calls->holdOpens(QStringLiteral("hangs.wav"));
    QTemporaryDir folder;
    const auto hanging = readDuration(writeSilentWav(folder.filePath(QStringLiteral("hangs.wav")), 3),
                                      QCoreApplication::instance());
    const auto over = readDuration(writeSilentWav(folder.filePath(QStringLiteral("over.wav")), 2),
                                   QCoreApplication::instance());
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls->heldOpens() == 1 && over->calls == 1; }, 20000));
    EXPECT_TRUE(over->seconds);
    EXPECT_EQ(hanging->calls, 0);
}

// The program ends while a read hangs in the backend's open: it neither waits for the read without end nor
// breaks on the thread left in the backend (a running thread deleted aborts the program).
TEST(MediaDurationReaderTest, TheProgramEndsWhileAnOpenHangs)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=MediaDurationReaderTest.DISABLED_EndsWhileAnOpenHangs")});
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();
    const std::string output = program.readAll().toStdString();
    ASSERT_TRUE(ended) << "the program did not end:\n" << output;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}
