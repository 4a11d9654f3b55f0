/*
 * Manages one Stream Deck on a poll timer. Each look lists the vendor's attached devices, drops
 * the open deck if its path has gone, and opens any newly seen device of a known model,
 * exclusively if it can and shared if not. The open handle is wrapped in a StreamDeckDeviceLink
 * child whose inputReport and readFailed signals lead back into handleInputReport and
 * onReadFailed. Input reports become presses by comparing key states with the previous report.
 * m_device and m_devicePath are set together and always torn down through closeDevice, and the
 * property setters emit only on a real change.
 */
#include "StreamDeckManager.h"

#include "StreamDeckDeviceLink.h"
#include "StreamDeckReports.h"
#include "model/Log.h"
#include "model/TimerScale.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Read once by the constructor and written by every setEnabled call.
const QString enabledKey = QStringLiteral("streamDeckEnabled");

} // namespace

StreamDeckManager::StreamDeckManager(QSettings *settings, std::shared_ptr<HidTransport> transport,
                                     QObject *parent)
    : QObject(parent), m_settings(settings), m_transport(std::move(transport))
{
    // Only reads the stored switch; polling begins only when start runs, for example through
    // setEnabled(true).
    m_isEnabled = m_settings->value(enabledKey, false).toBool();
    QObject::connect(&m_pollTimer, &QTimer::timeout, this, &StreamDeckManager::pollDevices);
}

StreamDeckManager::~StreamDeckManager()
{
    // Stopping the timer first keeps a pending poll from reopening a deck while it is being
    // closed.
    m_pollTimer.stop();
    // The worker thread ends and the device closes before the manager goes.
    closeDevice();
}

void StreamDeckManager::setEnabled(bool enabled)
{
    // The signal fires only on a change, but the value is stored and start or stop runs every
    // time. Calling setEnabled(true) twice therefore clears the known paths, and the open deck is
    // closed and reopened on the next look.
    if (m_isEnabled != enabled) {
        m_isEnabled = enabled;
        emit isEnabledChanged();
    }
    m_settings->setValue(enabledKey, enabled);
    if (enabled)
        start();
    else
        stop();
}

void StreamDeckManager::setButtonMappings(const QList<StreamDeckButtonMapping> &mappings)
{
    // Every call emits and saves, even when the list is unchanged.
    m_buttonMappings = mappings;
    emit buttonMappingsChanged();
    saveMappings();
}

void StreamDeckManager::stop()
{
    m_pollTimer.stop();
    closeDevice();
    // Forgetting the paths makes the next start treat every attached deck as new.
    m_knownPaths.clear();
    setConnected(false);
    setConnectedModel(std::nullopt);
    setNeedsInputMonitoring(false);
}

void StreamDeckManager::start()
{
    // A fresh look: every attached deck counts as newly plugged in, the open one included.
    m_knownPaths.clear();
    // The interval goes through scaledMs, as do the other timers in these files.
    m_pollTimer.start(scaledMs(pollIntervalMs));
    // A zero-delay shot gives the first look as soon as the event loop runs, without waiting a
    // full interval. If stop runs first, pollDevices returns at once because the timer is
    // inactive.
    QTimer::singleShot(0, this, &StreamDeckManager::pollDevices);
}

void StreamDeckManager::pollDevices()
{
    // Catches a single-shot look that was queued before stop ran.
    if (!m_pollTimer.isActive())
        return;
    // Lists every device with the Stream Deck vendor id, known model or not.
    const QList<HidDeviceInfo> attached = m_transport->enumerate(streamDeckVendorID);
    QSet<QString> paths;
    for (const HidDeviceInfo &device : attached)
        paths.insert(device.path);

    // Only the open deck's going away disconnects it; other Elgato devices come and go unnoticed.
    if (m_device && !paths.contains(m_devicePath))
        handleDeviceRemoved();

    // Only paths missing from the previous look count as new: known {A} and attached {A, B}
    // connects B alone. A device that failed to open stays known and is not tried again until it
    // disappears and comes back, or start runs. When several decks appear in one look, each
    // successful open closes the one before it, so the last deck that opens is kept.
    const QSet<QString> known = m_knownPaths;
    m_knownPaths = paths;
    for (const HidDeviceInfo &device : attached) {
        if (!known.contains(device.path))
            handleDeviceConnected(device);
    }
}

void StreamDeckManager::handleDeviceConnected(const HidDeviceInfo &device)
{
    // An unknown product id is logged once for each appearance, since its path still becomes
    // known. The id is shown as four upper-case hex digits, so 0x6c prints as 006C.
    const std::optional<StreamDeckModel> model = streamDeckModelFromProductID(device.productID);
    if (!model) {
        logLine(
            QStringLiteral("StreamDeck: Unknown Elgato device PID=0x%1")
                .arg(QString::number(device.productID, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        return;
    }

    // A shared open is tried only after the exclusive open fails.
    HidOpenResult opened = m_transport->open(device, HidOpenMode::exclusive);
    if (!opened.device) {
        logLine(
            QStringLiteral("StreamDeck: Failed to open device exclusively (code %1), trying non-exclusive...")
                .arg(opened.errorCode));
        opened = m_transport->open(device, HidOpenMode::shared);
    }
    if (!opened.device) {
        logLine(QStringLiteral("StreamDeck: Failed to open device at all (code %1)").arg(opened.errorCode));
        // The flag is raised even while disabled; only the alert request depends on m_isEnabled.
        if (opened.permissionDenied) {
            setNeedsInputMonitoring(true);
            showInputMonitoringAlert();
        }
        return;
    }

    // Any successful open clears an earlier access failure.
    setNeedsInputMonitoring(false);
    // The earlier deck's worker ends and its handle closes before the new one reads.
    closeDevice();
    // The link owns the opened handle and reads input reports of the length StreamDeckReports
    // gives.
    m_device =
        new StreamDeckDeviceLink(std::move(opened.device), StreamDeckReports::inputReportLengthBytes, this);
    m_devicePath = device.path;
    setConnectedModel(model);
    setConnected(true);
    // An empty serial is stored as none, so the log shows "unknown".
    setSerialNumber(device.serialNumber.isEmpty() ? std::nullopt
                                                  : std::optional<QString>(device.serialNumber));
    // Every key starts as released, so a key held down while the deck connects counts as a press
    // in the first report.
    m_previousButtonStates = QList<bool>(keyCount(*model), false);

    logLine(QStringLiteral("StreamDeck: Connected %1 (%2 buttons, serial: %3)")
                .arg(toString(*model))
                .arg(keyCount(*model))
                .arg(m_serialNumber.value_or(QStringLiteral("unknown"))));

    StreamDeckDeviceLink *link = m_device;
    // Connected only after the model and state list are set, which handleInputReport needs.
    QObject::connect(link, &StreamDeckDeviceLink::inputReport, this, &StreamDeckManager::handleInputReport);
    QObject::connect(link, &StreamDeckDeviceLink::readFailed, this, &StreamDeckManager::onReadFailed);

    setBrightness(100);
    // Defaults are written only when no bindings exist at all, so a stored set, even one made for
    // another model, is kept.
    if (m_buttonMappings.isEmpty())
        createDefaultMappings(*model);
    updateAllButtons();
}

// Known paths are left alone, so a deck still listed is not seen as newly attached.
void StreamDeckManager::handleDeviceRemoved()
{
    closeDevice();
    setConnected(false);
    setConnectedModel(std::nullopt);
    setSerialNumber(std::nullopt);
    m_previousButtonStates.clear();
    logLine(QStringLiteral("StreamDeck: Disconnected"));
}

void StreamDeckManager::onReadFailed()
{
    // The path stays known: the deck is opened again once it has been unplugged and plugged back in, or
    // when the driver is restarted.
    if (m_device)
        handleDeviceRemoved();
}

// Turns key states into presses: only a key that goes from released to pressed calls
// buttonPressed, and releases do nothing. For example, previous [F,T,F] and new [T,T,F] presses
// key 0 alone. A report that is not about keys returns none and leaves the stored states
// unchanged. The new states are stored before any action runs.
void StreamDeckManager::handleInputReport(const QByteArray &report)
{
    if (!m_connectedModel)
        return;
    const std::optional<QList<bool>> states = StreamDeckReports::parseKeyStates(report, *m_connectedModel);
    if (!states)
        return;
    if (states->isEmpty()) {
        m_previousButtonStates = *states;
        return;
    }
    const QList<bool> previous = m_previousButtonStates;
    m_previousButtonStates = *states;
    for (int key = 0; key < states->size(); ++key) {
        // A key beyond the previous list counts as released.
        const bool wasPressed = key < previous.size() && previous.at(key);
        if (states->at(key) && !wasPressed)
            buttonPressed(key);
    }
}

void StreamDeckManager::setBrightness(int percent)
{
    // Does nothing before a deck is connected and its model is known.
    if (!m_device || !m_connectedModel)
        return;
    m_device->sendFeatureReport(
        StreamDeckReports::brightnessReport(*m_connectedModel, percent),
        [percent](const QList<int> &statuses) {
            // An empty status list reads as 0 and is logged as success.
            const int status = statuses.value(0, 0);
            if (status != 0)
                logLine(QStringLiteral("StreamDeck: Failed to set brightness (error %1)").arg(status));
            else
                logLine(QStringLiteral("StreamDeck: Brightness set to %1%").arg(percent));
        });
}

void StreamDeckManager::sendKeyImage(int keyIndex, const QByteArray &image)
{
    // With no device or no model the image is dropped without a log line.
    if (!m_device || !m_connectedModel)
        return;
    m_device->sendKeyImage(keyIndex, StreamDeckReports::keyImageReports(*m_connectedModel, keyIndex, image),
                           [keyIndex](const QList<int> &statuses) {
                               // Only a failure of an image's first report is told; the rest are still sent.
                               const int status = statuses.value(0, 0);
                               if (status != 0)
                                   logLine(
                                       QStringLiteral("StreamDeck: SetReport failed for button %1, page 0, "
                                                      "error %2")
                                           .arg(keyIndex)
                                           .arg(status));
                           });
}

void StreamDeckManager::showInputMonitoringAlert()
{
    // The alert is requested only while the driver is switched on.
    if (m_isEnabled)
        emit inputMonitoringAlertRequested();
}

QString StreamDeckManager::inputMonitoringAlertMessage()
{
    return QStringLiteral("Stream Deck \u2014 Toestemming vereist");
}

QString StreamDeckManager::inputMonitoringAlertText()
{
    return QStringLiteral(
        "Lumastage heeft lees- en schrijftoegang tot de \"hidraw\"-node van de Stream Deck nodig om ermee te "
        "communiceren.\n\n"
        "Installeer de meegeleverde udev-regel 60-lumastage-streamdeck.rules in /etc/udev/rules.d/ en laad "
        "de "
        "regels opnieuw met \"udevadm control --reload-rules && udevadm trigger\".\n\n"
        "Sluit de Stream Deck daarna opnieuw aan.");
}

// Candidates are tried in order and the first folder holding the rule wins. cleanPath folds the
// "/.." away, so a program in /opt/x/bin yields /opt/x/lib/udev/rules.d.
std::optional<QString> StreamDeckManager::udevRuleFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QStringList candidates{
        QStringLiteral("/etc/udev/rules.d"),
        programFolder + QStringLiteral("/../lib/udev/rules.d"),
        QStringLiteral("/usr/lib/udev/rules.d"),
        QStringLiteral("/lib/udev/rules.d"),
        QStringLiteral(LUMASTAGE_SOURCE_RESOURCES_DIR),
    };
    for (const QString &folder : candidates) {
        if (QFileInfo(folder + QLatin1Char('/') + udevRuleFileName).isFile())
            return QDir::cleanPath(folder);
    }
    return std::nullopt;
}

void StreamDeckManager::openInputMonitoringSettings()
{
    const std::optional<QString> folder = udevRuleFolder();
    if (!folder) {
        logLine(QStringLiteral("StreamDeck: the udev rule %1 was not found").arg(udevRuleFileName));
        return;
    }
    // A failed open is only logged.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(*folder)))
        logLine(QStringLiteral("StreamDeck: could not open %1").arg(*folder));
}

void StreamDeckManager::closeDevice()
{
    // Safe to call with no device; the path is cleared either way.
    if (m_device) {
        // Reports the old device had already read are dropped with it. The link may be inside one of its
        // own signals here, so it is deleted later; its device is closed now.
        QObject::disconnect(m_device, nullptr, this, nullptr);
        m_device->close();
        m_device->deleteLater();
        m_device = nullptr;
    }
    m_devicePath.clear();
}

void StreamDeckManager::setConnected(bool connected)
{
    // Each setter below emits its signal only when the value really changes.
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    emit isConnectedChanged();
}

void StreamDeckManager::setConnectedModel(std::optional<StreamDeckModel> model)
{
    if (m_connectedModel == model)
        return;
    m_connectedModel = model;
    emit connectedModelChanged();
}

void StreamDeckManager::setSerialNumber(std::optional<QString> serial)
{
    if (m_serialNumber == serial)
        return;
    m_serialNumber = std::move(serial);
    emit serialNumberChanged();
}

void StreamDeckManager::setNeedsInputMonitoring(bool needs)
{
    if (m_needsInputMonitoring == needs)
        return;
    m_needsInputMonitoring = needs;
    emit needsInputMonitoringChanged();
}
