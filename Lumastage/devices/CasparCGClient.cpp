#include "CasparCGClient.h"

#include "LocalMediaOutputManager.h"
#include "TCPConnection.h"
#include "WebSocketConnection.h"
#include "model/Log.h"
#include "model/ServerSettings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>

namespace {

const QString devicesKey = QStringLiteral("devices");
const QString devicesUnreadableKey = QStringLiteral("devicesUnreadable");
const QString serverAKey = QStringLiteral("serverASettings");
const QString serverBKey = QStringLiteral("serverBSettings");

std::optional<ServerSettings> readLegacyServer(QSettings *settings, const QString &key)
{
    const QVariant value = settings->value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(value.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return ServerSettings::fromJson(document.object());
}

Device migratedDevice(const QString &name, const QString &host, qint64 port, ConnectionType connectionType)
{
    Device device;
    device.name = name;
    device.deviceType = DeviceType::casparCG;
    device.host = host;
    device.port = port;
    device.connectionType = connectionType;
    return device;
}

// The devices that replace a missing or unreadable stored list: the two servers of the older settings, or
// the default pair when neither can be read.
QList<Device> migrateLegacyServers(QSettings *settings)
{
    QList<Device> devices;
    if (const auto serverA = readLegacyServer(settings, serverAKey))
        devices.append(migratedDevice(QStringLiteral("CasparCG Video"), serverA->host, serverA->port,
                                      serverA->connectionType));
    if (const auto serverB = readLegacyServer(settings, serverBKey))
        devices.append(migratedDevice(QStringLiteral("CasparCG GFX"), serverB->host, serverB->port,
                                      serverB->connectionType));
    if (devices.isEmpty()) {
        devices.append(migratedDevice(QStringLiteral("CasparCG Video"), QStringLiteral("localhost"), 5250,
                                      ConnectionType::tcp));
        devices.append(migratedDevice(QStringLiteral("CasparCG GFX"), QStringLiteral("localhost"), 5251,
                                      ConnectionType::tcp));
    }
    return devices;
}

// The word between "Connected"/"Disconnected" and the device's name in a state line.
QString stateInfix(DeviceType type)
{
    switch (type) {
    case DeviceType::kFrame:
        return QStringLiteral(" K-Frame ");
    case DeviceType::atem:
        return QStringLiteral(" ATEM ");
    default:
        return QStringLiteral(" ");
    }
}

QString errorPrefix(DeviceType type)
{
    switch (type) {
    case DeviceType::kFrame:
        return QStringLiteral("Error K-Frame ");
    case DeviceType::atem:
        return QStringLiteral("Error ATEM ");
    default:
        return QStringLiteral("Error ");
    }
}

ServerSettings linkSettings(const Device &device, ConnectionType connectionType)
{
    return ServerSettings{device.host, device.port, connectionType, device.networkInterface};
}

// Runs on the GUI thread once the event loop gets there, never inside the caller's own stack.
template <typename Task> void postToGuiThread(Task &&task)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Task>(task), Qt::QueuedConnection);
}

} // namespace

CasparCGClient::CasparCGClient(QSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_localOutputManager(new LocalMediaOutputManager(this))
{
    std::optional<QList<Device>> stored;
    if (m_settings->contains(devicesKey)) {
        const QVariant value = m_settings->value(devicesKey);
        QString reason;
        if (value.typeId() == QMetaType::QByteArray)
            stored = devicesFromJson(value.toByteArray(), &reason);
        else
            reason = QStringLiteral("not a byte array");
        if (!stored) {
            // The migration below overwrites the stored list; keep the old one where the operator can
            // still recover it by hand.
            m_settings->setValue(devicesUnreadableKey, value);
            logLine(QStringLiteral("Stored device list could not be read (%1); kept under %2")
                        .arg(reason, devicesUnreadableKey));
        }
    }
    m_devices = stored ? *stored : migrateLegacyServers(m_settings);
    saveDevices();
    // Two at a time: a picture being decoded holds up to thumbnailDecodeLimitBytes.
    m_thumbnailDecoders = new QThreadPool(this);
    m_thumbnailDecoders->setMaxThreadCount(2);
}

// Links are children and go with the hub; their late reports find it gone. Nothing is closed or saved here.
// Pictures still waiting for a decoder are of no use to anyone any more: only the decodes under way are
// waited for, when the pool goes with the other children.
CasparCGClient::~CasparCGClient()
{
    m_thumbnailDecoders->clear();
}

void CasparCGClient::setDevices(const QList<Device> &devices)
{
    const bool changed = devices != m_devices;
    m_devices = devices;
    saveDevices();
    if (changed)
        emit devicesChanged();
}

void CasparCGClient::saveDevices()
{
    m_settings->setValue(devicesKey, devicesToJson(m_devices));
    m_settings->sync();
}

std::optional<Device> CasparCGClient::device(const std::optional<QUuid> &id) const
{
    if (!id)
        return std::nullopt;
    for (const Device &candidate : m_devices) {
        if (candidate.id == *id)
            return candidate;
    }
    return std::nullopt;
}

QString CasparCGClient::deviceName(const std::optional<QUuid> &id) const
{
    const auto found = device(id);
    return found ? found->name : QStringLiteral("\u2013");
}

QList<Device> CasparCGClient::casparCGDevices() const
{
    QList<Device> result;
    for (const Device &candidate : m_devices) {
        if (candidate.deviceType == DeviceType::casparCG)
            result.append(candidate);
    }
    return result;
}

QList<Device> CasparCGClient::playoutDevices() const
{
    QList<Device> result;
    for (const Device &candidate : m_devices) {
        if (candidate.deviceType == DeviceType::casparCG || candidate.deviceType == DeviceType::localOutput)
            result.append(candidate);
    }
    return result;
}

QList<Device> CasparCGClient::localOutputDevices() const
{
    QList<Device> result;
    for (const Device &candidate : m_devices) {
        if (candidate.deviceType == DeviceType::localOutput)
            result.append(candidate);
    }
    return result;
}

QUuid CasparCGClient::resolveDeviceID(const std::optional<QUuid> &targetDeviceID) const
{
    if (targetDeviceID)
        return *targetDeviceID;
    if (!m_devices.isEmpty())
        return m_devices.first().id;
    return QUuid::createUuid();
}

void CasparCGClient::connectAll()
{
    const QList<Device> devices = m_devices;
    for (const Device &candidate : devices) {
        if (!candidate.isEnabled)
            continue;
        // Local outputs: up as soon as their window is set up, even when its screen is missing (the manager
        // says so).
        if (candidate.deviceType == DeviceType::localOutput) {
            m_localOutputManager->setupOutput(candidate);
            setConnectionState(candidate.id, true);
            continue;
        }
        connect(candidate);
    }
}

void CasparCGClient::disconnectAll()
{
    disconnectLinks();
    m_localOutputManager->removeAllOutputs();
}

void CasparCGClient::reconnectAll()
{
    // Taken down first, an output window left the operator's desktop on the audience's screen until the new
    // window was drawn. Set up over the earlier one instead, it replaces it once it covers the screen.
    QHash<QUuid, const LocalMediaOutputWindow *> earlier;
    for (const QUuid &id : m_localOutputManager->outputIDs())
        earlier.insert(id, m_localOutputManager->output(id));
    disconnectLinks();
    connectAll();
    // What is not set up again (a device disabled or gone, a screen that is missing now) goes as a
    // disconnect-all would have taken it.
    for (auto it = earlier.cbegin(); it != earlier.cend(); ++it) {
        if (m_localOutputManager->output(it.key()) == it.value())
            m_localOutputManager->removeOutput(it.key());
    }
}

void CasparCGClient::disconnectLinks()
{
    const QList<QUuid> ids = m_connections.keys();
    for (const QUuid &id : ids) {
        dropLink(id);
        setConnectionState(id, false);
        setConnectionError(id, std::nullopt);
    }
    m_atemConnections.clear();
    disconnectAllPrompters();
    for (const Device &output : localOutputDevices())
        setConnectionState(output.id, false);
}

void CasparCGClient::connect(const Device &device)
{
    // Local outputs: up as soon as the window is set up, even when its screen is missing.
    if (device.deviceType == DeviceType::localOutput) {
        m_localOutputManager->setupOutput(device);
        setConnectionState(device.id, true);
        return;
    }

    dropLink(device.id);

    ServerConnection *link = nullptr;
    switch (device.deviceType) {
    case DeviceType::casparCG:
        switch (device.connectionType) {
        case ConnectionType::tcp:
            link = new TCPConnection(linkSettings(device, ConnectionType::tcp), ReplyFraming::amcp, this);
            break;
        case ConnectionType::webSocket:
            link = new WebSocketConnection(linkSettings(device, ConnectionType::webSocket), this);
            break;
        case ConnectionType::udp:
            // AMCP over UDP is not offered: the device stays without a link, and its commands say so.
            return;
        }
        break;
    case DeviceType::kFrame:
    case DeviceType::cerebrum:
        // Routers take bytes and text but answer nothing worth reading, whatever the device's own
        // connection type says.
        link = new TCPConnection(linkSettings(device, ConnectionType::tcp), ReplyFraming::none, this);
        break;
    case DeviceType::atem:
        connectAtem(device);
        return;
    case DeviceType::autoscript:
        connectPrompter(device);
        return;
    case DeviceType::localOutput:
        return;
    }
    if (!link)
        return;

    installLinkCallbacks(link, device);
    link->connect();
    registerLink(device.id, link);
}

void CasparCGClient::disconnect(const Device &device)
{
    if (device.deviceType == DeviceType::localOutput) {
        // The error entry stays.
        m_localOutputManager->removeOutput(device.id);
        setConnectionState(device.id, false);
        return;
    }
    // Dropping the link drops its ATEM entry too.
    dropLink(device.id);
    disconnectPrompter(device.id);
    setConnectionState(device.id, false);
    setConnectionError(device.id, std::nullopt);
}

void CasparCGClient::setConnectionState(const QUuid &id, bool up)
{
    const auto existing = m_connectionStates.constFind(id);
    if (existing != m_connectionStates.constEnd() && *existing == up)
        return;
    m_connectionStates.insert(id, up);
    emit connectionStatesChanged();
}

void CasparCGClient::setConnectionError(const QUuid &id, const std::optional<QString> &text)
{
    if (!text) {
        if (m_connectionErrors.remove(id))
            emit connectionErrorsChanged();
        return;
    }
    const auto existing = m_connectionErrors.constFind(id);
    if (existing != m_connectionErrors.constEnd() && *existing == *text)
        return;
    m_connectionErrors.insert(id, *text);
    emit connectionErrorsChanged();
}

void CasparCGClient::installLinkCallbacks(ServerConnection *link, const Device &device)
{
    // Copied now: a rename shows in the lines only after the next connect.
    const QPointer<CasparCGClient> hub(this);
    const QUuid id = device.id;
    const QString name = device.name;
    const QString infix = stateInfix(device.deviceType);
    const QString prefix = errorPrefix(device.deviceType);

    // Links may report from inside their own calls (disconnect among them); the hub's maps change only in
    // a task of their own, and only while the hub exists.
    link->onStateChanged = [hub, id, name, infix](bool up) {
        postToGuiThread([hub, id, name, infix, up] {
            if (hub) {
                hub->setConnectionState(id, up);
                if (up)
                    hub->setConnectionError(id, std::nullopt);
            }
            logLine((up ? QStringLiteral("Connected") : QStringLiteral("Disconnected")) + infix + name);
        });
    };
    link->onError = [hub, id, name, prefix](const std::optional<QString> &text) {
        postToGuiThread([hub, id, name, prefix, text] {
            if (hub)
                hub->setConnectionError(id, text);
            if (text)
                logLine(prefix + name + QStringLiteral(": ") + *text);
        });
    };
}

void CasparCGClient::registerLink(const QUuid &id, ServerConnection *link)
{
    if (m_connections.value(id) != link)
        dropLink(id);
    link->setParent(this);
    m_connections.insert(id, link);
}

void CasparCGClient::dropLink(const QUuid &id)
{
    m_atemConnections.remove(id);
    ServerConnection *link = m_connections.take(id);
    if (!link)
        return;
    // A report made from inside disconnect still arrives; anything the link says after that would only
    // describe a link the hub no longer has.
    link->disconnect();
    link->onStateChanged = nullptr;
    link->onError = nullptr;
    link->deleteLater();
}
