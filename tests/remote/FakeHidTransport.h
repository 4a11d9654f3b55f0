// A HID transport with no hardware behind it: fake decks that record every report sent to them and hand out
// the input reports a test feeds them, to the driver's real reader thread.
#pragma once

#include "remote/HidTransport.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QWaitCondition>
#include <deque>
#include <functional>
#include <memory>

// What one fake deck has seen; shared between the test and the devices opened on it.
class FakeDeck {
public:
    enum class ReportKind { output, feature };
    struct SentReport {
        ReportKind kind = ReportKind::output;
        QByteArray bytes;
    };

    explicit FakeDeck(HidDeviceInfo info) : m_info(std::move(info)) {}

    const HidDeviceInfo &info() const { return m_info; }

    // Opening: a nonzero code fails that mode; permissionDenied marks a failure as a refused permission.
    int exclusiveOpenError = 0;
    int sharedOpenError = 0;
    bool permissionDenied = false;

    // Status for each output report; 0 unless a test says otherwise. Asked on the writer's thread once the
    // report is recorded; it may block to hold the writer there.
    void setOutputStatus(std::function<int(const QByteArray &report)> status);

    void feedInput(const QByteArray &report);
    // Spins the event loop until the reader has taken every fed report and come back for more, and the GUI
    // thread has handled what it read.
    bool waitUntilInputHandled(int timeoutMs = 5000) const;
    // The next read fails, as when the deck is pulled out.
    void failReads();

    QList<SentReport> sent() const;
    QList<QByteArray> sentOutput() const;
    QList<QByteArray> sentFeatures() const;
    void clearSent();
    int openCount() const;
    int openHandles() const;
    // Spins the event loop until at least count reports have been sent (or the time runs out).
    bool waitForSent(qsizetype count, int timeoutMs = 5000) const;
    // Spins the event loop until no more reports arrive for quietMs.
    void waitUntilQuiet(int quietMs = 100) const;

    // For the fake devices.
    void opened();
    void closed();
    int record(ReportKind kind, const QByteArray &report);
    HidReadResult read(int maxLengthBytes, int timeoutMs);

private:
    HidDeviceInfo m_info;
    mutable QMutex m_mutex;
    QWaitCondition m_inputArrived;
    std::deque<QByteArray> m_inputs;
    bool m_failReads = false;
    // Reads begun since a report was last handed out.
    int m_readsSinceDelivery = 1;
    QList<SentReport> m_sent;
    std::function<int(const QByteArray &)> m_outputStatus;
    int m_openCount = 0;
    int m_openHandles = 0;
};

class FakeHidTransport : public HidTransport {
public:
    std::shared_ptr<FakeDeck> plugIn(int productID, const QString &serial = QStringLiteral("FAKE0001"),
                                     const QString &path = {});
    void unplug(const std::shared_ptr<FakeDeck> &deck);

    QList<HidDeviceInfo> enumerate(int vendorID) override;
    HidOpenResult open(const HidDeviceInfo &device, HidOpenMode mode) override;

private:
    mutable QMutex m_mutex;
    QList<std::shared_ptr<FakeDeck>> m_decks;
    int m_nextPath = 0;
};
