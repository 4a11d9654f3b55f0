#include "MediaDurationReader.h"

#include "model/TimerScale.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// How long the program's end waits for reads still at the media backend; a slow disk's read finishes well
// within it, one that hangs is left behind.
constexpr int endWaitMs = 3000;

class Answer;

// Where the read's thread sends the outcome: the caller's side of the read while it is there. Its lock keeps
// the caller's side from going while an outcome is posted to it.
struct Handoff {
    std::mutex lock;
    Answer *answer = nullptr;
};

// The readers' threads. A thread serves one read at a time and waits for the next once that read's player is
// gone. A thread whose read never comes back from the backend (a disk that hangs) is left to it: the next
// read gets another thread, so one file that hangs holds up no other, up to a bound on such threads.
struct Threads {
    std::mutex lock;
    std::condition_variable returned;
    QList<QThread *> idle;
    QList<QThread *> all;
    // The time limit of each busy thread's read: a read not back from the backend by then hangs there, and
    // counts against MediaDurationReader::hangingReadsLimit until it does come back.
    QHash<QThread *, QDeadlineTimer> limits;
    // The callers of each file being read, by its absolute path, until the outcome is handed over: one who
    // asks while the file's open is under way waits for that open, as another open of the same file would
    // only hang beside it.
    QHash<QString, QList<std::shared_ptr<Handoff>>> waiting;
    // The program is ending: no read starts any more.
    bool ending = false;
    // The program's end no longer waits: a read that comes back from the backend after it touches nothing, as
    // the media framework may be going with the program's static objects.
    bool givenUp = false;
};

// Never destroyed: a thread left in the backend may come back during the program's static destructors.
Threads &threads()
{
    static Threads *const threads = new Threads;
    return *threads;
}

// At the program's end (a post routine of the application, on the GUI thread): waits, bounded, for the reads
// still at the backend, then ends every thread without a read. The threads of reads that did not come back
// are neither ended nor waited for; they never hold up or break the program's end.
void endReads()
{
    Threads &known = threads();
    QList<QThread *> ending;
    {
        std::unique_lock lock(known.lock);
        known.ending = true;
        const bool allReturned =
            known.returned.wait_for(lock, std::chrono::milliseconds(endWaitMs),
                                    [&known] { return known.idle.size() == known.all.size(); });
        known.givenUp = !allReturned;
        ending = std::exchange(known.idle, {});
        for (QThread *thread : std::as_const(ending))
            known.all.removeOne(thread);
    }
    const QDeadlineTimer deadline(endWaitMs);
    for (QThread *thread : std::as_const(ending)) {
        thread->quit();
        thread->wait(deadline);
    }
}

// Under the lock: the reads that hang in the backend now.
qsizetype hangingReads(const Threads &known)
{
    return std::count_if(known.limits.cbegin(), known.limits.cend(),
                         [](const QDeadlineTimer &limit) { return limit.hasExpired(); });
}

// Under the lock: a thread without a read, or a new one.
QThread *takeThread(Threads &known)
{
    if (!known.idle.isEmpty())
        return known.idle.takeLast();
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("Mediaduur"));
    thread->start();
    known.all.append(thread);
    return thread;
}

// The caller's side of one read, on the calling thread and a child of the caller's context: calls the
// completion once, with the outcome or at the time limit, which runs here, where no call into the backend
// can hold it up.
class Answer : public QObject {
public:
    Answer(QObject *context, MediaDurationReader::Completion completion, int limitMs)
        : QObject(context), m_completion(std::move(completion)), m_handoff(std::make_shared<Handoff>())
    {
        m_handoff->answer = this;
        auto *limit = new QTimer(this);
        limit->setSingleShot(true);
        // A coarse timer may fire before its time; by this one's, the read counts as hanging.
        limit->setTimerType(Qt::PreciseTimer);
        QObject::connect(limit, &QTimer::timeout, this,
                         [this] { give(std::nullopt, QStringLiteral("no duration within the time limit")); });
        limit->start(limitMs);
    }

    ~Answer() override
    {
        const std::lock_guard lock(m_handoff->lock);
        m_handoff->answer = nullptr;
    }

    const std::shared_ptr<Handoff> &handoff() const { return m_handoff; }

    void give(std::optional<double> seconds, const QString &error)
    {
        if (!m_completion)
            return;
        // Taken out first: the completion may delete the context, and this object with it.
        const MediaDurationReader::Completion completion = std::exchange(m_completion, {});
        deleteLater();
        completion(seconds, error);
    }

private:
    MediaDurationReader::Completion m_completion;
    const std::shared_ptr<Handoff> m_handoff;
};

void handOver(const std::shared_ptr<Handoff> &handoff, std::optional<double> seconds, const QString &error)
{
    const std::lock_guard lock(handoff->lock);
    if (Answer *answer = handoff->answer)
        QMetaObject::invokeMethod(
            answer, [answer, seconds, error] { answer->give(seconds, error); }, Qt::QueuedConnection);
}

// The read's side on its thread: the player and everything of the backend. Made on the calling thread and
// moved to the read's thread, where it does all its work and is deleted.
class Probe : public QObject {
public:
    Probe(QThread *thread, QString file) : m_thread(thread), m_file(std::move(file)) {}

    ~Probe() override
    {
        Threads &known = threads();
        {
            const std::lock_guard lock(known.lock);
            if (known.givenUp) {
                // Left as it is, as the media framework may already be gone.
                if (m_player)
                    m_player->setParent(nullptr);
                return;
            }
        }
        // The player, and the backend's own threads with it, go before the thread serves another read.
        delete m_player;
        const std::lock_guard lock(known.lock);
        known.limits.remove(m_thread);
        known.idle.append(m_thread);
        known.returned.notify_all();
    }

    // The player only opens the file (it is never started); its outputs are attached because the media
    // framework reports a stream without a sink as an error. The time limit here lets the thread go from a
    // file that never reports; a file whose open hangs keeps it, and its callers have their answers from
    // their own time limits.
    void start(int limitMs)
    {
        const QFileInfo info(m_file);
        if (!info.isFile()) {
            finish(std::nullopt, QStringLiteral("not a regular file"));
            return;
        }
        m_player = new QMediaPlayer(this);
        auto *audio = new QAudioOutput(m_player);
        audio->setMuted(true);
        m_player->setAudioOutput(audio);
        m_player->setVideoSink(new QVideoSink(m_player));
        auto *limit = new QTimer(this);
        limit->setSingleShot(true);

        QObject::connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 durationMs) {
            if (durationMs > 0)
                finish(durationMs, QString());
        });
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
                         [this](QMediaPlayer::MediaStatus status) {
                             // Both media backends report the duration before the media counts as loaded.
                             if (status == QMediaPlayer::LoadedMedia)
                                 finish(m_player->duration(), QString());
                             else if (status == QMediaPlayer::InvalidMedia)
                                 finish(std::nullopt, m_player->errorString());
                         });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, this,
                         [this](QMediaPlayer::Error, const QString &text) { finish(std::nullopt, text); });
        QObject::connect(limit, &QTimer::timeout, this, [this] {
            finish(std::nullopt, QStringLiteral("no duration within the time limit"));
        });
        limit->start(limitMs);
        m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    }

private:
    void finish(std::optional<qint64> durationMs, const QString &error)
    {
        if (m_finished)
            return;
        QList<std::shared_ptr<Handoff>> waiting;
        {
            Threads &known = threads();
            const std::lock_guard lock(known.lock);
            if (known.givenUp)
                return;
            // From here on, a caller who asks for the file opens it anew.
            waiting = known.waiting.take(m_file);
        }
        m_finished = true;
        std::optional<double> seconds;
        QString reason = error;
        if (durationMs) {
            seconds = double(*durationMs) / 1000.0;
            if (!std::isfinite(*seconds) || *seconds <= 0) {
                seconds.reset();
                reason = QStringLiteral("no usable duration");
            }
        }
        for (const std::shared_ptr<Handoff> &handoff : std::as_const(waiting))
            handOver(handoff, seconds, seconds ? QString() : reason);
        // Outside the backend's report, which may still be under way.
        deleteLater();
    }

    QThread *const m_thread;
    // Absolute: the file's key among the files being read.
    const QString m_file;
    QMediaPlayer *m_player = nullptr;
    bool m_finished = false;
};

} // namespace

void MediaDurationReader::read(const QString &path, QObject *context, Completion completion)
{
    static std::once_flag endAtTheEnd;
    std::call_once(endAtTheEnd, [] { qAddPostRoutine(&endReads); });
    const int limitMs = scaledMs(timeLimitMs);
    // Before the caller's own time limit starts: by the time the caller hears of it, the read hangs.
    const QDeadlineTimer limit(limitMs, Qt::PreciseTimer);
    // Made without asking the disk, which may be the one that hangs.
    const QString file = QFileInfo(path).absoluteFilePath();
    Threads &known = threads();
    QThread *thread = nullptr;
    {
        const std::lock_guard lock(known.lock);
        if (known.ending)
            return;
        const auto being = known.waiting.find(file);
        // Past the bound, answered from the event loop as a read at its time limit is, without a thread.
        const bool refused = being == known.waiting.end() && hangingReads(known) >= hangingReadsLimit;
        auto *answer = new Answer(context, std::move(completion), refused ? 0 : limitMs);
        if (refused)
            return;
        if (being != known.waiting.end()) {
            being->append(answer->handoff());
            return;
        }
        thread = takeThread(known);
        known.limits.insert(thread, limit);
        known.waiting.insert(file, {answer->handoff()});
    }
    auto *probe = new Probe(thread, file);
    probe->moveToThread(thread);
    QMetaObject::invokeMethod(
        probe, [probe, limitMs] { probe->start(limitMs); }, Qt::QueuedConnection);
}
