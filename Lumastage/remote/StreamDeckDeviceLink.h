// One open Stream Deck: a worker thread that sends its reports and reads its key reports.
#pragma once

#include "HidTransport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// USB writes block (an Original takes a good part of a second for its fifteen keys), so they run on the
// worker, never on the GUI thread. Lives on the GUI thread; results come back there, queued.
class StreamDeckDeviceLink : public QObject {
    Q_OBJECT
public:
    // The statuses of the reports of one send, in order (0 for success).
    using SendCompletion = std::function<void(const QList<int> &statuses)>;

    StreamDeckDeviceLink(std::unique_ptr<HidDevice> device, int inputReportLengthBytes,
                         QObject *parent = nullptr);
    ~StreamDeckDeviceLink() override;

    // Stops the worker and closes the device: no report is read or sent after this. Reports still waiting
    // are dropped.
    void close();

    void sendFeatureReport(const QByteArray &report, SendCompletion completion);
    // A newer image for a key replaces one of the same key still waiting to be sent, so that a slow deck
    // always catches up with the latest faces.
    void sendKeyImage(int keyIndex, const QList<QByteArray> &reports, SendCompletion completion);

    // How long one read waits before the worker looks for reports to send.
    static constexpr int readPollMs = 20;

signals:
    // One input report, copied, in the order the device sent them.
    void inputReport(const QByteArray &report);
    // Reading failed (the device went away); the worker reads no more.
    void readFailed();

private:
    enum class ReportKind { output, feature };
    struct Job {
        ReportKind kind = ReportKind::output;
        // The key of an image; -1 for other reports.
        int keyIndex = -1;
        QList<QByteArray> reports;
        SendCompletion completion;
    };

    void enqueue(Job job);
    void run();

    std::unique_ptr<HidDevice> m_device;
    int m_inputReportLengthBytes = 0;
    // Read once on the GUI thread: the worker does not read the timer scale.
    int m_readWaitMs = 1;
    std::mutex m_mutex;
    std::deque<Job> m_jobs;
    std::atomic<bool> m_stopping = false;
    std::thread m_worker;
};
