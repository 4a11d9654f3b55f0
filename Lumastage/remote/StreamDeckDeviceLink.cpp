/*
 * Runs one worker thread per open deck, which alternates between sending queued report jobs and
 * reading one key report. The job deque is shared with the GUI thread under m_mutex. Callers on
 * the GUI thread enqueue jobs, and the worker takes them one at a time. Send statuses and input
 * reports come back through queued calls on this object's thread. m_stopping, set by close, ends
 * both the queue and the loop.
 */
#include "StreamDeckDeviceLink.h"

#include "model/TimerScale.h"

#include <algorithm>
#include <optional>

StreamDeckDeviceLink::StreamDeckDeviceLink(std::unique_ptr<HidDevice> device, int inputReportLengthBytes,
                                           QObject *parent)
    : QObject(parent), m_device(std::move(device)), m_inputReportLengthBytes(inputReportLengthBytes),
      m_readWaitMs(std::max(1, scaledMs(readPollMs)))
{
    // Started last, after every member the worker uses is set, since it begins reading at once.
    m_worker = std::thread([this] { run(); });
}

StreamDeckDeviceLink::~StreamDeckDeviceLink()
{
    close();
}

void StreamDeckDeviceLink::close()
{
    // Set before the join so that both the loop test and the per-report test see it. The join then
    // waits for at most one report send or one read of m_readWaitMs.
    m_stopping = true;
    if (m_worker.joinable())
        m_worker.join();
    // The device is closed only once the worker can no longer touch it.
    m_device.reset();
}

void StreamDeckDeviceLink::sendFeatureReport(const QByteArray &report, SendCompletion completion)
{
    enqueue(Job{ReportKind::feature, -1, {report}, std::move(completion)});
}

void StreamDeckDeviceLink::sendKeyImage(int keyIndex, const QList<QByteArray> &reports,
                                        SendCompletion completion)
{
    // An empty image job would send nothing, so it is dropped and its completion is never called.
    if (reports.isEmpty())
        return;
    enqueue(Job{ReportKind::output, keyIndex, reports, std::move(completion)});
}

void StreamDeckDeviceLink::enqueue(Job job)
{
    std::lock_guard lock(m_mutex);
    // After close, new jobs are discarded without their completion being called.
    if (m_stopping)
        return;
    // Only image jobs carry a key. A waiting job for the same key is overwritten in place and
    // keeps its queue position, and the replaced job's completion is never called.
    if (job.keyIndex >= 0) {
        const auto stale = std::find_if(m_jobs.begin(), m_jobs.end(),
                                        [&](const Job &queued) { return queued.keyIndex == job.keyIndex; });
        if (stale != m_jobs.end()) {
            *stale = std::move(job);
            return;
        }
    }
    m_jobs.push_back(std::move(job));
}

void StreamDeckDeviceLink::run()
{
    bool reading = true;
    while (!m_stopping) {
        // One job at a time, with a look for key reports between jobs: a key press is never held up behind
        // a whole redraw of a slow deck.
        std::optional<Job> job;
        bool moreJobs = false;
        {
            std::lock_guard lock(m_mutex);
            if (!m_jobs.empty()) {
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            moreJobs = !m_jobs.empty();
        }
        if (job) {
            QList<int> statuses;
            for (const QByteArray &report : job->reports) {
                // When close interrupts a job, statuses is shorter than job->reports.
                if (m_stopping)
                    break;
                statuses.append(job->kind == ReportKind::feature ? m_device->sendFeatureReport(report)
                                                                 : m_device->sendOutputReport(report));
            }
            if (job->completion) {
                QMetaObject::invokeMethod(
                    this, [completion = std::move(job->completion), statuses] { completion(statuses); },
                    Qt::QueuedConnection);
            }
        }

        // With jobs still waiting the read only polls (0 ms), so sending goes on without pause.
        const int waitMs = moreJobs ? 0 : m_readWaitMs;
        if (!reading) {
            // After a read failure the worker keeps sending, but sleeps where it used to read.
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            continue;
        }
        HidReadResult result = m_device->read(m_inputReportLengthBytes, waitMs);
        if (result.status == HidReadResult::Status::report) {
            QMetaObject::invokeMethod(
                this, [this, report = std::move(result.report)] { emit inputReport(report); },
                Qt::QueuedConnection);
        } else if (result.status == HidReadResult::Status::failed) {
            reading = false;
            QMetaObject::invokeMethod(
                this, [this] { emit readFailed(); }, Qt::QueuedConnection);
        }
    }
}
