// A fake Autoscript WinPlus-IP prompter on loopback: listens on the upper port and connects to the lower
// port.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// What the real prompter does on its side of a MOS link: it accepts the newsroom system's connection on its
// upper port (lower port + 1) and opens its own connection to the newsroom system's lower port, from its own
// address. Complete "<mos>" messages are recorded per port; heartbeats and machine-information requests are
// answered.
class LoopbackPrompter : public QObject {
    Q_OBJECT
public:
    enum class Side { lower, upper };

    // Listens at once on address, on an upper port whose port below was free a moment ago.
    explicit LoopbackPrompter(const QHostAddress &address = QHostAddress::LocalHost,
                              QObject *parent = nullptr);
    ~LoopbackPrompter() override;

    QHostAddress address() const { return m_address; }
    quint16 lowerPort() const { return quint16(m_upperPort - 1); }
    quint16 upperPort() const { return m_upperPort; }

    bool listen();
    // Stops accepting; an open upper connection stays.
    void stopListening();
    // Connects from this prompter's address to target's lower port.
    void connectLower(const QHostAddress &target = QHostAddress::LocalHost);
    // Connects again while the old lower connection stays open, as a prompter that comes back before the
    // newsroom system has seen its old connection end; what the old one receives is no longer recorded.
    void reconnectLowerLeavingTheOldOpen(const QHostAddress &target = QHostAddress::LocalHost);
    // An orderly close: what was sent goes out first.
    void closeLower();
    void closeUpper();
    bool isLowerConnected() const;
    bool isUpperConnected() const;
    int upperConnectionCount() const { return m_upperConnectionCount; }
    // The local address of the newsroom system's upper connection, as seen here.
    QHostAddress upperPeerAddress() const { return m_upperPeerAddress; }

    // Raw bytes, as the prompter would write them.
    void sendLower(const QByteArray &bytes);
    void sendUpper(const QByteArray &bytes);
    // A message with the prompter's own ids around body (lines of XML).
    QByteArray message(const QString &body);

    // Answer every reqMachInfo with a listMachInfo, as WinPlus does.
    void setAnswersReqMachInfo(bool answers) { m_answersReqMachInfo = answers; }
    // Answer every heartbeat with one, as a MOS peer does, except the answer to a heartbeat sent from here
    // (by sendLower or sendUpper): that one is taken as the answer.
    void setAnswersHeartbeats(bool answers) { m_answersHeartbeats = answers; }
    // Send a listMachInfo on every new upper connection, unasked.
    void setAnnouncesMachInfo(bool announces) { m_announcesMachInfo = announces; }

    const QStringList &messages(Side side) const
    {
        return side == Side::lower ? m_lowerMessages : m_upperMessages;
    }
    // Messages that contain the text.
    QStringList messagesWith(Side side, const QString &text) const;
    bool waitForMessages(Side side, const QString &text, int count = 1, int timeoutMs = 5000) const;
    bool waitForUpperConnections(int count, int timeoutMs = 5000) const;
    bool waitForLowerConnected(int timeoutMs = 5000) const;
    bool waitForLowerClosed(int timeoutMs = 5000) const;

private:
    void onUpperConnection();
    void onReceive(QTcpSocket *socket, Side side);
    void handle(const QString &message, QTcpSocket *socket, Side side);
    void sendOn(QTcpSocket *socket, Side side, const QByteArray &bytes);
    void closeGracefully(QPointer<QTcpSocket> &held);

    QHostAddress m_address;
    QTcpServer m_server;
    quint16 m_upperPort = 0;
    QPointer<QTcpSocket> m_lower;
    QPointer<QTcpSocket> m_upper;
    QByteArray m_lowerBuffer;
    QByteArray m_upperBuffer;
    QStringList m_lowerMessages;
    QStringList m_upperMessages;
    int m_upperConnectionCount = 0;
    QHostAddress m_upperPeerAddress;
    bool m_answersReqMachInfo = true;
    bool m_answersHeartbeats = true;
    bool m_announcesMachInfo = false;
    int m_messageCounter = 0;
    // Heartbeats sent from here on each side whose answer has not come yet.
    int m_lowerHeartbeatsAwaited = 0;
    int m_upperHeartbeatsAwaited = 0;
};
