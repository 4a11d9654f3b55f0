// A relay between the program and a sound server, on a unix socket of its own: it passes the native
// protocol's frames both ways with the descriptors and credentials that come with them, and can cut a
// connection on both sides at the moment the server sets up the connection's shared-memory ring.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

class SoundServerRelay {
public:
    // Listens at once; every connection it takes is passed on to the server at serverAddress ("unix:" and the
    // path of its socket), each on a connection of its own.
    explicit SoundServerRelay(const QString &serverAddress);
    ~SoundServerRelay();

    // What PULSE_SERVER names for the program's sound to go through the relay.
    QString address() const;

    // The next connection that reaches the server is cut as the server sets up its ring: once the program has
    // sent its name (after which it waits for answers and writes nothing), its side stops taking what the
    // program writes, the server's command to take the ring and the ring's memory reach it, and both sides
    // are closed. The program then answers the command into a connection that is gone, as it does when the
    // server dies a moment after it accepted the connection. A connection without shared memory gets no ring,
    // and is cut at the same moment.
    void cutNextAtRingSetUp();
    // Cuts every open connection on both sides, as a server that is killed does.
    void cutAll();
    // While refusing, a connection that the relay takes is closed at once, as a server that is away does; no
    // connection reaches the server after this returns.
    void setRefusing(bool refusing);

    // Connections passed on to the server so far.
    int connections() const;
    // Connections cut as the server set up their ring, and of those, the ones whose ring reached the program.
    int cuts() const;
    int ringsCut() const;
    // Connections over which the server set up a ring.
    int rings() const;
    // The server's process, as its side of the latest connection tells; 0 before the first one.
    pid_t serverPid() const;

private:
    struct Frame;
    struct Direction;
    struct Connection;

    void run();
    void accept();
    // False once the connection is done with.
    bool serve(Connection &connection, short programEvents, short serverEvents);
    void route(Connection &connection, bool fromServer, Frame frame);
    void cutAtRingSetUp(Connection &connection);
    void close(Connection &connection);
    void wake() const;

    QTemporaryDir m_dir;
    QString m_socket;
    QString m_server;
    int m_listener = -1;
    // Written to when a test asks for something, so that the relay's thread looks at it at once.
    int m_wake = -1;

    // What follows the mutex is the relay thread's, under the mutex: the thread holds it whenever it is not
    // waiting, so a connection taken after a call returns sees what the call asked for.
    mutable std::mutex m_mutex;
    bool m_stopping = false;
    bool m_cutArmed = false;
    bool m_cutAllWanted = false;
    bool m_refusing = false;
    int m_connectionCount = 0;
    int m_cuts = 0;
    int m_ringsCut = 0;
    int m_rings = 0;
    pid_t m_serverPid = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;

    std::thread m_thread;
};
