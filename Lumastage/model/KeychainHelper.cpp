#include "KeychainHelper.h"

#include "Log.h"
#include "TimerScale.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <qt6keychain/keychain.h>
#include <type_traits>

namespace {

// What one keychain operation ended with, written on the keychain thread and read by the waiting caller
// once the semaphore says it is there. A caller that gave up no longer reads it.
struct Outcome {
    QSemaphore done;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};
using Finish = std::function<void(QKeychain::Error error, const QByteArray &data)>;

// The one thread on which every keychain job is created, started and finished. Its own event loop (with
// the GLib context that Qt makes thread-default there) carries the D-Bus traffic of the Secret Service, so
// the caller's thread runs no event loop while it waits and nothing there can run in the middle of a call.
class KeychainThread {
public:
    // Runs start on the keychain thread and waits, bounded, until it calls its Finish. Without an answer
    // in time the result is OtherError.
    static std::shared_ptr<Outcome> run(const QString &operation, std::function<void(Finish)> start)
    {
        auto outcome = std::make_shared<Outcome>();
        QObject *context = contextObject();
        if (!context) {
            logLine(
                QStringLiteral("Keychain: %1 failed: the keychain thread is not available").arg(operation));
            return outcome;
        }
        QMetaObject::invokeMethod(
            context,
            [outcome, start = std::move(start)] {
                start([outcome](QKeychain::Error error, const QByteArray &data) {
                    outcome->error = error;
                    outcome->data = data;
                    outcome->done.release();
                });
            },
            Qt::QueuedConnection);
        if (!outcome->done.tryAcquire(1, scaledMs(KeychainHelper::waitLimitMs))) {
            logLine(QStringLiteral("Keychain: %1 failed: no answer from the keychain within 10 s")
                        .arg(operation));
            return std::make_shared<Outcome>();
        }
        return outcome;
    }

    // Runs start on the keychain thread and returns at once; deliver runs once on the GUI thread, with the
    // answer or, when none comes within the wait limit, with OtherError. Nothing runs once context is gone.
    static void runLater(const QString &operation, std::function<void(Finish)> start, QObject *context,
                         Finish deliver)
    {
        // Touched on the GUI thread only: by the answer's delivery and by the time limit, whichever is first.
        struct Pending {
            QPointer<QObject> context;
            Finish deliver;
            bool delivered = false;
        };
        auto pending = std::make_shared<Pending>(Pending{context, std::move(deliver), false});
        const auto give = [pending](QKeychain::Error error, const QByteArray &data) {
            if (pending->delivered || !pending->context)
                return;
            pending->delivered = true;
            pending->deliver(error, data);
        };
        QObject *keychain = contextObject();
        QObject *relay = relayObject();
        if (!keychain || !relay) {
            logLine(
                QStringLiteral("Keychain: %1 failed: the keychain thread is not available").arg(operation));
            QMetaObject::invokeMethod(
                context, [give] { give(QKeychain::OtherError, {}); }, Qt::QueuedConnection);
            return;
        }
        QTimer::singleShot(scaledMs(KeychainHelper::waitLimitMs), context, [give, pending, operation] {
            if (pending->delivered)
                return;
            logLine(QStringLiteral("Keychain: %1 failed: no answer from the keychain within 10 s")
                        .arg(operation));
            give(QKeychain::OtherError, {});
        });
        QMetaObject::invokeMethod(
            keychain,
            [relay, give, start = std::move(start)] {
                start([relay, give](QKeychain::Error error, const QByteArray &data) {
                    // The relay never goes away, so the answer can always be posted; the GUI thread then
                    // looks whether anyone still waits for it.
                    QMetaObject::invokeMethod(
                        relay, [give, error, data] { give(error, data); }, Qt::QueuedConnection);
                });
            },
            Qt::QueuedConnection);
    }

private:
    // An object on the GUI thread that answers are posted to. It is never deleted: an answer may come after
    // whoever asked is gone.
    static QObject *relayObject()
    {
        QMutexLocker locker(&mutex());
        static QObject *relay = nullptr;
        if (!relay && QCoreApplication::instance()) {
            relay = new QObject;
            relay->moveToThread(QCoreApplication::instance()->thread());
        }
        return relay;
    }

    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }
    static std::unique_ptr<QThread> &thread()
    {
        static std::unique_ptr<QThread> running;
        return running;
    }
    static QObject *&context()
    {
        static QObject *object = nullptr;
        return object;
    }

    static QObject *contextObject()
    {
        QMutexLocker locker(&mutex());
        if (context())
            return context();
        if (!QCoreApplication::instance())
            return nullptr;
        thread() = std::make_unique<QThread>();
        thread()->setObjectName(QStringLiteral("Keychain"));
        context() = new QObject;
        context()->moveToThread(thread().get());
        // Deleted on its own thread as that thread ends, when no event loop is left to do it later.
        QObject *object = context();
        QObject::connect(
            thread().get(), &QThread::finished, thread().get(), [object] { delete object; },
            Qt::DirectConnection);
        thread()->start();
        // Stopped with the application, so that no thread outlives the objects it uses.
        qAddPostRoutine(&KeychainThread::stop);
        return context();
    }

    static void stop()
    {
        QMutexLocker locker(&mutex());
        if (!thread())
            return;
        context() = nullptr;
        thread()->quit();
        // A keychain that hangs must not hang the program's end: a thread still busy is left behind.
        if (!thread()->wait(scaledMs(KeychainHelper::waitLimitMs)))
            (void)thread().release();
        thread().reset();
    }
};

// Starts a job of the given kind for the account on the keychain thread; finish runs when it ends.
template <typename Job>
Job *startJob(const QString &service, const QString &account, Finish finish,
              const std::function<void(Job &)> &prepare = {})
{
    auto *job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    if (prepare)
        prepare(*job);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, finish = std::move(finish)] {
        QByteArray data;
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>)
            data = job->binaryData();
        finish(job->error(), data);
    });
    job->start();
    return job;
}

// Whether the keychain itself answered: a missing item or a refusal is an answer; no service on the bus, a
// broken backend or no answer in time is not.
bool keychainAnswered(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        return true;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        return false;
    }
    return false;
}

std::optional<QString> utf8Text(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

KeychainHelper::Result readResult(QKeychain::Error error, const QByteArray &data)
{
    KeychainHelper::Result result;
    result.answered = keychainAnswered(error);
    if (error == QKeychain::NoError)
        result.value = utf8Text(data);
    result.done = result.value.has_value();
    return result;
}

KeychainHelper::Result writeResult(QKeychain::Error error)
{
    KeychainHelper::Result result;
    result.answered = keychainAnswered(error);
    result.done = error == QKeychain::NoError;
    return result;
}

void startRead(const QString &service, const QString &account, Finish finish)
{
    startJob<QKeychain::ReadPasswordJob>(service, account, std::move(finish));
}

void startSave(const QString &value, const QString &service, const QString &account, Finish finish)
{
    startJob<QKeychain::WritePasswordJob>(
        service, account, std::move(finish),
        [value](QKeychain::WritePasswordJob &job) { job.setTextData(value); });
}

// The Secret Service reports success for removing nothing, so ask first whether there is an item; both steps
// run on the keychain thread within the one bounded wait.
void startDelete(const QString &service, const QString &account, Finish finish)
{
    startJob<QKeychain::ReadPasswordJob>(
        service, account, [service, account, finish](QKeychain::Error error, const QByteArray &) {
            if (error != QKeychain::NoError) {
                finish(error, {});
                return;
            }
            startJob<QKeychain::DeletePasswordJob>(service, account, finish);
        });
}

} // namespace

KeychainHelper::Result KeychainHelper::read(const QString &service, const QString &account)
{
    const std::shared_ptr<Outcome> outcome =
        KeychainThread::run(QStringLiteral("load"), [service, account](Finish finish) {
            startRead(service, account, std::move(finish));
        });
    return readResult(outcome->error, outcome->data);
}

std::optional<QString> KeychainHelper::load(const QString &service, const QString &account)
{
    return read(service, account).value;
}

void KeychainHelper::loadLater(const QString &service, const QString &account, QObject *context,
                               Continuation then)
{
    KeychainThread::runLater(
        QStringLiteral("load"),
        [service, account](Finish finish) { startRead(service, account, std::move(finish)); }, context,
        [then = std::move(then)](QKeychain::Error error, const QByteArray &data) {
            then(readResult(error, data));
        });
}

void KeychainHelper::saveLater(const QString &value, const QString &service, const QString &account,
                               QObject *context, Continuation then)
{
    KeychainThread::runLater(
        QStringLiteral("save"),
        [value, service, account](Finish finish) { startSave(value, service, account, std::move(finish)); },
        context,
        [then = std::move(then)](QKeychain::Error error, const QByteArray &) { then(writeResult(error)); });
}

void KeychainHelper::deleteItemLater(const QString &service, const QString &account, QObject *context,
                                     Continuation then)
{
    KeychainThread::runLater(
        QStringLiteral("delete"),
        [service, account](Finish finish) { startDelete(service, account, std::move(finish)); }, context,
        [then = std::move(then)](QKeychain::Error error, const QByteArray &) { then(writeResult(error)); });
}

bool KeychainHelper::save(const QString &value, const QString &service, const QString &account)
{
    const std::shared_ptr<Outcome> outcome =
        KeychainThread::run(QStringLiteral("save"), [value, service, account](Finish finish) {
            startSave(value, service, account, std::move(finish));
        });
    return outcome->error == QKeychain::NoError;
}

bool KeychainHelper::deleteItem(const QString &service, const QString &account)
{
    const std::shared_ptr<Outcome> outcome =
        KeychainThread::run(QStringLiteral("delete"), [service, account](Finish finish) {
            startDelete(service, account, std::move(finish));
        });
    return outcome->error == QKeychain::NoError;
}
