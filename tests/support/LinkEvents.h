// Records what a link reports through its two callbacks, in order, as "error:<text>", "error:-" and
// "state:<bool>".
#pragma once

#include "devices/ServerConnection.h"

#include <QStringList>
#include <QTest>
#include <ostream>

// Readable QString values in GoogleTest failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

struct LinkEvents {
    QStringList events;

    void attach(ServerConnection &link)
    {
        link.onStateChanged = [this](bool up) {
            events.append(up ? QStringLiteral("state:true") : QStringLiteral("state:false"));
        };
        link.onError = [this](const std::optional<QString> &text) {
            events.append(QStringLiteral("error:") + (text ? *text : QStringLiteral("-")));
        };
    }
    bool waitFor(const QString &event, int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([&] { return events.contains(event); }, timeoutMs);
    }
    bool waitForCount(const QString &event, int count, int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([&] { return events.count(event) >= count; }, timeoutMs);
    }
};
