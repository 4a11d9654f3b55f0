// The device settings sheet over real peers: the device edits as the stored list reads them back, the links
// that only Reconnect opens, the cards following the hub, and the SMB password in the session's keychain.
#include "app/ServerSettingsView.h"
#include "ShellFixture.h"
#include "app/DeviceCardView.h"
#include "app/SmbPasswordStore.h"
#include "devices/ATEMDiscovery.h"
#include "devices/AutoscriptClient.h"
#include "devices/CasparCGClient.h"
#include "documents/ShowModelFile.h"
#include "engine/CueListViewModel.h"
#include "remote/StreamDeckManager.h"
#include "remote/StreamDeckSettingsView.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackPrompter.h"
#include "support/LoopbackTcpPeer.h"
#include "support/PrivateXServer.h"
#include "support/TimerScaleGuard.h"
#include "support/WheelTurn.h"
#include "sync/SmbShare.h"
#include "views/style/ToggleSwitch.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// The device list as a later run would read it from the settings file.
QList<Device> storedDevices(const TempSettings &settings)
{
    return devicesFromJson(settings.reopen()->value(QStringLiteral("devices")).toByteArray())
        .value_or(QList<Device>());
}

QByteArray secretToolLookup(const QUuid &deviceID)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"), smbKeychainService(),
                QStringLiteral("user"), smbKeychainAccount(deviceID)});
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

bool waitIdle(SmbPasswordStore *store)
{
    return QTest::qWaitFor([store] { return !store->isBusy(); }, 30000);
}

} // namespace

// Each edit goes straight into the hub's list and the settings file; a later run reads back what is checked.
TEST(ServerSettingsViewEditsTest, EditsAreStoredAtOnceAsALaterRunReadsThem)
{
    TempSettings settings;
    settings.settings()->setValue(QStringLiteral("devices"), devicesToJson({}));
    CasparCGClient hub(settings.settings());
    ASSERT_TRUE(hub.devices().isEmpty());

    struct Expected {
        QString name;
        DeviceType type;
        qint64 port;
        ConnectionType connection;
    };
    QUuid first;
    QUuid second;
    struct Step {
        const char *label;
        std::function<void()> edit;
        // Expected state of the first device, and of the second when there is one.
        Expected firstDevice;
        std::optional<Expected> secondDevice;
    };
    const std::vector<Step> steps{
        {"add to an empty list",
         [&] { first = ServerSettingsView::addDevice(&hub); },
         {"CasparCG 1", DeviceType::casparCG, 5250, ConnectionType::tcp},
         std::nullopt},
        {"add a second",
         [&] { second = ServerSettingsView::addDevice(&hub); },
         {"CasparCG 1", DeviceType::casparCG, 5250, ConnectionType::tcp},
         Expected{"CasparCG 2", DeviceType::casparCG, 5250, ConnectionType::tcp}},
        {"the only ATEM counts itself",
         [&] { ServerSettingsView::applyDeviceType(&hub, first, DeviceType::atem); },
         {"ATEM 2", DeviceType::atem, 9910, ConnectionType::udp},
         Expected{"CasparCG 2", DeviceType::casparCG, 5250, ConnectionType::tcp}},
        {"port with a letter between the digits",
         [&] { ServerSettingsView::portBinding(&hub, second).set(QStringLiteral("52a51")); },
         {"ATEM 2", DeviceType::atem, 9910, ConnectionType::udp},
         Expected{"CasparCG 2", DeviceType::casparCG, 5251, ConnectionType::tcp}},
        {"letters only change nothing",
         [&] { ServerSettingsView::portBinding(&hub, second).set(QStringLiteral("abc")); },
         {"ATEM 2", DeviceType::atem, 9910, ConnectionType::udp},
         Expected{"CasparCG 2", DeviceType::casparCG, 5251, ConnectionType::tcp}},
        {"no range check",
         [&] { ServerSettingsView::portBinding(&hub, second).set(QStringLiteral("99999")); },
         {"ATEM 2", DeviceType::atem, 9910, ConnectionType::udp},
         Expected{"CasparCG 2", DeviceType::casparCG, 99999, ConnectionType::tcp}},
        {"Arabic-Indic digits do not parse",
         [&] {
             ServerSettingsView::portBinding(&hub, second).set(QStringLiteral("\u0665\u0662\u0665\u0660"));
         },
         {"ATEM 2", DeviceType::atem, 9910, ConnectionType::udp},
         Expected{"CasparCG 2", DeviceType::casparCG, 99999, ConnectionType::tcp}},
        {"an empty text changes nothing",
         [&] { ServerSettingsView::portBinding(&hub, second).set(QString()); },
         {"ATEM 2", DeviceType::atem, 9910, ConnectionType::udp},
         Expected{"CasparCG 2", DeviceType::casparCG, 99999, ConnectionType::tcp}},
        {"ATEM to K-Frame",
         [&] { ServerSettingsView::applyDeviceType(&hub, first, DeviceType::kFrame); },
         {"K-Frame 2", DeviceType::kFrame, 2000, ConnectionType::tcp},
         Expected{"CasparCG 2", DeviceType::casparCG, 99999, ConnectionType::tcp}},
        {"the same type again resets its defaults",
         [&] {
             ServerSettingsView::deviceFieldBinding(&hub, second, &Device::name).set(QStringLiteral("Video"));
             ServerSettingsView::applyDeviceType(&hub, second, DeviceType::casparCG);
         },
         {"K-Frame 2", DeviceType::kFrame, 2000, ConnectionType::tcp},
         Expected{"CasparCG 2", DeviceType::casparCG, 5250, ConnectionType::tcp}},
        {"to local output",
         [&] { ServerSettingsView::applyDeviceType(&hub, first, DeviceType::localOutput); },
         {"Lokale Output 2", DeviceType::localOutput, 0, ConnectionType::tcp},
         Expected{"CasparCG 2", DeviceType::casparCG, 5250, ConnectionType::tcp}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        step.edit();
        const QList<Device> stored = storedDevices(settings);
        ASSERT_EQ(stored, hub.devices());
        ASSERT_EQ(stored.size(), step.secondDevice ? 2 : 1);
        const auto check = [](const Device &device, const Expected &expected) {
            EXPECT_EQ(device.name, expected.name);
            EXPECT_EQ(device.deviceType, expected.type);
            EXPECT_EQ(device.port, expected.port);
            EXPECT_EQ(device.connectionType, expected.connection);
            EXPECT_EQ(device.host, QStringLiteral("localhost"));
            EXPECT_TRUE(device.isEnabled);
        };
        check(stored.at(0), step.firstDevice);
        if (step.secondDevice)
            check(stored.at(1), *step.secondDevice);
    }

    // A binding of a device that is gone reads the defaults and changes nothing.
    const QUuid gone = QUuid::createUuid();
    EXPECT_EQ(ServerSettingsView::deviceFieldBinding(&hub, gone, &Device::host).get(),
              QStringLiteral("localhost"));
    EXPECT_EQ(ServerSettingsView::deviceFieldBinding(&hub, gone, &Device::name).get(), QString());
    EXPECT_EQ(ServerSettingsView::portBinding(&hub, gone).get(), QStringLiteral("5250"));
    const QList<Device> before = hub.devices();
    ServerSettingsView::deviceFieldBinding(&hub, gone, &Device::host).set(QStringLiteral("10.0.0.1"));
    ServerSettingsView::applyDeviceType(&hub, gone, DeviceType::atem);
    EXPECT_EQ(storedDevices(settings), before);
}

class ServerSettingsViewTest : public ShellFixture {
protected:
    // The main window with the given devices stored, and its settings sheet open.
    ServerSettingsView *openSheet(const QList<Device> &devices)
    {
        settings.settings()->setValue(QStringLiteral("devices"), devicesToJson(devices));
        ContentView &view = window ? *window : mainWindow();
        AppActions::shared().serverSettings();
        ServerSettingsView *sheet = view.serverSettingsView();
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(view.showingServerSettings());
        return sheet;
    }

    CasparCGClient *hub() const { return window->viewModel()->casparClient(); }
    // The keychain's wait limit scales as well, and its 10 s run in 500 ms, less than the Secret Service may
    // take to answer on a loaded machine: a test that reads or writes the keychain runs at the real scale.
    TimerScaleGuard timerScale{0.05};
};

// The sheet is the only way a link opens: Reconnect opens it, the card follows the hub live, removing the
// device closes it.
TEST_F(ServerSettingsViewTest, ReconnectOpensTheLinksAndTheCardsFollowTheHub)
{
    LoopbackTcpPeer peer;
    peer.setReplies({});
    Device server = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port());
    Device spare = loopbackDevice(QStringLiteral("Spare"), DeviceType::casparCG, unusedLoopbackPort(),
                                  ConnectionType::tcp, false);
    ServerSettingsView *sheet = openSheet({server, spare});
    ASSERT_NE(sheet, nullptr);
    DeviceCardView *card = sheet->card(server.id);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(sheet->cards().size(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.connectionCount(), 0);
    EXPECT_EQ(card->statusText()->text(), QStringLiteral("Disconnected"));

    // Adding opens nothing either.
    sheet->addDeviceButton()->click();
    ASSERT_EQ(sheet->cards().size(), 3);
    const QUuid added = sheet->cards().last()->deviceID();
    EXPECT_EQ(sheet->cards().last()->nameField()->text(), QStringLiteral("CasparCG 3"));
    ServerSettingsView::deviceFieldBinding(hub(), added, &Device::isEnabled).set(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.connectionCount(), 0);

    sheet->reconnectButton()->click();
    ASSERT_TRUE(peer.waitForConnections(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return card->statusText()->text() == QStringLiteral("Connected"); }, 10000));
    EXPECT_FALSE(card->errorStrip()->isVisible());
    EXPECT_EQ(hub()->connectionStates().value(spare.id, false), false);

    // A state change while the host field is being typed in leaves the field alone.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    card->hostField()->setFocus();
    card->hostField()->end(false);
    QTest::keyClicks(card->hostField(), QStringLiteral(".5"));
    peer.stopListening();
    peer.closeConnections();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return card->statusText()->text() == QStringLiteral("Disconnected"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->errorStrip()->isVisible(); }, 10000));
    EXPECT_FALSE(card->errorText()->text().isEmpty());
    EXPECT_TRUE(card->hostField()->hasFocus());
    EXPECT_EQ(card->hostField()->text(), QStringLiteral("127.0.0.1.5"));
    EXPECT_EQ(storedDevices(settings).first().host, QStringLiteral("127.0.0.1.5"));

    // Back up on the old address: Reconnect links the device anew; removing it closes its socket.
    ServerSettingsView::deviceFieldBinding(hub(), server.id, &Device::host).set(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(peer.listen());
    sheet->reconnectButton()->click();
    ASSERT_TRUE(peer.waitForConnections(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.openConnectionCount() == 1; }, 10000));
    ASSERT_TRUE(card->removeButton()->isVisible());
    card->removeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.openConnectionCount() == 0; }, 10000));
    EXPECT_EQ(sheet->card(server.id), nullptr);
    const QList<Device> stored = storedDevices(settings);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0).id, spare.id);
    EXPECT_FALSE(hub()->connectionStates().value(server.id, false));

    // One device left: it cannot be removed.
    ServerSettingsView::removeDevice(hub(), nullptr, added);
    ASSERT_EQ(sheet->cards().size(), 1);
    EXPECT_FALSE(sheet->cards().first()->removeButton()->isVisible());
}

// Which rows each type shows; the type picker applies the new type's defaults on the card at once.
TEST_F(ServerSettingsViewTest, EachTypeShowsItsOwnRows)
{
    Device device = loopbackDevice(QStringLiteral("Device"), DeviceType::casparCG, 5250);
    ServerSettingsView *sheet = openSheet({device});
    DeviceCardView *card = sheet->card(device.id);
    ASSERT_NE(card, nullptr);
    sheet->show();

    struct Rows {
        DeviceType type;
        bool connectionType, atem, mos, host, port, smb, local;
        const char *placeholder;
    };
    for (const Rows &rows :
         {Rows{DeviceType::atem, false, true, false, true, false, false, false, "10.0.0.100"},
          Rows{DeviceType::cerebrum, false, false, false, true, true, false, false, "localhost"},
          Rows{DeviceType::kFrame, false, false, false, true, true, false, false, "10.0.0.50"},
          Rows{DeviceType::autoscript, false, false, true, true, true, false, false, "WinPlus IP"},
          Rows{DeviceType::localOutput, false, false, false, false, false, false, true, ""},
          Rows{DeviceType::casparCG, true, false, false, true, true, true, false, "localhost"}}) {
        SCOPED_TRACE(toString(rows.type).toStdString());
        QComboBox *picker = card->typePicker();
        picker->setCurrentIndex(picker->findText(toString(rows.type)));
        emit picker->activated(picker->currentIndex());
        EXPECT_EQ(card->connectionTypeRow()->isVisible(), rows.connectionType);
        EXPECT_EQ(card->atemAutoDetect()->isVisible(), rows.atem);
        EXPECT_EQ(card->mosInfo()->isVisible(), rows.mos);
        EXPECT_EQ(card->networkRows()->isVisible(), rows.host);
        EXPECT_EQ(card->portColumn()->isVisible(), rows.port);
        EXPECT_EQ(card->smbSection()->isVisible(), rows.smb);
        EXPECT_EQ(card->localOutputRows()->isVisible(), rows.local);
        if (rows.host)
            EXPECT_EQ(card->hostField()->placeholderText(), QString::fromLatin1(rows.placeholder));
        EXPECT_EQ(card->portField()->text(), QString::number(ServerSettingsView::defaultPort(rows.type)));
        // The device counts itself: the only one of its type is number 2.
        Device ofType;
        ofType.deviceType = rows.type;
        EXPECT_EQ(card->nameField()->text(), ServerSettingsView::defaultDeviceName({ofType}, rows.type));
        EXPECT_EQ(card->statusText()->text(),
                  rows.local ? QStringLiteral("Lokaal") : QStringLiteral("Disconnected"));
    }

    // A wheel turned over a picker while scrolling the sheet changes nothing.
    auto *scroll = sheet->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    for (QComboBox *picker : {card->typePicker(), card->interfacePicker()}) {
        scroll->ensureWidgetVisible(picker);
        turnWheel(picker);
    }
    EXPECT_EQ(storedDevices(settings).first().deviceType, DeviceType::casparCG);
    EXPECT_EQ(card->typePicker()->currentText(), QStringLiteral("CasparCG"));

    // A refresh never reapplies type defaults, and a stored interface no entry matches stays stored.
    ServerSettingsView::deviceFieldBinding(hub(), device.id, &Device::networkInterface)
        .set(QStringLiteral("10.9.9.9"));
    ServerSettingsView::deviceFieldBinding(hub(), device.id, &Device::name).set(QStringLiteral("Playout"));
    sheet->refreshButton()->click();
    EXPECT_EQ(card->interfacePicker()->currentIndex(), -1);
    EXPECT_EQ(card->interfaceBadge()->text(), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(storedDevices(settings).first().networkInterface, QStringLiteral("10.9.9.9"));
    EXPECT_EQ(storedDevices(settings).first().name, QStringLiteral("Playout"));
    emit card->interfacePicker()->activated(0);
    EXPECT_EQ(storedDevices(settings).first().networkInterface, QString());
    EXPECT_FALSE(card->interfaceBadge()->isVisible());

    // The language switches every text of the sheet at once.
    sheet->languageButton(AppLang::en)->click();
    EXPECT_EQ(sheet->addDeviceButton()->findChildren<QLabel *>().last()->text(),
              QStringLiteral("Add device"));
    EXPECT_EQ(sheet->doneButton()->text(), QStringLiteral("Done"));
    EXPECT_EQ(card->interfacePicker()->itemText(0), QStringLiteral("Automatic (all interfaces)"));
    EXPECT_TRUE(settings.reopen()->value(QStringLiteral("hasChosenLanguage")).toBool());
}

// Scrolling the sheet with the wheel over any picker of a card, focused (as after a pick) or not, scrolls the
// sheet and never changes or stores a device.
TEST_F(ServerSettingsViewTest, TheWheelOverACardScrollsTheSheetAndChangesNoDevice)
{
    const QList<Device> devices{loopbackDevice(QStringLiteral("Playout"), DeviceType::casparCG, 5250),
                                loopbackDevice(QStringLiteral("Scherm"), DeviceType::localOutput, 0),
                                loopbackDevice(QStringLiteral("Mixer"), DeviceType::atem, 9910),
                                loopbackDevice(QStringLiteral("Prompter"), DeviceType::autoscript, 10540)};
    ServerSettingsView *sheet = openSheet(devices);
    ASSERT_NE(sheet, nullptr);
    sheet->show();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    auto *scroll = sheet->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    const QList<Device> stored = storedDevices(settings);
    ASSERT_EQ(stored.size(), devices.size());

    int turned = 0;
    for (const Device &device : devices) {
        DeviceCardView *card = sheet->card(device.id);
        ASSERT_NE(card, nullptr);
        const QList<QWidget *> controls = shownValueControls(card);
        SCOPED_TRACE(device.name.toStdString());
        ASSERT_NO_FATAL_FAILURE(turnWheelOverEach(scroll, controls, [&] {
            EXPECT_EQ(storedDevices(settings), stored) << "the wheel changed a stored device";
            EXPECT_EQ(hub()->devices(), stored);
        }));
        turned += 2 * controls.size();
    }
    // The type and interface pickers of four cards, and the screen, scaling and audio of the local output.
    EXPECT_GE(turned, 2 * 8);
}

// The password lives in the keychain, read once per presentation; a password written into the share address
// goes there too and never into the device list; removing the device deletes its item.
TEST_F(ServerSettingsViewTest, SharePasswordsLiveInTheKeychainOnly)
{
    const TimerScaleGuard keychainAtRealTime{1.0};
    Device first = loopbackDevice(QStringLiteral("Video"), DeviceType::casparCG, 5250);
    Device second = loopbackDevice(QStringLiteral("GFX"), DeviceType::casparCG, 5251);
    ServerSettingsView *sheet = openSheet({first, second});
    SmbPasswordStore *store = window->smbPasswords();
    ASSERT_TRUE(waitIdle(store));

    DeviceCardView *card = sheet->card(first.id);
    QTest::keyClicks(card->passwordField(), QStringLiteral("geheim"));
    ASSERT_TRUE(waitIdle(store));
    EXPECT_EQ(secretToolLookup(first.id), QByteArray("geheim"));

    // The share address with a password in it: nothing is stored while it is typed, and then only the
    // address; the user name and the password move to their fields.
    QSignalSpy edits(hub(), &CasparCGClient::devicesChanged);
    QLineEdit *share = sheet->card(second.id)->shareField();
    share->setFocus();
    QTest::keyClicks(share, QStringLiteral("smb://root:Secret123@127.0.0.1/media"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edits.count(), 0);
    EXPECT_FALSE(settings.reopen()->value(QStringLiteral("devices")).toByteArray().contains("Secret"));
    emit share->editingFinished();
    EXPECT_EQ(share->text(), QStringLiteral("smb://127.0.0.1/media"));
    EXPECT_EQ(sheet->card(second.id)->userField()->text(), QStringLiteral("root"));
    EXPECT_EQ(sheet->card(second.id)->passwordField()->text(), QStringLiteral("Secret123"));
    ASSERT_TRUE(waitIdle(store));
    EXPECT_EQ(secretToolLookup(second.id), QByteArray("Secret123"));
    EXPECT_EQ(storedDevices(settings).at(1).smbSharePath, QStringLiteral("smb://127.0.0.1/media"));
    EXPECT_EQ(storedDevices(settings).at(1).smbUsername, QStringLiteral("root"));
    QFile file(settings.settings()->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Secret123"));
    EXPECT_TRUE(sheet->card(second.id)->mountBadge()->isVisible());
    EXPECT_EQ(sheet->card(second.id)->mountBadgeText()->text(), QStringLiteral("Niet gemount"));

    // Closed and opened again: the passwords are read back from the keychain.
    sheet->doneButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->serverSettingsView() == nullptr; }, 5000));
    EXPECT_FALSE(window->showingServerSettings());
    sheet = openSheet({});
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sheet->card(first.id)->passwordField()->text() == QStringLiteral("geheim"); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sheet->card(second.id)->passwordField()->text() == QStringLiteral("Secret123"); },
        30000));
    EXPECT_FALSE(sheet->card(first.id)->keychainErrorText()->isVisible());

    sheet->card(first.id)->removeButton()->click();
    ASSERT_TRUE(waitIdle(store));
    EXPECT_TRUE(secretToolLookup(first.id).isEmpty());
    EXPECT_EQ(secretToolLookup(second.id), QByteArray("Secret123"));
    ServerSettingsView::removeDevice(hub(), store, second.id);
    ASSERT_TRUE(waitIdle(store));
}

// Share addresses as operators write them, typed key by key: until the field is left nothing reaches the
// settings file; then only the address is stored, the user name and a password move to their fields (an
// empty password keeps the stored one), and an address that does not parse is refused with a word on the
// card. Neither the settings file nor a saved show ever holds a password.
TEST_F(ServerSettingsViewTest, ShareAddressIsStoredWhenLeftWithoutItsPassword)
{
    const TimerScaleGuard keychainAtRealTime{1.0};
    Device device = loopbackDevice(QStringLiteral("Video"), DeviceType::casparCG, 5250);
    ServerSettingsView *sheet = openSheet({device});
    SmbPasswordStore *store = window->smbPasswords();
    ASSERT_TRUE(waitIdle(store));
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    DeviceCardView *card = sheet->card(device.id);
    QLineEdit *share = card->shareField();
    const QFile settingsFile(settings.settings()->fileName());
    const auto settingsBytes = [&] {
        QFile file(settingsFile.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    struct Case {
        const char *typed;
        // What is stored afterwards; a refused address leaves the previous values.
        const char *address;
        const char *user;
        const char *password;
        bool refused;
    };
    const Case cases[] = {
        {"smb://admin:246810@10.0.0.5/media", "smb://10.0.0.5/media", "admin", "246810", false},
        {"smb://u:pa/ss@h/s", "smb://h/s", "u", "pa/ss", false},
        {"//u:pw42x@h/s", "smb://h/s", "u", "pw42x", false},
        {"smb://admin:135790", "smb://h/s", "u", "pw42x", true},
        {"smb:/admin:135790@h2/s", "smb://h/s", "u", "pw42x", true},
        {"smb://ops:@10.0.0.7/clips", "smb://10.0.0.7/clips", "ops", "pw42x", false},
        {"smb://10.0.0.9/media", "smb://10.0.0.9/media", "ops", "pw42x", false},
    };
    const QList<QByteArray> passwords{"246810", "pa/ss", "pw42x", "135790"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        share->setFocus();
        share->selectAll();
        for (const QChar character : QString::fromUtf8(c.typed)) {
            QTest::keyClicks(share, QString(character));
            // Whatever the key set off is written from the event loop: it has its turn before the file is
            // read.
            QCoreApplication::processEvents();
            for (const QByteArray &password : passwords)
                ASSERT_FALSE(settingsBytes().contains(password)) << share->text().toStdString();
        }
        // Left for the next field.
        card->subfolderField()->setFocus();
        EXPECT_FALSE(share->hasFocus());
        EXPECT_EQ(card->shareInvalidText()->isVisibleTo(card), c.refused);
        EXPECT_EQ(share->text(), c.refused ? QString::fromUtf8(c.typed) : QString::fromUtf8(c.address));
        const Device stored = storedDevices(settings).first();
        EXPECT_EQ(stored.smbSharePath, QString::fromUtf8(c.address));
        EXPECT_EQ(stored.smbUsername, QString::fromUtf8(c.user));
        EXPECT_EQ(card->userField()->text(), QString::fromUtf8(c.user));
        EXPECT_EQ(card->passwordField()->text(), QString::fromUtf8(c.password));
        ASSERT_TRUE(waitIdle(store));
        EXPECT_EQ(secretToolLookup(device.id), QByteArray(c.password));
    }
    EXPECT_EQ(card->shareInvalidText()->text(),
              QStringLiteral("Ongeldig SMB pad: niet opgeslagen. Schrijf het als smb://server/share."));

    // A password still in the field when the sheet closes moves as well; the show saved afterwards holds
    // none of them.
    share->setFocus();
    share->selectAll();
    QTest::keyClicks(share, QStringLiteral("smb://late:s3cr3t@10.0.0.8/media"));
    sheet->doneButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->serverSettingsView() == nullptr; }, 5000));
    ASSERT_TRUE(waitIdle(store));
    EXPECT_EQ(secretToolLookup(device.id), QByteArray("s3cr3t"));
    EXPECT_EQ(storedDevices(settings).first().smbSharePath, QStringLiteral("smb://10.0.0.8/media"));
    const QByteArray showFile = makeShowFile(*window->viewModel()).toJson();
    EXPECT_TRUE(showFile.contains("smb://10.0.0.8/media"));
    for (const QByteArray &password : passwords + QList<QByteArray>{"s3cr3t"}) {
        EXPECT_FALSE(settingsBytes().contains(password)) << password.toStdString();
        EXPECT_FALSE(showFile.contains(password)) << password.toStdString();
    }
    ServerSettingsView::removeDevice(hub(), store, device.id);
    ASSERT_TRUE(waitIdle(store));
}

// Runs itself again in a session whose bus offers no Secret Service: the card says the password was not
// stored, and nothing of it is written anywhere.
TEST_F(ServerSettingsViewTest, WithoutAKeychainTheCardSaysSoAndStoresNothing)
{
    const char *childVariable = "LUMASTAGE_SETTINGS_NO_KEYCHAIN_CHILD";
    if (qEnvironmentVariableIsSet(childVariable)) {
        Device device = loopbackDevice(QStringLiteral("Video"), DeviceType::casparCG, 5250);
        ServerSettingsView *sheet = openSheet({device});
        DeviceCardView *card = sheet->card(device.id);
        QTest::keyClicks(card->passwordField(), QStringLiteral("geheim"));
        ASSERT_TRUE(waitIdle(window->smbPasswords()));
        EXPECT_TRUE(card->keychainErrorText()->isVisibleTo(card));
        EXPECT_EQ(card->passwordField()->text(), QStringLiteral("geheim"));
        QFile file(settings.settings()->fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("geheim"));
        return;
    }
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), scratch.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("nobody-listens")));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ServerSettingsViewTest.WithoutAKeychain*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("geheim"))) << output.toStdString();
}

// The screen picker lists the screens other than the primary one: on an X display of three screens of its
// own, and on the test session's single-screen display.
TEST(ServerSettingsViewScreensTest, ScreenPickerListsTheExternalScreens)
{
    const char *childVariable = "LUMASTAGE_SETTINGS_SCREENS_CHILD";
    if (qEnvironmentVariableIsSet(childVariable)) {
        TempSettings settings;
        Device output = loopbackDevice(QStringLiteral("Beamer"), DeviceType::localOutput, 0);
        output.screenIndex = 0;
        settings.settings()->setValue(QStringLiteral("devices"), devicesToJson({output}));
        SystemEngineClock clock;
        CueListViewModel model(settings.settings(), &clock);
        StreamDeckManager decks(settings.settings(), std::make_shared<HidapiTransport>());
        SmbPasswordStore passwords;
        ServerSettingsView sheet(
            {model.casparClient(), &decks, &model, nullptr, &passwords, settings.settings()});
        sheet.show();
        DeviceCardView *card = sheet.card(output.id);
        ASSERT_NE(card, nullptr);
        QTextStream out(stdout);
        for (int index = 0; index < card->screenPicker()->count(); ++index)
            out << "entry=" << card->screenPicker()->itemText(index) << "\n";
        out << "picker=" << card->screenPicker()->isVisible()
            << " warning=" << card->noScreensWarning()->isVisible() << " "
            << card->findChild<QLabel *>(QStringLiteral("noScreensText"))->text() << "\n";
        out.flush();
        // Choosing the first external screen stores its position.
        if (card->screenPicker()->count() > 0) {
            emit card->screenPicker()->activated(0);
            EXPECT_EQ(model.casparClient()->devices().first().screenIndex, 0);
        }
        return;
    }
    // A display of three screens of our own, besides the session's single-screen one.
    PrivateXServer xserver(
        {QStringLiteral("1280x720x24"), QStringLiteral("1920x1080x24"), QStringLiteral("1024x768x24")});
    const QString threeScreens = xserver.display();
    ASSERT_FALSE(threeScreens.isEmpty()) << "Xvfb did not start";

    struct Case {
        const char *label;
        QString display;
        const char *expected;
    };
    for (const Case &c :
         {Case{"three screens", threeScreens,
               "entry=Scherm 1 \u2014 1920\u00D71080\nentry=Scherm 2 \u2014 1024\u00D7768\npicker=1 "
               "warning=0"},
          Case{"LUMASTAGE_SINGLE_SCREEN_DISPLAY", qEnvironmentVariable("LUMASTAGE_SINGLE_SCREEN_DISPLAY"),
               "picker=0 warning=1 Geen externe schermen gevonden"}}) {
        SCOPED_TRACE(c.label);
        const QString display = c.display;
        ASSERT_FALSE(display.isEmpty()) << c.label << " is not set: run under scripts/with-test-services.sh";
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ServerSettingsViewScreensTest.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QString::fromUtf8(c.expected))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("entry=Scherm 3"))) << output.toStdString();
    }
}

// One card of each type as the operator sees them. With LUMASTAGE_SCREENSHOT_DIR set the sheet is written
// there as PNG files, scrolled to each card.
TEST_F(ServerSettingsViewTest, ScreenshotOfOneCardOfEachType)
{
    QList<Device> devices;
    for (DeviceType type : allCases<DeviceType>()) {
        Device device = loopbackDevice(ServerSettingsView::defaultDeviceName(devices, type), type, 5250);
        device.port = ServerSettingsView::defaultPort(type);
        if (type == DeviceType::casparCG)
            device.smbSharePath = QStringLiteral("smb://10.0.0.10/media");
        if (type == DeviceType::atem)
            device.connectionType = ConnectionType::udp;
        devices.append(device);
    }
    ServerSettingsView *sheet = openSheet(devices);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    ASSERT_EQ(sheet->cards().size(), 6);
    for (DeviceCardView *card : sheet->cards()) {
        // Every label shows its whole text.
        for (QLabel *label : card->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(sheet) || label->wordWrap() || label->text().isEmpty())
                continue;
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    // The audio picker: the system default first, then the sound server's outputs, each stored by its id.
    QComboBox *audio = sheet->cards().last()->audioPicker();
    ASSERT_GE(audio->count(), 1);
    EXPECT_EQ(audio->itemText(0), QStringLiteral("Systeemstandaard"));
    if (audio->count() > 1) {
        emit audio->activated(1);
        EXPECT_EQ(storedDevices(settings).last().audioOutputDeviceID, audio->itemData(1).toString());
        EXPECT_NE(audio->itemData(1).toString(), audio->itemText(1));
    }
    const QString directory = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        return;
    auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
    ASSERT_NE(scroll, nullptr);
    int index = 0;
    for (DeviceCardView *card : sheet->cards()) {
        scroll->ensureWidgetVisible(card, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet->grab().save(QStringLiteral("%1/settings-%2.png").arg(directory).arg(index++)));
    }
    scroll->ensureWidgetVisible(sheet->streamDeckSettings(), 0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->grab().save(QStringLiteral("%1/settings-streamdeck.png").arg(directory)));
}

// ATEM auto-detect against the test session's avahi-daemon: all ATEM cards share the sheet's search, "Use"
// fills in only its own card's device, and a new presentation starts without the switchers found before.
TEST_F(ServerSettingsViewTest, AtemAutoDetectFillsInOneCardsDevice)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS"))
        << "no private system bus: run the tests under scripts/with-test-services.sh";
    const QString name = QStringLiteral("Studio ATEM ") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QProcess publication;
    publication.setProcessChannelMode(QProcess::MergedChannels);
    publication.start(QStringLiteral("avahi-publish"),
                      {QStringLiteral("-s"), name, QStringLiteral("_blackmagic._tcp"), QStringLiteral("9910"),
                       QStringLiteral("class=AtemSwitcher")});
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return said.append(publication.readAll()).contains("Established under name"); }, 10000))
        << said.toStdString();

    Device first = loopbackDevice(QStringLiteral("Mixer"), DeviceType::atem, 4000, ConnectionType::udp);
    Device second = loopbackDevice(QStringLiteral("Backup"), DeviceType::atem, 4001, ConnectionType::udp);
    ServerSettingsView *sheet = openSheet({first, second});
    DeviceCardView *firstCard = sheet->card(first.id);
    DeviceCardView *secondCard = sheet->card(second.id);
    EXPECT_EQ(firstCard->atemDetectText()->text(), QStringLiteral("Auto-detect ATEM"));
    EXPECT_FALSE(firstCard->atemFoundText()->isVisibleTo(firstCard));

    firstCard->atemDetectButton()->click();
    EXPECT_FALSE(secondCard->atemDetectButton()->isEnabled());
    EXPECT_TRUE(secondCard->atemSearchSpinner()->isVisibleTo(secondCard));
    EXPECT_EQ(secondCard->atemDetectText()->text(), QStringLiteral("Zoeken..."));
    const auto rowOf = [&](DeviceCardView *card) -> QPushButton * {
        for (const DiscoveredATEM &found : sheet->atemDiscovery()->discoveredDevices()) {
            if (found.name == name)
                return card->discoveredATEMRow(found.id);
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(firstCard) && rowOf(secondCard); }, 10000));
    EXPECT_TRUE(rowOf(firstCard)->isVisibleTo(firstCard));
    const int count = int(sheet->atemDiscovery()->discoveredDevices().size());
    EXPECT_EQ(secondCard->atemFoundText()->text(), QStringLiteral("%1 gevonden").arg(count));

    rowOf(firstCard)->click();
    const QList<Device> stored = storedDevices(settings);
    EXPECT_EQ(stored.at(0).host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored.at(0).port, 9910);
    EXPECT_EQ(stored.at(0).name, name);
    EXPECT_EQ(stored.at(0).connectionType, ConnectionType::udp);
    EXPECT_EQ(stored.at(1), second);
    EXPECT_EQ(firstCard->nameField()->text(), name);
    EXPECT_TRUE(rowOf(firstCard)
                    ->findChild<QLabel *>(QStringLiteral("switcherCheck"))
                    ->isVisibleTo(rowOf(firstCard)));
    // The second card's host is the same address as typed by hand: it shows the check mark too.
    EXPECT_TRUE(rowOf(secondCard)
                    ->findChild<QLabel *>(QStringLiteral("switcherCheck"))
                    ->isVisibleTo(rowOf(secondCard)));

    if (const QString directory = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR"); !directory.isEmpty()) {
        sheet->show();
        sheet->findChild<QScrollArea *>(QStringLiteral("settingsScroll"))
            ->ensureWidgetVisible(firstCard, 0, 0);
        // The rows that were found make the card taller; nothing in it may be squeezed once it is laid out.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return firstCard->hostField()->height() >= firstCard->hostField()->sizeHint().height(); },
            5000));
        EXPECT_TRUE(sheet->grab().save(directory + QStringLiteral("/settings-atem-found.png")));
    }

    sheet->doneButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->serverSettingsView() == nullptr; }, 5000));
    sheet = openSheet(storedDevices(settings));
    EXPECT_TRUE(sheet->atemDiscovery()->discoveredDevices().isEmpty());
    EXPECT_EQ(sheet->card(first.id)->discoveredATEMRow(QString()), nullptr);
    publication.terminate();
    publication.waitForFinished(5000);
}

// Runs itself again with a system bus that nobody serves, so there is no Avahi daemon: the auto-detect row
// says that the search cannot run and why, and the button can be pressed again.
TEST_F(ServerSettingsViewTest, AtemAutoDetectWithoutAvahiSaysWhy)
{
    const char *childVariable = "LUMASTAGE_SETTINGS_NO_AVAHI_CHILD";
    if (qEnvironmentVariableIsSet(childVariable)) {
        Device device = loopbackDevice(QStringLiteral("Mixer"), DeviceType::atem, 9910, ConnectionType::udp);
        ServerSettingsView *sheet = openSheet({device});
        DeviceCardView *card = sheet->card(device.id);
        EXPECT_FALSE(card->atemDetectFailureText()->isVisibleTo(card));
        card->atemDetectButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->atemDetectFailureText()->isVisibleTo(card); }, 10000));
        const QString reason = sheet->atemDiscovery()->failureReason();
        EXPECT_EQ(reason, QStringLiteral("Daemon not running"));
        EXPECT_EQ(card->atemDetectFailureText()->text(), QStringLiteral("Zoeken kan niet: ") + reason);
        EXPECT_TRUE(card->atemDetectButton()->isEnabled());
        EXPECT_EQ(card->atemDetectText()->text(), QStringLiteral("Auto-detect ATEM"));
        sheet->languageButton(AppLang::en)->click();
        EXPECT_EQ(card->atemDetectFailureText()->text(), QStringLiteral("Cannot search: ") + reason);
        return;
    }
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("nobody-listens")));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ServerSettingsViewTest.AtemAutoDetectWithoutAvahi*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

// A change of one device, in its link state or in the list, touches that device's card alone: no other
// card is polished or painted again, and no style sheet is set on any card (with hundreds of devices each
// such pass over every card froze the window for seconds).
TEST_F(ServerSettingsViewTest, OneDevicesChangeTouchesOnlyItsOwnCard)
{
    LoopbackTcpPeer peer;
    peer.setReplies({});
    Device live = loopbackDevice(QStringLiteral("Live"), DeviceType::casparCG, peer.port());
    Device atem = loopbackDevice(QStringLiteral("Mixer"), DeviceType::atem, 9910, ConnectionType::udp, false);
    Device spare =
        loopbackDevice(QStringLiteral("Spare"), DeviceType::casparCG, 5250, ConnectionType::tcp, false);
    spare.smbSharePath = QStringLiteral("smb://10.0.0.10/media");
    live.smbSharePath = spare.smbSharePath;
    ServerSettingsView *sheet = openSheet({live, atem, spare});
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QTest::qWait(200);

    // Counts, per card, the style changes (a style sheet set on it or on anything in it) and the paints.
    class CardEvents : public QObject {
    public:
        QHash<QUuid, int> styleChanges;
        QHash<QUuid, int> paints;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::StyleChange && event->type() != QEvent::Paint)
                return false;
            for (QObject *object = watched; object; object = object->parent()) {
                if (auto *card = qobject_cast<DeviceCardView *>(object)) {
                    (event->type() == QEvent::Paint ? paints : styleChanges)[card->deviceID()] += 1;
                    break;
                }
            }
            return false;
        }
    };

    struct Step {
        const char *label;
        std::function<void()> change;
        std::function<bool()> done;
    };
    const std::vector<Step> steps{
        {"its link comes up", [&] { sheet->reconnectButton()->click(); },
         [&] { return sheet->card(live.id)->statusText()->text() == QStringLiteral("Connected"); }},
        {"its link goes down with an error",
         [&] {
             peer.stopListening();
             peer.closeConnections();
         },
         [&] { return sheet->card(live.id)->errorStrip()->isVisible(); }},
        {"its name is edited",
         [&] {
             ServerSettingsView::deviceFieldBinding(hub(), live.id, &Device::name).set(QStringLiteral("Air"));
         },
         [&] { return sheet->card(live.id)->nameField()->text() == QStringLiteral("Air"); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        CardEvents events;
        qApp->installEventFilter(&events);
        step.change();
        ASSERT_TRUE(QTest::qWaitFor(step.done, 10000));
        QTest::qWait(200);
        qApp->removeEventFilter(&events);
        for (const QUuid &id : {live.id, atem.id, spare.id})
            EXPECT_EQ(events.styleChanges.value(id), 0) << sheet->card(id)->nameField()->text().toStdString();
        EXPECT_GT(events.paints.value(live.id), 0);
        EXPECT_EQ(events.paints.value(atem.id), 0);
        EXPECT_EQ(events.paints.value(spare.id), 0);
    }
}

// An Autoscript card shows the MOS information always, and the live status of its MOS client only while the
// hub holds one (after Reconnect), following the client's text.
TEST_F(ServerSettingsViewTest, PrompterCardFollowsItsMosClient)
{
    LoopbackPrompter prompter;
    Device device = loopbackDevice(QStringLiteral("Prompter"), DeviceType::autoscript, prompter.lowerPort());
    ServerSettingsView *sheet = openSheet({device});
    DeviceCardView *card = sheet->card(device.id);
    EXPECT_TRUE(card->mosInfo()->isVisibleTo(card));
    EXPECT_FALSE(card->mosStatusRow()->isVisibleTo(card));

    sheet->reconnectButton()->click();
    ASSERT_TRUE(card->mosStatusRow()->isVisibleTo(card));
    AutoscriptClient *client = hub()->autoscriptClients().value(device.id);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.isUpperConnected(); }, 10000));
    prompter.connectLower();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return card->statusText()->text() == QStringLiteral("Connected") &&
                   card->mosStatusText()->text() == client->statusMessage();
        },
        10000))
        << card->mosStatusText()->text().toStdString() << " / " << client->statusMessage().toStdString();
    EXPECT_FALSE(card->mosStatusText()->text().isEmpty());
}

// A deck that may not be opened raises the alert over the main window, with the remedy on Linux.
TEST_F(ServerSettingsViewTest, RefusedStreamDeckRaisesTheAlertOverTheWindow)
{
    ContentView &view = mainWindow();
    emit view.streamDeckManager()->inputMonitoringAlertRequested();
    emit view.streamDeckManager()->inputMonitoringAlertRequested();
    const QList<QMessageBox *> alerts = view.findChildren<QMessageBox *>();
    ASSERT_EQ(alerts.size(), 1);
    QMessageBox *alert = alerts.first();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), StreamDeckManager::inputMonitoringAlertMessage());
    EXPECT_EQ(alert->informativeText(), StreamDeckManager::inputMonitoringAlertText());
    QStringList buttons;
    for (QAbstractButton *button : alert->buttons())
        buttons.append(button->text());
    EXPECT_TRUE(buttons.contains(QStringLiteral("Open Instellingen")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Later")));
}

// A long device list opens with its first cards; the rest are built on later turns of the event loop. A
// device added meanwhile gets its card at once, and every card, built early or late, sits in list order
// and edits its own device; a removed device's card goes even before it was built.
TEST_F(ServerSettingsViewTest, CardsBuiltLaterAppearInOrderAndEditTheirOwnDevice)
{
    QList<Device> devices;
    for (int index = 0; index < 30; ++index)
        devices.append(loopbackDevice(QStringLiteral("Server %1").arg(index + 1),
                                      index % 3 == 1 ? DeviceType::atem : DeviceType::casparCG, 5250,
                                      ConnectionType::tcp, false));
    ServerSettingsView *sheet = openSheet(devices);
    sheet->show();
    ASSERT_TRUE(sheet->buildingCards());
    ASSERT_LT(sheet->cards().size(), devices.size());
    ASSERT_FALSE(sheet->cards().isEmpty());
    EXPECT_EQ(sheet->card(devices.last().id), nullptr);

    // Before the list is complete: one device added, one not yet shown removed.
    sheet->addDeviceButton()->click();
    const QUuid added = hub()->devices().last().id;
    ASSERT_NE(sheet->card(added), nullptr);
    EXPECT_EQ(sheet->cards().last(), sheet->card(added));
    ServerSettingsView::removeDevice(hub(), nullptr, devices.at(20).id);
    devices.removeAt(20);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->buildingCards(); }, 60000));
    const QList<DeviceCardView *> cards = sheet->cards();
    ASSERT_EQ(cards.size(), devices.size() + 1);
    for (int index = 0; index < devices.size(); ++index) {
        ASSERT_EQ(cards.at(index)->deviceID(), devices.at(index).id) << index;
        EXPECT_EQ(cards.at(index)->nameField()->text(), devices.at(index).name) << index;
        EXPECT_EQ(cards.at(index)->atemAutoDetect()->isVisibleTo(cards.at(index)),
                  devices.at(index).deviceType == DeviceType::atem)
            << index;
    }
    EXPECT_EQ(cards.last()->deviceID(), added);

    // The last card built late edits its own device, and a later edit elsewhere reaches it.
    DeviceCardView *late = sheet->card(devices.last().id);
    late->hostField()->setText(QStringLiteral("10.0.0.9"));
    emit late->hostField()->textEdited(QStringLiteral("10.0.0.9"));
    const QList<Device> stored = storedDevices(settings);
    ASSERT_EQ(stored.size(), devices.size() + 1);
    EXPECT_EQ(stored.at(devices.size() - 1).host, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(stored.at(devices.size() - 2).host, devices.at(devices.size() - 2).host);
    ServerSettingsView::deviceFieldBinding(hub(), devices.last().id, &Device::name)
        .set(QStringLiteral("Late"));
    EXPECT_EQ(late->nameField()->text(), QStringLiteral("Late"));
}

// A sheet closed while its cards are still being built takes every card with it: none is left to answer a
// later screen or password change for a sheet that is gone.
TEST_F(ServerSettingsViewTest, ASheetClosedWhileBuildingLeavesNoCardBehind)
{
    QList<Device> devices;
    for (int index = 0; index < 60; ++index)
        devices.append(loopbackDevice(QStringLiteral("Server %1").arg(index + 1), DeviceType::casparCG, 5250,
                                      ConnectionType::tcp, false));
    const auto cardsAlive = [] {
        qsizetype count = 0;
        for (QWidget *widget : QApplication::allWidgets())
            count += qobject_cast<DeviceCardView *>(widget) ? 1 : 0;
        return count;
    };
    QPointer<ServerSettingsView> sheet = openSheet(devices);
    sheet->show();
    // Until some cards are built but wait to be put in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sheet->buildingCards() && cardsAlive() > sheet->cards().size(); }, 20000));

    sheet->done(QDialog::Accepted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 20000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(cardsAlive(), 0);
}
