// Runs the Avahi client library's file descriptors and timeouts on the Qt event loop of the current thread,
// so that browse and resolve callbacks arrive on the GUI thread without a thread of their own.
#pragma once

#include <avahi-common/watch.h>

class AvahiQtPoll {
public:
    AvahiQtPoll();
    ~AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll &) = delete;
    AvahiQtPoll &operator=(const AvahiQtPoll &) = delete;

    // Valid while this object lives; every client made with it must be freed first.
    const AvahiPoll *poll() const { return &m_poll; }

private:
    AvahiPoll m_poll{};
};
