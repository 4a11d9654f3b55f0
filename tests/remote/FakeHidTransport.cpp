/*
 * Stands in for HID hardware in tests. FakeHidTransport keeps a list of plugged-in FakeDecks,
 * lists them by vendor ID and opens them by path into FakeDevice handles. Each FakeDevice forwards
 * its writes and reads to its shared FakeDeck. The deck records every report, answers reads from a
 * queue the test fills, and counts opens and live handles. Test-side calls (feedInput, failReads,
 * the wait helpers) and driver-side calls (record, read) meet only through the deck's mutex and
 * its m_inputArrived condition.
 */
#include "FakeHidTransport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>

namespace {

class FakeDevice : public HidDevice {
public:
    // Opening raises both the total open count and the live handle count, and the destructor
    // lowers only the live count. So openHandles falls back to zero once every device is gone,
    // while openCount keeps the total.
    explicit FakeDevice(std::shared_ptr<FakeDeck> deck) : m_deck(std::move(deck)) { m_deck->opened(); }
    ~FakeDevice() override { m_deck->closed(); }

    int sendOutputReport(const QByteArray &report) override
    {
        return m_deck->record(FakeDeck::ReportKind::output, report);
    }
    int sendFeatureReport(const QByteArray &report) override
    {
        return m_deck->record(FakeDeck::ReportKind::feature, report);
    }
    HidReadResult read(int maxLengthBytes, int timeoutMs) override
    {
        return m_deck->read(maxLengthBytes, timeoutMs);
    }

private:
    // Shared ownership keeps the deck alive for an open device even after unplug drops it from the
    // transport's list.
    std::shared_ptr<FakeDeck> m_deck;
};

} // namespace

void FakeDeck::setOutputStatus(std::function<int(const QByteArray &)> status)
{
    QMutexLocker lock(&m_mutex);
    m_outputStatus = std::move(status);
}

void FakeDeck::feedInput(const QByteArray &report)
{
    QMutexLocker lock(&m_mutex);
    m_inputs.push_back(report);
    // Wakes a read already blocked in wait, so it returns at once instead of at its timeout.
    m_inputArrived.wakeAll();
}

void FakeDeck::failReads()
{
    QMutexLocker lock(&m_mutex);
    // Nothing here clears the flag, so once set, every later read returns failed, even with inputs
    // queued.
    m_failReads = true;
    m_inputArrived.wakeAll();
}

QList<FakeDeck::SentReport> FakeDeck::sent() const
{
    QMutexLocker lock(&m_mutex);
    return m_sent;
}

QList<QByteArray> FakeDeck::sentOutput() const
{
    QList<QByteArray> reports;
    for (const SentReport &report : sent()) {
        if (report.kind == ReportKind::output)
            reports.append(report.bytes);
    }
    return reports;
}

QList<QByteArray> FakeDeck::sentFeatures() const
{
    QList<QByteArray> reports;
    for (const SentReport &report : sent()) {
        if (report.kind == ReportKind::feature)
            reports.append(report.bytes);
    }
    return reports;
}

void FakeDeck::clearSent()
{
    QMutexLocker lock(&m_mutex);
    m_sent.clear();
}

int FakeDeck::openCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_openCount;
}

int FakeDeck::openHandles() const
{
    QMutexLocker lock(&m_mutex);
    return m_openHandles;
}

bool FakeDeck::waitForSent(qsizetype count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return sent().size() >= count; }, timeoutMs);
}

void FakeDeck::waitUntilQuiet(int quietMs) const
{
    // -1 never equals a size, so the loop always sleeps at least once. It returns when two samples
    // taken quietMs apart agree: counts 3, 5, 5 return after two waits.
    qsizetype seen = -1;
    while (true) {
        const qsizetype now = sent().size();
        if (now == seen)
            return;
        seen = now;
        QTest::qWait(quietMs);
    }
}

void FakeDeck::opened()
{
    QMutexLocker lock(&m_mutex);
    ++m_openCount;
    ++m_openHandles;
}

void FakeDeck::closed()
{
    QMutexLocker lock(&m_mutex);
    --m_openHandles;
}

int FakeDeck::record(ReportKind kind, const QByteArray &report)
{
    std::function<int(const QByteArray &)> status;
    {
        QMutexLocker lock(&m_mutex);
        m_sent.append({kind, report});
        if (kind == ReportKind::output)
            status = m_outputStatus;
    }
    // Unlocked: a status that holds the writer back must not hold back the test's feeds and looks.
    return status ? status(report) : 0;
}

bool FakeDeck::waitUntilInputHandled(int timeoutMs) const
{
    const bool taken = QTest::qWaitFor(
        [&] {
            QMutexLocker lock(&m_mutex);
            // True only when the queue is empty and a read has begun since the last delivery, that
            // is, after the reader came back for more once it took the final report. The counter
            // starts at 1, so with nothing ever fed this holds at once.
            return m_inputs.empty() && m_readsSinceDelivery > 0;
        },
        timeoutMs);
    // The reader posted the report to the GUI thread before it came back to read.
    QCoreApplication::processEvents();
    return taken;
}

HidReadResult FakeDeck::read(int maxLengthBytes, int timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    // Counted before waiting, so a reader blocked in wait already counts as having come back.
    ++m_readsSinceDelivery;
    if (m_inputs.empty() && !m_failReads)
        m_inputArrived.wait(&m_mutex, QDeadlineTimer(timeoutMs));
    if (m_failReads)
        return {HidReadResult::Status::failed, {}};
    if (m_inputs.empty())
        return {HidReadResult::Status::timedOut, {}};
    QByteArray report = m_inputs.front().left(maxLengthBytes);
    m_inputs.pop_front();
    m_readsSinceDelivery = 0;
    return {HidReadResult::Status::report, report};
}

std::shared_ptr<FakeDeck> FakeHidTransport::plugIn(int productID, const QString &serial, const QString &path)
{
    QMutexLocker lock(&m_mutex);
    HidDeviceInfo info;
    // A deck plugged in without a path gets the next number: two such plugIns yield /dev/hidraw0,
    // then /dev/hidraw1. A given path leaves the counter alone.
    info.path = path.isEmpty() ? QStringLiteral("/dev/hidraw%1").arg(m_nextPath++) : path;
    info.vendorID = 0x0FD9;
    info.productID = productID;
    info.serialNumber = serial;
    auto deck = std::make_shared<FakeDeck>(info);
    m_decks.append(deck);
    return deck;
}

void FakeHidTransport::unplug(const std::shared_ptr<FakeDeck> &deck)
{
    QMutexLocker lock(&m_mutex);
    m_decks.removeAll(deck);
}

QList<HidDeviceInfo> FakeHidTransport::enumerate(int vendorID)
{
    QMutexLocker lock(&m_mutex);
    QList<HidDeviceInfo> devices;
    for (const auto &deck : m_decks) {
        if (deck->info().vendorID == vendorID)
            devices.append(deck->info());
    }
    return devices;
}

HidOpenResult FakeHidTransport::open(const HidDeviceInfo &device, HidOpenMode mode)
{
    std::shared_ptr<FakeDeck> deck;
    {
        QMutexLocker lock(&m_mutex);
        for (const auto &candidate : m_decks) {
            if (candidate->info().path == device.path)
                deck = candidate;
        }
    }
    if (!deck)
        return {nullptr, 2, false};
    // The test sets these per-mode codes; permissionDenied is reported only alongside a nonzero
    // one.
    const int error = mode == HidOpenMode::exclusive ? deck->exclusiveOpenError : deck->sharedOpenError;
    if (error != 0)
        return {nullptr, error, deck->permissionDenied};
    return {std::make_unique<FakeDevice>(deck), 0, false};
}
