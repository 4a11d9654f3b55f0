// The hub's ATEM share: the switcher links, the connected switcher, and the switcher commands of a cue.
#include "ATEMConnection.h"
#include "CasparCGClient.h"

void CasparCGClient::connectAtem(const Device &device)
{
    const qint64 port = device.port <= 0 ? qint64(ATEMConnection::defaultPort) : device.port;
    // A port above 65535 is refused by the link itself, which reports it as the device's error.
    auto *link = new ATEMConnection(device.host, port, device.networkInterface, this);
    installLinkCallbacks(link, device);
    link->connect();
    registerLink(device.id, link);
    m_atemConnections.insert(device.id, link);
}

ATEMConnection *CasparCGClient::connectedATEM() const
{
    for (const Device &candidate : m_devices) {
        if (candidate.deviceType != DeviceType::atem || !m_connectionStates.value(candidate.id))
            continue;
        if (ATEMConnection *link = m_atemConnections.value(candidate.id))
            return link;
    }
    return nullptr;
}

bool CasparCGClient::executeAtemCommand(const DeviceCommand &command, const QUuid &deviceID)
{
    ATEMConnection *link = m_atemConnections.value(deviceID);
    if (!link)
        return false;
    const qint64 input = command.inputIndex;
    const qint64 output = command.outputIndex;
    switch (command.action) {
    case DeviceCommandAction::setProgramInput:
        link->setProgramInput(output, input);
        break;
    case DeviceCommandAction::setPreviewInput:
        link->setPreviewInput(output, input);
        break;
    case DeviceCommandAction::setAuxSource:
        link->setAuxSource(output, input);
        break;
    case DeviceCommandAction::cut:
        link->cut(output);
        break;
    case DeviceCommandAction::autoTransition:
        link->autoTransition(output);
        break;
    case DeviceCommandAction::kFrameSetXPT:
    case DeviceCommandAction::kFrameRecall:
    case DeviceCommandAction::rawCommand:
        // Router actions mean nothing to a switcher.
        break;
    }
    // The link drops what it is given while the switcher is not up.
    if (!m_connectionStates.value(deviceID, false))
        emit commandNotSent(deviceID);
    return true;
}
