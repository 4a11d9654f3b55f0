// Runs a computation on the thread pool and hands its value back to the GUI thread, so that parsing a large
// reply or document never holds up the window.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

// work runs on a pool thread and must touch nothing but what it captured by value; then runs on the GUI
// thread with work's value, from the event loop, unless context (an object of the GUI thread) is gone by
// then. A pool of its own bounds how many such computations run at once.
template <typename Work, typename Then>
void runOffGuiThread(QObject *context, Work work, Then then,
                     QThreadPool *pool = QThreadPool::globalInstance())
{
    const QPointer<QObject> guard(context);
    pool->start([guard, work = std::move(work), then = std::move(then)]() mutable {
        auto value = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, value = std::move(value), then = std::move(then)]() mutable {
                if (guard)
                    then(std::move(value));
            },
            Qt::QueuedConnection);
    });
}
