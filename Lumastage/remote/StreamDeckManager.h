// Drives one Elgato Stream Deck: finds and opens it, reads its keys, runs their actions on the show and keeps
// their faces in step with it.
#pragma once

#include "HidTransport.h"
#include "StreamDeckButtonMapping.h"
#include "StreamDeckModel.h"
#include "engine/CueListViewModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class StreamDeckDeviceLink;

// Lives on the GUI thread. There is no hot-plug notice on Linux: the manager looks at the attached devices
// about once a second while it is switched on.
class StreamDeckManager : public QObject {
    Q_OBJECT
public:
    // Reads "streamDeckEnabled"; touches no device until start().
    StreamDeckManager(QSettings *settings, std::shared_ptr<HidTransport> transport,
                      QObject *parent = nullptr);
    ~StreamDeckManager() override;

    bool isEnabled() const { return m_isEnabled; }
    // Stores "streamDeckEnabled", then starts (true) or stops (false), also when the value is unchanged.
    void setEnabled(bool enabled);
    bool isConnected() const { return m_isConnected; }
    std::optional<StreamDeckModel> connectedModel() const { return m_connectedModel; }
    std::optional<QString> serialNumber() const { return m_serialNumber; }
    // Opening a deck was refused for want of access to its device node.
    bool needsInputMonitoring() const { return m_needsInputMonitoring; }
    const QList<StreamDeckButtonMapping> &buttonMappings() const { return m_buttonMappings; }
    // Every assignment is saved at once.
    void setButtonMappings(const QList<StreamDeckButtonMapping> &mappings);
    const QList<bool> &previousButtonStates() const { return m_previousButtonStates; }

    // The show the keys run and follow; the owner sets it before anything else.
    void setViewModel(CueListViewModel *viewModel) { m_viewModel = viewModel; }

    // Connection (StreamDeckManager.cpp).
    void stop();
    void start();
    void handleDeviceConnected(const HidDeviceInfo &device);
    void handleDeviceRemoved();
    void handleInputReport(const QByteArray &report);

    // Key actions and faces (StreamDeckManager_Actions.cpp).
    void buttonPressed(int keyIndex);
    void performAction(const StreamDeckAction &action);
    void updateAllButtons();
    void renderButton(int keyIndex, const StreamDeckAction &action, bool isActive);
    void observeViewModel();
    void saveMappings();
    void loadMappings();
    void createDefaultMappings(StreamDeckModel model);

    void showInputMonitoringAlert();
    void setMapping(int keyIndex, const StreamDeckAction &action);
    void clearAllMappings();

    // The reports of a connected deck (StreamDeckManager.cpp).
    void setBrightness(int percent);
    void sendKeyImage(int keyIndex, const QByteArray &image);

    // The texts of the alert raised when a deck may not be opened: the title and the remedy on Linux.
    static QString inputMonitoringAlertMessage();
    static QString inputMonitoringAlertText();
    // The remedy on Linux is the udev rule that comes with the program: opens the folder that holds it in the
    // file manager. Nothing happens (a line is logged) when no such folder is found.
    static void openInputMonitoringSettings();
    // The first folder that holds the rule: the system's rule folders, the installed program's, the sources.
    static std::optional<QString> udevRuleFolder();
    static inline const QString udevRuleFileName = QStringLiteral("60-lumastage-streamdeck.rules");

    static constexpr int pollIntervalMs = 1000;
    static constexpr int redrawDelayMs = 150;

signals:
    void isEnabledChanged();
    void isConnectedChanged();
    void connectedModelChanged();
    void serialNumberChanged();
    void needsInputMonitoringChanged();
    void buttonMappingsChanged();
    // The owner shows the alert (inputMonitoringAlertMessage, inputMonitoringAlertText) over its window.
    void inputMonitoringAlertRequested();

private:
    void pollDevices();
    void closeDevice();
    void onReadFailed();
    void setConnected(bool connected);
    void setConnectedModel(std::optional<StreamDeckModel> model);
    void setSerialNumber(std::optional<QString> serial);
    void setNeedsInputMonitoring(bool needs);
    StreamDeckAction actionForKey(int keyIndex) const;

    QSettings *m_settings = nullptr;
    std::shared_ptr<HidTransport> m_transport;
    bool m_isEnabled = false;
    bool m_isConnected = false;
    std::optional<StreamDeckModel> m_connectedModel;
    std::optional<QString> m_serialNumber;
    bool m_needsInputMonitoring = false;
    QList<StreamDeckButtonMapping> m_buttonMappings;
    QPointer<CueListViewModel> m_viewModel;
    QList<bool> m_previousButtonStates;
    // A child of the manager, present from a successful open until the device goes away or the driver stops.
    QPointer<StreamDeckDeviceLink> m_device;
    QString m_devicePath;
    // Runs while the driver is on.
    QTimer m_pollTimer;
    // The devices seen at the last look, by path: only a path that newly appears counts as plugged in.
    QSet<QString> m_knownPaths;
};
