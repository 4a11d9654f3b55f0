// Reading a local file's running time: one answer on the calling thread, a caller that never calls into the
// media backend itself, the time limit while the backend hangs in an open, one open per file however often it
// is asked for, a bound on the opens left hanging, and the program's end meanwhile.
#include "engine/MediaDurationReader.h"
#include "support/MediaBackendCalls.h"
#include "support/TestMediaFiles.h"
#include "support/TimerScaleGuard.h"

#include <QCoreApplication>
#include <QDir>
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

// A read of a readable file once the reader takes new reads again: the reads it left hanging come back a
// moment after the backend lets go of their files, and until then it answers as at the time limit.
std::shared_ptr<Outcome> readOnceTaken(const QString &path, QObject *context)
{
    auto outcome = readDuration(path, context);
    // The caller checks what came.
    (void)QTest::qWaitFor(
        [&] {
            if (outcome->calls > 0 && !outcome->seconds && outcome->error.toStdString() == timeLimitError)
                outcome = readDuration(path, context);
            return outcome->seconds.has_value();
        },
        30000);
    return outcome;
}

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
// other reads. A file asked for again while its open hangs is not opened again (each open would hang and
// hold a thread of its own): every caller waits for the one open and gets its outcome once it comes back, or
// its own time limit. Once the open is back, nothing more reaches a caller answered at its limit, and a
// caller whose context went meanwhile gets nothing at all.
TEST(MediaDurationReaderTest, TheTimeLimitAnswersWhileTheOpenHangs)
{
    QTemporaryDir folder;
    const QString hanging = writeSilentWav(folder.filePath(QStringLiteral("hangs.wav")), 3);
    const QString other = writeSilentWav(folder.filePath(QStringLiteral("other.wav")), 4);
    MediaBackendCalls calls;
    calls.holdOpens(QStringLiteral("hangs.wav"));
    QObject context;
    auto leaving = std::make_unique<QObject>();
    std::shared_ptr<Outcome> left;
    {
        // A 60 s limit, which the open's outcome comes well within however slowly the rest goes.
        const TimerScaleGuard slow(4);
        // Its context goes before its time limit.
        left = readDuration(hanging, leaving.get());
    }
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.heldOpens() > 0; }, 20000));
    leaving.reset();
    std::shared_ptr<Outcome> joining;
    {
        const TimerScaleGuard slow(4);
        joining = readDuration(hanging, &context);
    }

    const auto meanwhile = readDuration(other, &context);
    ASSERT_TRUE(QTest::qWaitFor([&] { return meanwhile->calls > 0; }, 20000));
    ASSERT_TRUE(meanwhile->seconds) << meanwhile->error.toStdString();
    EXPECT_NEAR(*meanwhile->seconds, 4, 0.05);
    EXPECT_EQ(calls.heldOpens(), 1) << "the one open still hangs";

    calls.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return joining->calls > 0; }, 60000));
    ASSERT_TRUE(joining->seconds) << joining->error.toStdString();
    EXPECT_NEAR(*joining->seconds, 3, 0.05);
    EXPECT_TRUE(joining->onCallingThread);
    EXPECT_TRUE(waitForClosedFiles(calls, 2));
    EXPECT_EQ(calls.count(QStringLiteral("avformat_open_input")), 2) << "each file opened once";
    EXPECT_EQ(waiting->calls, 1);
    EXPECT_EQ(waiting->error.toStdString(), timeLimitError);
    EXPECT_EQ(left->calls, 0);
    EXPECT_EQ(joining->calls, 1);
    EXPECT_EQ(meanwhile->calls, 1);
}

// Opens that hang are bounded: each holds a thread until the disk answers, so once as many hang as the
// reader allows, a file is not opened at all and its caller has the answer of a disk that does not answer
// at once, not at the end of its own limit. Once they come back, files are read again.
TEST(MediaDurationReaderTest, OnceTheBoundOfHangingOpensIsReachedFurtherReadsAreAnsweredAtOnce)
{
    QTemporaryDir folder;
    const QString readable = writeSilentWav(folder.filePath(QStringLiteral("other.wav")), 4);
    QObject context;
    // Hanging reads another test left come back first.
    ASSERT_TRUE(readOnceTaken(readable, &context)->seconds);
    MediaBackendCalls calls;
    // Files of one name in folders of their own: each is a read of its own, and each open hangs.
    calls.holdOpens(QStringLiteral("hangs.wav"));
    QList<std::shared_ptr<Outcome>> hanging;
    {
        // 150 ms limits.
        const TimerScaleGuard fast(0.01);
        for (int i = 0; i < MediaDurationReader::hangingReadsLimit; ++i) {
            const QString subfolder = folder.filePath(QString::number(i));
            ASSERT_TRUE(QDir().mkpath(subfolder));
            hanging.append(
                readDuration(writeSilentWav(subfolder + QStringLiteral("/hangs.wav"), 3), &context));
        }
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return calls.heldOpens() == MediaDurationReader::hangingReadsLimit &&
                   std::all_of(hanging.cbegin(), hanging.cend(), [](const auto &o) { return o->calls; });
        },
        20000));
    for (const auto &outcome : std::as_const(hanging))
        EXPECT_EQ(outcome->error.toStdString(), timeLimitError);

    std::shared_ptr<Outcome> refused;
    {
        // A limit of 150 s, which the answer comes long before.
        const TimerScaleGuard slow(10);
        refused = readDuration(readable, &context);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused->calls > 0; }, 20000));
    EXPECT_FALSE(refused->seconds);
    EXPECT_EQ(refused->error.toStdString(), timeLimitError);
    EXPECT_TRUE(refused->onCallingThread);
    EXPECT_EQ(calls.count(QStringLiteral("avformat_open_input")), MediaDurationReader::hangingReadsLimit)
        << "only the files that hang were opened";
    EXPECT_EQ(calls.heldOpens(), MediaDurationReader::hangingReadsLimit);

    calls.release();
    EXPECT_TRUE(waitForClosedFiles(calls, MediaDurationReader::hangingReadsLimit));
    const auto again = readOnceTaken(readable, &context);
    ASSERT_TRUE(again->seconds) << again->error.toStdString();
    EXPECT_NEAR(*again->seconds, 4, 0.05);
    EXPECT_EQ(refused->calls, 1);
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
