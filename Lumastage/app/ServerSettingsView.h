// The device settings sheet: the device cards, the Stream Deck card, adding devices, the interface language,
// and the Reconnect that opens the device links. Also the device edits behind the cards, as plain functions
// over the hub.
#pragma once

#include "devices/CasparCGClient.h"
#include "model/AppLanguage.h"
#include "model/Device.h"
#include "model/NetworkInterfaces.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <functional>

class ATEMDiscovery;
struct DiscoveredATEM;
class CueListViewModel;
class DeviceCardView;
class MediaSyncManager;
class QLabel;
class QPushButton;
class QSettings;
class QTimer;
class QVBoxLayout;
class SmbPasswordStore;
class StreamDeckManager;
class StreamDeckSettingsView;

// One presentation of the sheet: made when the window shows it, deleted when it closes. Every edit is stored
// in the hub's list and saved at once; nothing is undone on closing. Edits never open, close or restart a
// link: only Reconnect opens links, and removing a device closes its link.
class ServerSettingsView : public QDialog {
    Q_OBJECT
public:
    struct Services {
        CasparCGClient *casparClient = nullptr;
        StreamDeckManager *streamDeckManager = nullptr;
        CueListViewModel *viewModel = nullptr;
        // Tells whether a device's share is mounted; may be null (no badge state: "Niet gemount").
        MediaSyncManager *mediaSyncManager = nullptr;
        // Outlives the sheet; the sheet starts a new presentation on it.
        SmbPasswordStore *passwords = nullptr;
        // Where "hasChosenLanguage" is stored.
        QSettings *settings = nullptr;
    };

    explicit ServerSettingsView(Services services, QWidget *parent = nullptr);
    ~ServerSettingsView() override;

    // A getter and a setter of one field of the device with a given id. The getter gives the field's default
    // once the device is gone; the setter then does nothing.
    template <typename Value> struct Binding {
        std::function<Value()> get;
        std::function<void(const Value &)> set;
    };

    // Plain setter: the field is written into the first device with the id, and the whole list is stored
    // and saved.
    template <typename Value>
    static Binding<Value> deviceFieldBinding(CasparCGClient *hub, const QUuid &id, Value Device::*field)
    {
        return {[hub, id, field] {
                    const Device *device = findDevice(hub, id);
                    return device ? device->*field : bindingDefaults().*field;
                },
                [hub, id, field](const Value &value) { writeField(hub, id, field, value); }};
    }
    // The type: its setter applies the new type's defaults (applyDeviceType).
    static Binding<DeviceType> deviceTypeBinding(CasparCGClient *hub, const QUuid &id);
    // The port as text (portText, setPortText).
    static Binding<QString> portBinding(CasparCGClient *hub, const QUuid &id);

    // What a getter gives for a device that is not in the list: CasparCG on "localhost" port 5250 over TCP,
    // enabled, with no name.
    static const Device &bindingDefaults();
    static qint64 defaultPort(DeviceType type);
    // Type, then its default port, connection type (UDP for an ATEM) and name, each stored and saved; host
    // and the other fields stay.
    static void applyDeviceType(CasparCGClient *hub, const QUuid &id, DeviceType type);
    static QString portText(const CasparCGClient *hub, const QUuid &id);
    // Keeps the digits of any script; stores them when they parse as a 64-bit decimal number, else nothing.
    static void setPortText(CasparCGClient *hub, const QUuid &id, const QString &text);
    // The type's name prefix and one more than the number of devices of that type in the list.
    static QString defaultDeviceName(const QList<Device> &devices, DeviceType type);
    // Appends a CasparCG device with the defaults and saves; opens no link. Gives its id.
    static QUuid addDevice(CasparCGClient *hub);
    // Copies a found switcher's host, port and name into the device (three stores and saves).
    static void useDiscoveredATEM(CasparCGClient *hub, const QUuid &id, const DiscoveredATEM &switcher);
    // Closes the device's link, removes it from the list and saves, and deletes its stored share password.
    static void removeDevice(CasparCGClient *hub, SmbPasswordStore *passwords, const QUuid &id);

    // The sheet's actions.
    void refreshInterfaces();
    void reconnectAll();
    void selectLanguage(AppLang language);
    // Closes the sheet (the Done button and Return).
    void done();
    // Every way the sheet closes (Done, Escape, the window's close button) ends here.
    void done(int result) override;

    CasparCGClient *casparClient() const { return m_services.casparClient; }
    MediaSyncManager *mediaSyncManager() const { return m_services.mediaSyncManager; }
    SmbPasswordStore *passwords() const { return m_services.passwords; }
    ATEMDiscovery *atemDiscovery() const { return m_atemDiscovery; }
    const QList<NetworkInterfaceInfo> &availableInterfaces() const { return m_availableInterfaces; }
    // The card of the device, or nullptr (also while it waits to be built).
    DeviceCardView *card(const QUuid &deviceID) const { return m_cards.value(deviceID); }
    // The cards built so far, in list order.
    QList<DeviceCardView *> cards() const;
    // Some devices' cards are still to be built by later turns of the event loop.
    bool buildingCards() const;
    StreamDeckSettingsView *streamDeckSettings() const { return m_streamDeckSettings; }
    QPushButton *addDeviceButton() const { return m_addButton; }
    QPushButton *reconnectButton() const { return m_reconnectButton; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QPushButton *doneButton() const { return m_doneButton; }
    QPushButton *languageButton(AppLang language) const;

signals:
    // The interface list was read again.
    void availableInterfacesChanged();

private:
    static const Device *findDevice(const CasparCGClient *hub, const QUuid &id);
    static void writeDevice(CasparCGClient *hub, const QUuid &id, const std::function<void(Device &)> &edit);
    template <typename Value>
    static void writeField(CasparCGClient *hub, const QUuid &id, Value Device::*field, const Value &value)
    {
        writeDevice(hub, id, [&](Device &device) { device.*field = value; });
    }

    QWidget *buildLanguageSection();
    QWidget *buildFooter();
    void syncCards();
    // Builds missing cards in list order, at most newCardLimit and, after the first, only until the
    // deadline (the wanted device's always), and puts every built card in its place; the cards of removed
    // devices go. Returns whether cards are still missing.
    bool placeCards(int newCardLimit, QDeadlineTimer deadline = QDeadlineTimer::Forever,
                    const QUuid &wanted = {});
    // One turn of the event loop's building of the missing cards.
    void buildMoreCards();
    // The cards in the sheet and those built but not yet put in.
    QList<DeviceCardView *> builtCards() const;
    void retranslate();
    void styleLanguageButtons();
    // Share addresses still being typed are stored (or refused) before the sheet goes.
    void commitCards();

    Services m_services;
    AppLanguage &m_appLanguage;
    QList<NetworkInterfaceInfo> m_availableInterfaces;
    // Made afresh with every presentation; its search ends with the sheet.
    ATEMDiscovery *m_atemDiscovery = nullptr;
    QHash<QUuid, DeviceCardView *> m_cards;
    // A card costs tens of milliseconds to build: a long device list would hold the sheet's first paint
    // for seconds. The first cards (all the operator sees on opening) are built at once, the rest a few
    // per turn of the event loop; everything that works on all devices reads the device list, not cards.
    QTimer *m_cardBuilder = nullptr;
    // Cards built on the last turns and not yet put in the sheet; they are not in m_cards until then.
    QList<DeviceCardView *> m_stagedCards;

    QLabel *m_title = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    StreamDeckSettingsView *m_streamDeckSettings = nullptr;
    QPushButton *m_addButton = nullptr;
    QLabel *m_addLabel = nullptr;
    QLabel *m_languageTitle = nullptr;
    QPushButton *m_dutchButton = nullptr;
    QPushButton *m_englishButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_reconnectButton = nullptr;
    QPushButton *m_doneButton = nullptr;
};
