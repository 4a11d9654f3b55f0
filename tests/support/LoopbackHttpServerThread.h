// A LoopbackHttpServer on a thread of its own, so that it goes on answering while the test blocks the GUI
// thread.
#pragma once

#include "LoopbackHttpServer.h"

#include <QSemaphore>
#include <QThread>

class LoopbackHttpServerThread : public QThread {
public:
    // The responder runs on the server's thread. Returns once the server listens.
    explicit LoopbackHttpServerThread(LoopbackHttpServer::Responder responder);
    // The same reply to every request.
    explicit LoopbackHttpServerThread(const LoopbackHttpServer::Reply &reply);
    ~LoopbackHttpServerThread() override;

    // "http://127.0.0.1:<port>" without a trailing slash.
    QString baseUrl() const { return m_baseUrl; }

protected:
    void run() override;

private:
    LoopbackHttpServer::Responder m_responder;
    QSemaphore m_listening;
    // Written once before m_listening is released, read only after.
    QString m_baseUrl;
};
