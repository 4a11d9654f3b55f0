// One device's card in the settings sheet: name, link state and error, type, and the rows its type shows
// (connection type, ATEM auto-detect, MOS information, host, port, enabled, network interface, SMB share,
// or the local output's screen, scaling and audio device).
#pragma once

#include "TintedBox.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>

class AutoscriptClient;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ServerSettingsView;
class ToggleSwitch;
struct DiscoveredATEM;

// Built once per device id and updated in place: every row exists from the start and the type only shows
// or hides rows, so a field being typed in is never rebuilt. Controls write back only on the user's own
// change (textEdited, activated, clicked); refreshes run under signal blockers and never write.
class DeviceCardView : public QFrame {
    Q_OBJECT
public:
    DeviceCardView(ServerSettingsView *sheet, const QUuid &deviceID);
    ~DeviceCardView() override;

    const QUuid &deviceID() const { return m_deviceID; }

    // Everything read from the device list: field texts, pickers, which rows show.
    void refresh();
    // The link state, the error strip and the MOS status.
    void refreshStatus();
    void retranslate();
    // Stores the share address typed since the last store (the field was left, Return, the sheet closes):
    // credentials written into it move to the user field and the keychain, and only the address without
    // them is stored. An address that does not parse is refused with a word on the card; nothing is stored.
    void commitShareField();

    QLineEdit *nameField() const { return m_nameField; }
    QLabel *statusText() const { return m_statusText; }
    QWidget *errorStrip() const { return m_errorStrip; }
    QLabel *errorText() const { return m_errorText; }
    QPushButton *removeButton() const { return m_removeButton; }
    QComboBox *typePicker() const { return m_typePicker; }
    QWidget *connectionTypeRow() const { return m_connectionRow; }
    QPushButton *connectionTypeButton(int index) const
    {
        return index == 0 ? m_tcpButton : m_webSocketButton;
    }
    QWidget *atemAutoDetect() const { return m_atemBlock; }
    QPushButton *atemDetectButton() const { return m_detectButton; }
    QLabel *atemDetectText() const { return m_detectText; }
    QWidget *atemSearchSpinner() const { return m_detectSpinner; }
    QLabel *atemFoundText() const { return m_foundText; }
    // Why the search could not run; hidden while it can.
    QLabel *atemDetectFailureText() const { return m_detectFailure; }
    // The row of a found switcher, by its id, or nullptr.
    QPushButton *discoveredATEMRow(const QString &id) const { return m_discoveredRows.value(id); }
    QWidget *mosInfo() const { return m_mosBlock; }
    QLabel *mosStatusText() const { return m_mosStatusText; }
    QWidget *mosStatusRow() const { return m_mosStatusRow; }
    QLineEdit *hostField() const { return m_hostField; }
    QLineEdit *portField() const { return m_portField; }
    QWidget *portColumn() const { return m_portColumn; }
    ToggleSwitch *enabledSwitch() const { return m_enabledSwitch; }
    QWidget *networkRows() const { return m_networkRows; }
    QComboBox *interfacePicker() const { return m_interfacePicker; }
    QLabel *interfaceBadge() const { return m_interfaceBadge; }
    QWidget *smbSection() const { return m_smbSection; }
    QLineEdit *shareField() const { return m_shareField; }
    QLineEdit *userField() const { return m_userField; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QLineEdit *subfolderField() const { return m_subfolderField; }
    // Says that the typed share address was refused.
    QLabel *shareInvalidText() const { return m_shareInvalid; }
    QLabel *mountBadgeText() const { return m_mountText; }
    QWidget *mountBadge() const { return m_mountBadge; }
    QLabel *keychainErrorText() const { return m_keychainError; }
    QWidget *localOutputRows() const { return m_localRows; }
    QComboBox *screenPicker() const { return m_screenPicker; }
    QWidget *noScreensWarning() const { return m_noScreens; }
    QComboBox *scalingPicker() const { return m_scalingPicker; }
    ToggleSwitch *localEnabledSwitch() const { return m_localEnabledSwitch; }
    QComboBox *audioPicker() const { return m_audioPicker; }
    QLabel *localOutputInfoText() const { return m_localInfoText; }

private:
    QWidget *buildHeader();
    QWidget *buildErrorStrip();
    QWidget *buildAtemAutoDetect();
    QWidget *buildMosInfo();
    QWidget *buildNetworkRows();
    QWidget *buildSmbSection();
    QWidget *buildLocalOutputRows();

    void refreshInterfaces();
    void refreshDiscovery();
    void refreshScreens();
    void refreshAudio();
    void refreshPassword();
    void refreshMountBadge();
    void refreshKeychainError();
    void updateDiscoveredRow(QPushButton *row, const DiscoveredATEM &switcher);
    void shareEdited();

    ServerSettingsView *m_sheet = nullptr;
    QUuid m_deviceID;

    QLineEdit *m_nameField = nullptr;
    TintedBox *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
    QPushButton *m_removeButton = nullptr;
    QWidget *m_errorStrip = nullptr;
    QLabel *m_errorText = nullptr;

    QLabel *m_typeLabel = nullptr;
    QComboBox *m_typePicker = nullptr;
    QWidget *m_connectionRow = nullptr;
    QLabel *m_connectionLabel = nullptr;
    QPushButton *m_tcpButton = nullptr;
    QPushButton *m_webSocketButton = nullptr;

    QWidget *m_atemBlock = nullptr;
    QPushButton *m_detectButton = nullptr;
    QWidget *m_detectSymbol = nullptr;
    QWidget *m_detectSpinner = nullptr;
    QLabel *m_detectText = nullptr;
    QLabel *m_foundText = nullptr;
    QLabel *m_detectFailure = nullptr;
    QVBoxLayout *m_discoveredList = nullptr;
    // Rows of the found switchers by id, in the discovery's order.
    QHash<QString, QPushButton *> m_discoveredRows;

    QWidget *m_mosBlock = nullptr;
    QWidget *m_mosStatusRow = nullptr;
    QLabel *m_mosStatusText = nullptr;
    // The MOS client whose status text the row follows between the hub's state reports.
    QPointer<AutoscriptClient> m_mosClient;

    QWidget *m_networkRows = nullptr;
    QLabel *m_hostLabel = nullptr;
    QLineEdit *m_hostField = nullptr;
    QWidget *m_portColumn = nullptr;
    QLabel *m_portLabel = nullptr;
    QLineEdit *m_portField = nullptr;
    QLabel *m_activeLabel = nullptr;
    ToggleSwitch *m_enabledSwitch = nullptr;
    QLabel *m_interfaceLabel = nullptr;
    QComboBox *m_interfacePicker = nullptr;
    QLabel *m_interfaceBadge = nullptr;

    QWidget *m_smbSection = nullptr;
    TintedBox *m_mountBadge = nullptr;
    TintedBox *m_mountDot = nullptr;
    QLabel *m_mountText = nullptr;
    QLabel *m_shareLabel = nullptr;
    QLineEdit *m_shareField = nullptr;
    QLabel *m_userLabel = nullptr;
    QLineEdit *m_userField = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QLabel *m_subfolderLabel = nullptr;
    QLineEdit *m_subfolderField = nullptr;
    QLabel *m_keychainError = nullptr;
    QLabel *m_shareInvalid = nullptr;
    // The share field holds text typed since the last store (or refused by it): refreshes leave it alone.
    bool m_shareDirty = false;
    // The operator typed in the password field during this presentation: the keychain's text no longer
    // replaces it.
    bool m_passwordTyped = false;

    QWidget *m_localRows = nullptr;
    QLabel *m_screenLabel = nullptr;
    QComboBox *m_screenPicker = nullptr;
    QWidget *m_noScreens = nullptr;
    QLabel *m_noScreensText = nullptr;
    QLabel *m_scalingLabel = nullptr;
    QComboBox *m_scalingPicker = nullptr;
    QLabel *m_localActiveLabel = nullptr;
    ToggleSwitch *m_localEnabledSwitch = nullptr;
    QLabel *m_audioLabel = nullptr;
    QComboBox *m_audioPicker = nullptr;
    QLabel *m_localInfoText = nullptr;
};
