#include "SoundServerRelay.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// A frame of the native protocol: a descriptor of five 32-bit words in network order (the payload's length,
// the channel, two words of offset, flags), then the payload. A frame on the channel -1 is a packet: a tag
// structure whose first value is its command, a 32-bit value after the tag byte 'L'.
constexpr qsizetype descriptorBytes = 20;
constexpr quint32 packetChannel = 0xffffffff;
constexpr quint32 largestPayload = 16 * 1024 * 1024;
constexpr char tagOfUnsigned = 'L';
constexpr quint32 commandReply = 2;
constexpr quint32 commandSetClientName = 9;
constexpr quint32 commandEnableRing = 101;
// The server's reply to the program's authentication: the command, the tag, then the protocol version, whose
// top bit tells that the connection shares memory.
constexpr qsizetype replyVersionAt = 10;
constexpr quint32 versionSharesMemory = 0x80000000;
// The library passes at most two descriptors with a frame; room for more, so that none is cut off unseen.
constexpr int mostDescriptors = 8;
constexpr size_t controlBytes = CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * mostDescriptors);
// The program and the server read what the relay writes at once: a side that takes nothing for this long
// is gone.
constexpr int flushBoundMs = 2000;

quint32 wordAt(const QByteArray &bytes, qsizetype at)
{
    quint32 word = 0;
    std::memcpy(&word, bytes.constData() + at, sizeof word);
    return ntohl(word);
}

// The socket's address, or false when the path does not fit.
bool unixAddress(const QString &path, sockaddr_un *address)
{
    const QByteArray encoded = path.toLocal8Bit();
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (size_t(encoded.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

} // namespace

struct SoundServerRelay::Frame {
    QByteArray bytes;
    // Passed on with the frame's first byte, where the sender put them.
    std::vector<int> descriptors;
    qsizetype sent = 0;

    // Descriptor and payload both here.
    bool complete() const
    {
        return bytes.size() >= descriptorBytes &&
               bytes.size() == descriptorBytes + qsizetype(wordAt(bytes, 0));
    }
    // The packet's command, or -1 for a frame that is no packet.
    qint64 command() const
    {
        if (wordAt(bytes, 4) != packetChannel || bytes.size() < descriptorBytes + 5 ||
            bytes.at(descriptorBytes) != tagOfUnsigned)
            return -1;
        return wordAt(bytes, descriptorBytes + 1);
    }
    void closeDescriptors()
    {
        for (int descriptor : descriptors)
            ::close(descriptor);
        descriptors.clear();
    }
};

struct SoundServerRelay::Direction {
    int from = -1;
    int to = -1;
    Frame reading;
    // Read whole, not yet all written.
    std::deque<Frame> waiting;

    // Reads what is there of the frame being read, never past its end: the descriptors that come with a read
    // are then the frame's, as the reading library takes them. False when the side ended or broke the
    // protocol.
    bool read(std::deque<Frame> *complete)
    {
        for (;;) {
            const qsizetype have = reading.bytes.size();
            const qsizetype want = have < descriptorBytes
                                       ? descriptorBytes - have
                                       : descriptorBytes + qsizetype(wordAt(reading.bytes, 0)) - have;
            if (want > 0) {
                reading.bytes.resize(have + want);
                iovec piece{reading.bytes.data() + have, size_t(want)};
                alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * mostDescriptors)];
                msghdr message{};
                message.msg_iov = &piece;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                const ssize_t got = recvmsg(from, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
                reading.bytes.resize(have + std::max<ssize_t>(got, 0));
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return true;
                if (got <= 0)
                    return false;
                for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
                     header = CMSG_NXTHDR(&message, header)) {
                    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                        continue;
                    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (size_t i = 0; i < count; ++i) {
                        int descriptor = -1;
                        std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                        reading.descriptors.push_back(descriptor);
                    }
                }
                if ((message.msg_flags & MSG_CTRUNC) || reading.descriptors.size() > size_t(mostDescriptors))
                    return false;
            }
            if (reading.bytes.size() == descriptorBytes && wordAt(reading.bytes, 0) > largestPayload)
                return false;
            if (reading.complete()) {
                complete->push_back(std::move(reading));
                reading = Frame();
            } else if (want > 0 && reading.bytes.size() < have + want) {
                return true;
            }
        }
    }

    // Writes what the other side takes now. False when it is gone.
    bool flush()
    {
        while (!waiting.empty()) {
            Frame &frame = waiting.front();
            iovec piece{frame.bytes.data() + frame.sent, size_t(frame.bytes.size() - frame.sent)};
            msghdr message{};
            message.msg_iov = &piece;
            message.msg_iovlen = 1;
            alignas(cmsghdr) char control[controlBytes];
            if (frame.sent == 0) {
                // The relay's own credentials go with every frame: the server shares memory only with a
                // program of its own user, and the library only with a server of its own.
                std::memset(control, 0, sizeof control);
                message.msg_control = control;
                message.msg_controllen = CMSG_SPACE(sizeof(ucred));
                if (!frame.descriptors.empty())
                    message.msg_controllen += CMSG_SPACE(sizeof(int) * frame.descriptors.size());
                cmsghdr *header = CMSG_FIRSTHDR(&message);
                const ucred own{getpid(), getuid(), getgid()};
                header->cmsg_level = SOL_SOCKET;
                header->cmsg_type = SCM_CREDENTIALS;
                header->cmsg_len = CMSG_LEN(sizeof own);
                std::memcpy(CMSG_DATA(header), &own, sizeof own);
                if (!frame.descriptors.empty()) {
                    header = CMSG_NXTHDR(&message, header);
                    header->cmsg_level = SOL_SOCKET;
                    header->cmsg_type = SCM_RIGHTS;
                    header->cmsg_len = CMSG_LEN(sizeof(int) * frame.descriptors.size());
                    std::memcpy(CMSG_DATA(header), frame.descriptors.data(),
                                sizeof(int) * frame.descriptors.size());
                }
            }
            const ssize_t sent = sendmsg(to, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            // The other side holds its own copies now.
            frame.closeDescriptors();
            frame.sent += sent;
            if (frame.sent == frame.bytes.size())
                waiting.pop_front();
        }
        return true;
    }

    // Writes everything waiting, waiting for the other side to take it.
    bool flushAll()
    {
        while (!waiting.empty()) {
            if (!flush())
                return false;
            pollfd writable{to, POLLOUT, 0};
            if (!waiting.empty() && poll(&writable, 1, flushBoundMs) <= 0)
                return false;
        }
        return true;
    }

    void drop()
    {
        reading.closeDescriptors();
        for (Frame &frame : waiting)
            frame.closeDescriptors();
        waiting.clear();
    }
};

struct SoundServerRelay::Connection {
    int program = -1;
    int server = -1;
    Direction up;
    Direction down;
    bool cutArmed = false;
    // The server answered the program's authentication, and whether they share memory.
    bool authorised = false;
    bool sharesMemory = false;
    // The program sent its name: it writes nothing more until the server answers.
    bool named = false;
    // The server's command to take the ring, and what came after it, held back while the cut waits for the
    // program's name.
    bool holding = false;
    std::vector<Frame> held;
};

SoundServerRelay::SoundServerRelay(const QString &serverAddress)
    : m_socket(m_dir.filePath(QStringLiteral("relay"))), m_server(serverAddress)
{
    if (m_server.startsWith(QLatin1String("unix:")))
        m_server.remove(0, 5);
    sockaddr_un address;
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_listener < 0 || m_wake < 0 || !unixAddress(m_socket, &address) ||
        bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0 ||
        listen(m_listener, 16) < 0)
        qFatal("The sound server relay could not listen on %s", qPrintable(m_socket));
    m_thread = std::thread([this] { run(); });
}

SoundServerRelay::~SoundServerRelay()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    m_thread.join();
    for (const std::unique_ptr<Connection> &connection : m_connections)
        close(*connection);
    ::close(m_listener);
    ::close(m_wake);
}

QString SoundServerRelay::address() const
{
    return QStringLiteral("unix:") + m_socket;
}

void SoundServerRelay::cutNextAtRingSetUp()
{
    const std::lock_guard lock(m_mutex);
    m_cutArmed = true;
}

void SoundServerRelay::cutAll()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cutAllWanted = true;
    }
    wake();
}

void SoundServerRelay::setRefusing(bool refusing)
{
    const std::lock_guard lock(m_mutex);
    m_refusing = refusing;
}

int SoundServerRelay::connections() const
{
    const std::lock_guard lock(m_mutex);
    return m_connectionCount;
}

int SoundServerRelay::cuts() const
{
    const std::lock_guard lock(m_mutex);
    return m_cuts;
}

int SoundServerRelay::ringsCut() const
{
    const std::lock_guard lock(m_mutex);
    return m_ringsCut;
}

int SoundServerRelay::rings() const
{
    const std::lock_guard lock(m_mutex);
    return m_rings;
}

pid_t SoundServerRelay::serverPid() const
{
    const std::lock_guard lock(m_mutex);
    return m_serverPid;
}

void SoundServerRelay::wake() const
{
    const eventfd_t one = 1;
    eventfd_write(m_wake, one);
}

void SoundServerRelay::run()
{
    std::vector<pollfd> watched;
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            watched.clear();
            watched.push_back({m_wake, POLLIN, 0});
            watched.push_back({m_listener, POLLIN, 0});
            // A side is read only while what it sent before has gone on: a side that does not read holds
            // up the other.
            for (const std::unique_ptr<Connection> &connection : m_connections) {
                const short program = short((connection->up.waiting.empty() ? POLLIN : 0) |
                                            (connection->down.waiting.empty() ? 0 : POLLOUT));
                const short server = short((connection->down.waiting.empty() ? POLLIN : 0) |
                                           (connection->up.waiting.empty() ? 0 : POLLOUT));
                watched.push_back({connection->program, program, 0});
                watched.push_back({connection->server, server, 0});
            }
        }
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            qFatal("The sound server relay could not wait: %s", strerror(errno));

        const std::lock_guard lock(m_mutex);
        if (watched[0].revents) {
            eventfd_t count = 0;
            eventfd_read(m_wake, &count);
        }
        if (m_cutAllWanted) {
            m_cutAllWanted = false;
            for (const std::unique_ptr<Connection> &connection : m_connections)
                close(*connection);
            m_connections.clear();
            continue;
        }
        // The connections polled are the first ones; any taken below are polled next time.
        const size_t polled = (watched.size() - 2) / 2;
        for (size_t i = polled; i-- > 0;) {
            Connection &connection = *m_connections[i];
            if (!serve(connection, watched[2 + 2 * i].revents, watched[3 + 2 * i].revents)) {
                close(connection);
                m_connections.erase(m_connections.begin() + qsizetype(i));
            }
        }
        if (watched[1].revents)
            accept();
    }
}

void SoundServerRelay::accept()
{
    for (;;) {
        const int program = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (program < 0)
            return;
        if (m_refusing) {
            ::close(program);
            continue;
        }
        sockaddr_un address;
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server < 0 || !unixAddress(m_server, &address) ||
            connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0) {
            // The server is away: the program finds its connection closed.
            if (server >= 0)
                ::close(server);
            ::close(program);
            continue;
        }
        fcntl(server, F_SETFL, fcntl(server, F_GETFL) | O_NONBLOCK);
        ucred peer{};
        socklen_t peerSize = sizeof peer;
        if (getsockopt(server, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0)
            m_serverPid = peer.pid;
        auto connection = std::make_unique<Connection>();
        connection->program = program;
        connection->server = server;
        connection->up.from = program;
        connection->up.to = server;
        connection->down.from = server;
        connection->down.to = program;
        connection->cutArmed = std::exchange(m_cutArmed, false);
        ++m_connectionCount;
        m_connections.push_back(std::move(connection));
    }
}

bool SoundServerRelay::serve(Connection &connection, short programEvents, short serverEvents)
{
    const auto pass = [&](Direction &direction, short events, bool fromServer) {
        if (!(events & (POLLIN | POLLHUP | POLLERR)))
            return true;
        std::deque<Frame> frames;
        const bool open = direction.read(&frames);
        for (Frame &frame : frames) {
            route(connection, fromServer, std::move(frame));
            if (connection.program < 0)
                return false;
        }
        if (!open)
            // What the ending side sent before goes on, as far as the other side takes it.
            direction.flush();
        return open;
    };
    if (!pass(connection.up, programEvents, false) || !pass(connection.down, serverEvents, true))
        return false;
    return connection.up.flush() && connection.down.flush();
}

void SoundServerRelay::route(Connection &connection, bool fromServer, Frame frame)
{
    const qint64 command = frame.command();
    if (fromServer) {
        if (!connection.authorised && command == commandReply &&
            frame.bytes.size() >= descriptorBytes + replyVersionAt + 5) {
            connection.authorised = true;
            connection.sharesMemory =
                (wordAt(frame.bytes, descriptorBytes + replyVersionAt + 1) & versionSharesMemory) != 0;
        }
        if (command == commandEnableRing) {
            ++m_rings;
            connection.holding = connection.cutArmed;
        }
        if (connection.holding)
            connection.held.push_back(std::move(frame));
        else
            connection.down.waiting.push_back(std::move(frame));
    } else {
        if (command == commandSetClientName)
            connection.named = true;
        connection.up.waiting.push_back(std::move(frame));
    }
    // The ring comes as the command with its two descriptors and then the frame with the ring's memory.
    if (connection.cutArmed && connection.named && connection.authorised &&
        (connection.held.size() >= 2 || !connection.sharesMemory))
        cutAtRingSetUp(connection);
}

void SoundServerRelay::cutAtRingSetUp(Connection &connection)
{
    // From here on every write of the program fails, as it does into the connection of a server that died.
    shutdown(connection.program, SHUT_RD);
    const bool ring = !connection.held.empty();
    for (Frame &frame : connection.held)
        connection.down.waiting.push_back(std::move(frame));
    connection.held.clear();
    connection.down.flushAll();
    ++m_cuts;
    if (ring)
        ++m_ringsCut;
    close(connection);
}

void SoundServerRelay::close(Connection &connection)
{
    for (Frame &frame : connection.held)
        frame.closeDescriptors();
    connection.held.clear();
    connection.up.drop();
    connection.down.drop();
    if (connection.program >= 0)
        ::close(connection.program);
    if (connection.server >= 0)
        ::close(connection.server);
    connection.program = connection.server = -1;
}
