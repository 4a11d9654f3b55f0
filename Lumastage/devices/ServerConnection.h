// The interface of a text or packet link to one device, as the device hub drives it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// A failed request: domain "CasparCG", code -1 for the links' own errors.
struct LinkError {
    QString domain = QStringLiteral("CasparCG");
    int code = -1;
    QString description;
};

// A link's own error with the given description.
inline LinkError linkError(const QString &description)
{
    return LinkError{QStringLiteral("CasparCG"), -1, description};
}

// The outcome of a request: the reply text, or an error.
struct LinkReply {
    QString text;
    std::optional<LinkError> error;

    bool ok() const { return !error.has_value(); }
};

using SendCompletion = std::function<void(const std::optional<LinkError> &error)>;
using ReplyCompletion = std::function<void(const LinkReply &reply)>;

// Links live on the GUI thread and call their callbacks and completions there. Every request completes
// exactly once, also when the link goes down or is released first: then with its reply when that had arrived
// in full, else with an error, and from the event loop when the link is released. The names connect and
// disconnect hide QObject's static ones inside derived classes: write QObject::connect there.
class ServerConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ServerConnection() override = default;

    // Written once by the owner before connect(); true = link up.
    std::function<void(bool up)> onStateChanged;
    // A status or error text to show for the device; no value clears the shown text.
    std::function<void(const std::optional<QString> &text)> onError;

    virtual void connect() = 0;
    virtual void disconnect() = 0;
    // One text command; the transport appends its line end.
    virtual void send(const QString &text, SendCompletion completion) = 0;
    // Raw bytes, unchanged.
    virtual void sendData(const QByteArray &bytes, SendCompletion completion) = 0;
    // One text command and its reply. Always completes, within the link's time limit.
    virtual void sendWithResponse(const QString &text, ReplyCompletion completion) = 0;

    // Every link's receive buffer is bounded; a peer that exceeds it is disconnected. This bounds one line
    // or one protocol message.
    static constexpr qint64 maxReceiveBufferBytes = 1024 * 1024;
    // The bound on one whole reply: the media list of a very large library (hundreds of thousands of clips)
    // fits, so a list refresh never ends the link that a show runs on.
    static constexpr qint64 maxReplyBytes = 64 * 1024 * 1024;
    // A request's reply is awaited this long (before timer scaling).
    static constexpr int replyTimeoutMs = 5000;

protected:
    // When the answers to requests that can no longer succeed are given: at once, or from the event loop
    // when the link is being released (its owner may be half torn down, but its callers still wait).
    enum class Delivery { now, fromEventLoop };
    static void deliver(Delivery delivery, std::function<void()> answers);
};
