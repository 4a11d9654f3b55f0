/*
 * Gives a link's outstanding answers at once, or later from the application's event loop.
 */
#include "ServerConnection.h"

#include <QCoreApplication>
#include <QTimer>

void ServerConnection::deliver(Delivery delivery, std::function<void()> answers)
{
    // Without an application object there is no event loop to queue on, so answers run
    // immediately.
    if (delivery == Delivery::now || !QCoreApplication::instance()) {
        answers();
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(answers));
}
