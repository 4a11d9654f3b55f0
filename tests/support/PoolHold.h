// Keeps every thread of a thread pool busy until released, so that a test can tell work handed to the pool
// (it waits) from work done on the GUI thread (it does not).
#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

class PoolHold {
public:
    explicit PoolHold(QThreadPool *pool) : m_threads(pool->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            pool->start([started = m_started, gate = m_gate] {
                started->release();
                gate->acquire();
            });
        m_started->acquire(m_threads);
    }
    ~PoolHold() { release(); }
    PoolHold(const PoolHold &) = delete;
    PoolHold &operator=(const PoolHold &) = delete;

    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_gate->release(m_threads);
    }

private:
    int m_threads = 0;
    bool m_released = false;
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
};
