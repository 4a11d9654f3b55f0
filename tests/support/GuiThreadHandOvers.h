// Waits until the GUI thread has done all it does with some work, so that a test can show that what is still
// owed for it is work handed to another thread: with every thread of the pool held (PoolHold), a result that
// has not arrived by then is waiting for the pool, where on the GUI thread it would be there.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QNetworkReply>
#include <QObject>
#include <QTest>
#include <memory>

// The GUI thread has run what was queued on it when this was called, and what that queued in turn, a few
// hand-overs deep: posted events run in order, so each round runs what the rounds before it left queued.
inline bool runGuiThreadHandOvers(int timeoutMs = 30000)
{
    constexpr int handOvers = 3;
    for (int round = 0; round < handOvers; ++round) {
        const auto ran = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&] { return *ran; }, timeoutMs))
            return false;
    }
    return true;
}

// Every reply under way below owner (its network access manager, or an object that holds one) has finished,
// and then the GUI thread has run what it queued in answer. False when there was no reply, or the replies did
// not end within timeoutMs.
inline bool waitForRepliesHandled(QObject *owner, int timeoutMs = 30000)
{
    const QList<QNetworkReply *> replies = owner->findChildren<QNetworkReply *>();
    if (replies.isEmpty())
        return false;
    // Connected after the program's own handlers, so each of them has run when this one does.
    const auto finished = std::make_shared<qsizetype>(0);
    for (QNetworkReply *reply : replies)
        QObject::connect(reply, &QNetworkReply::finished, [finished] { ++*finished; });
    if (!QTest::qWaitFor([&] { return *finished == replies.size(); }, timeoutMs))
        return false;
    return runGuiThreadHandOvers(timeoutMs);
}
