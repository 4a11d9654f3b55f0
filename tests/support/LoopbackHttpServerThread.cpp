/*
 * Runs a LoopbackHttpServer inside run() on the thread; the constructor blocks on m_listening
 * until run has set m_baseUrl, and the destructor quits that event loop and waits, which destroys
 * the server.
 */
#include "LoopbackHttpServerThread.h"

LoopbackHttpServerThread::LoopbackHttpServerThread(LoopbackHttpServer::Responder responder)
    : m_responder(std::move(responder))
{
    start();
    m_listening.acquire();
}

LoopbackHttpServerThread::LoopbackHttpServerThread(const LoopbackHttpServer::Reply &reply)
    : LoopbackHttpServerThread([reply](const LoopbackHttpServer::Request &) { return reply; })
{
}

LoopbackHttpServerThread::~LoopbackHttpServerThread()
{
    quit();
    wait();
}

void LoopbackHttpServerThread::run()
{
    // Made here, so that its sockets belong to this thread's event loop.
    LoopbackHttpServer server;
    server.setResponder(m_responder);
    m_baseUrl = server.baseUrl();
    m_listening.release();
    exec();
}
