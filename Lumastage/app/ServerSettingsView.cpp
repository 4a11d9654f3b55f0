/*
 * Builds the device settings sheet: one card per device, the Stream Deck settings, an add button,
 * a language section and a footer. The devices live in the CasparCGClient's list. Each edit copies
 * that list, changes one device found by id, and writes it back with setDevices, whose
 * devicesChanged comes back here as syncCards. Cards are built gradually. syncCards builds up to
 * eight, then a zero-interval single-shot timer runs buildMoreCards once per event-loop turn,
 * staging hidden cards and handing them to placeCards in groups. placeCards keeps m_cards and the
 * layout in the list's order. Closing the sheet through done(int) first commits each built card's
 * share field.
 */
#include "ServerSettingsView.h"

#include "DeviceCardView.h"
#include "SettingsStyle.h"
#include "SmbPasswordStore.h"
#include "devices/ATEMDiscovery.h"
#include "remote/StreamDeckSettingsView.h"
#include "views/style/FormWheelRule.h"
#include "views/style/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

// The trailing space lets a count follow directly, as in "ATEM 2".
QString namePrefix(DeviceType type)
{
    switch (type) {
    case DeviceType::casparCG:
        return QStringLiteral("CasparCG ");
    case DeviceType::atem:
        return QStringLiteral("ATEM ");
    case DeviceType::cerebrum:
        return QStringLiteral("Cerebrum ");
    case DeviceType::kFrame:
        return QStringLiteral("K-Frame ");
    case DeviceType::autoscript:
        return QStringLiteral("Autoscript ");
    case DeviceType::localOutput:
        return QStringLiteral("Lokale Output ");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

// Renders at twice the side and marks a pixel ratio of 2, so a 14-point icon is drawn from a
// 28-pixel image and stays sharp on high-density screens.
QIcon symbolIcon(const QString &symbol, const QColor &colour, int side)
{
    QPixmap pixmap = QPixmap::fromImage(SymbolIcons::image(symbol, QSize(side * 2, side * 2), colour));
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

// The add-device button: its outline is dashed, which a style sheet cannot draw.
class DashedButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The base class's painting is not called. The button's plus sign and text are child labels in
    // the layout set on it, so this draws only the outline and the pressed tint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(namedColor(NamedColor::green, 0.3), 2);
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        // Inset by one pixel so that the two-pixel pen stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        if (isDown())
            painter.fillRect(rect().adjusted(2, 2, -2, -2), namedColor(NamedColor::green, 0.08));
    }
};

QPushButton *footerButton(const QString &symbol, const QColor &textColour, const QColor &background,
                          int horizontalPadding)
{
    auto *button = new QPushButton;
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(SettingsStyle::bodySize, QFont::Medium));
    button->setIcon(symbolIcon(symbol, textColour, 14));
    button->setIconSize(QSize(14, 14));
    // The pressed state uses the same background darkened to 130 %.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                         " border-radius: 8px; padding: 10px %3px; }"
                                         "QPushButton:pressed { background: %4; }")
                              .arg(cssColor(textColour), cssColor(background))
                              .arg(horizontalPadding)
                              .arg(cssColor(background.darker(130))));
    return button;
}

} // namespace

ServerSettingsView::ServerSettingsView(Services services, QWidget *parent)
    : QDialog(parent), m_services(services), m_appLanguage(AppLanguage::shared())
{
    setObjectName(QStringLiteral("serverSettingsView"));
    FormWheelRule::install();
    setWindowModality(Qt::WindowModal);
    setFixedSize(600, 650);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // Black at 30 % over the main window's navy.
    palette.setColor(QPalette::Window, QColor(3, 6, 20));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(10, 14, 32));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(24, 28, 46));
    palette.setColor(QPalette::ButtonText, Qt::white);
    setPalette(palette);

    if (m_services.passwords)
        m_services.passwords->beginPresentation();
    m_atemDiscovery = new ATEMDiscovery(this);
    // Each start queues one call to buildMoreCards on the next event-loop turn. While this timer
    // is active, buildingCards() reports true.
    m_cardBuilder = new QTimer(this);
    m_cardBuilder->setSingleShot(true);
    m_cardBuilder->setInterval(0);
    connect(m_cardBuilder, &QTimer::timeout, this, &ServerSettingsView::buildMoreCards);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    m_title = SettingsStyle::label(
        QString(), appFont(SettingsStyle::title2Size, QFont::DemiBold, FontDesign::rounded), Qt::white);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(4, 0, 4, 0);
    stack->setSpacing(16);
    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(16);
    stack->addLayout(m_cardsLayout);

    m_streamDeckSettings = new StreamDeckSettingsView(m_services.streamDeckManager, m_services.viewModel);
    stack->addWidget(m_streamDeckSettings);

    m_addButton = new DashedButton;
    m_addButton->setObjectName(QStringLiteral("addDeviceButton"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    auto *addRow = new QHBoxLayout(m_addButton);
    addRow->setContentsMargins(20, 12, 20, 12);
    addRow->setSpacing(8);
    addRow->addStretch();
    auto *plus = new QLabel;
    plus->setPixmap(
        symbolIcon(QStringLiteral("plus.circle.fill"), namedColor(NamedColor::green), 18).pixmap(18, 18));
    addRow->addWidget(plus);
    m_addLabel = SettingsStyle::label(
        QString(), appFont(SettingsStyle::calloutSize, QFont::DemiBold, FontDesign::rounded),
        namedColor(NamedColor::green));
    addRow->addWidget(m_addLabel);
    addRow->addStretch();
    m_addButton->setMinimumHeight(44);
    connect(m_addButton, &QPushButton::clicked, this, [this, scroll] {
        // When the card is not built yet, placeCards with a limit of 0 builds no other card, but
        // it still builds this wanted one.
        const QUuid added = addDevice(m_services.casparClient);
        // Behind cards still waiting to be built, the new one is built now: the operator is shown it.
        if (!m_cards.contains(added))
            placeCards(0, QDeadlineTimer::Forever, added);
        // The new card is laid out by the next pass of the event loop; it is shown then.
        const QPointer<DeviceCardView> card = m_cards.value(added);
        // The card is held by QPointer, so a card deleted before this deferred call is not
        // scrolled to.
        QTimer::singleShot(0, scroll, [scroll, card] {
            if (card)
                scroll->ensureWidgetVisible(card, 0, 0);
        });
    });
    stack->addWidget(m_addButton);

    stack->addWidget(buildLanguageSection());
    stack->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    column->addWidget(buildFooter());

    CasparCGClient *hub = m_services.casparClient;
    // Every device edit made through setDevices comes back here and redraws the cards.
    connect(hub, &CasparCGClient::devicesChanged, this, &ServerSettingsView::syncCards);
    connect(hub, &CasparCGClient::connectionStatesChanged, this, [this] {
        // builtCards includes staged cards, so cards not yet in the layout also get the new state.
        for (DeviceCardView *card : builtCards())
            card->refreshStatus();
    });
    connect(hub, &CasparCGClient::connectionErrorsChanged, this, [this] {
        for (DeviceCardView *card : builtCards())
            card->refreshStatus();
    });
    connect(&m_appLanguage, &AppLanguage::currentChanged, this, &ServerSettingsView::retranslate);

    refreshInterfaces();
    syncCards();
    // Runs last because the labels above were created with empty text.
    retranslate();
}

ServerSettingsView::~ServerSettingsView()
{
    // Cards waiting to be put in have no parent yet, and they listen to things that outlive the sheet.
    qDeleteAll(m_stagedCards);
}

// --- Device edits ---------------------------------------------------------------------------------------

const Device &ServerSettingsView::bindingDefaults()
{
    // Built once: a Device with a null id and an empty name. Its other fields are what a binding
    // reads when its id finds no device, e.g. portText of an unknown id gives this device's port.
    static const Device defaults = [] {
        Device device;
        device.id = QUuid();
        device.name.clear();
        return device;
    }();
    return defaults;
}

const Device *ServerSettingsView::findDevice(const CasparCGClient *hub, const QUuid &id)
{
    // The first device with the id wins, and null is returned when none has it.
    for (const Device &device : hub->devices()) {
        if (device.id == id)
            return &device;
    }
    return nullptr;
}

void ServerSettingsView::writeDevice(CasparCGClient *hub, const QUuid &id,
                                     const std::function<void(Device &)> &edit)
{
    // Copy, edit, write back: only the first match is edited, setDevices runs once, and a missing
    // id writes nothing.
    QList<Device> devices = hub->devices();
    for (Device &device : devices) {
        if (device.id == id) {
            edit(device);
            hub->setDevices(devices);
            return;
        }
    }
}

ServerSettingsView::Binding<DeviceType> ServerSettingsView::deviceTypeBinding(CasparCGClient *hub,
                                                                              const QUuid &id)
{
    Binding<DeviceType> binding = deviceFieldBinding(hub, id, &Device::deviceType);
    // The setter is replaced, so a type change also resets the port, the connection type and the
    // name.
    binding.set = [hub, id](const DeviceType &type) { applyDeviceType(hub, id, type); };
    return binding;
}

ServerSettingsView::Binding<QString> ServerSettingsView::portBinding(CasparCGClient *hub, const QUuid &id)
{
    return {[hub, id] { return portText(hub, id); },
            [hub, id](const QString &text) { setPortText(hub, id, text); }};
}

qint64 ServerSettingsView::defaultPort(DeviceType type)
{
    switch (type) {
    case DeviceType::casparCG:
        return 5250;
    case DeviceType::atem:
        return 9910;
    case DeviceType::cerebrum:
        return 8080;
    case DeviceType::kFrame:
        return 2000;
    case DeviceType::autoscript:
        return 10540;
    case DeviceType::localOutput:
        return 0;
    }
    return 0;
}

void ServerSettingsView::applyDeviceType(CasparCGClient *hub, const QUuid &id, DeviceType type)
{
    // A missing id returns before any of the four writes. Each write goes through setDevices on
    // its own, so devicesChanged can fire once per field.
    if (!findDevice(hub, id))
        return;
    writeField(hub, id, &Device::deviceType, type);
    writeField(hub, id, &Device::port, defaultPort(type));
    writeField(hub, id, &Device::connectionType,
               type == DeviceType::atem ? ConnectionType::udp : ConnectionType::tcp);
    // Counted after the type is stored: the device is one of its own type now.
    writeField(hub, id, &Device::name, defaultDeviceName(hub->devices(), type));
}

QString ServerSettingsView::portText(const CasparCGClient *hub, const QUuid &id)
{
    const Device *device = findDevice(hub, id);
    return QString::number(device ? device->port : bindingDefaults().port);
}

void ServerSettingsView::setPortText(CasparCGClient *hub, const QUuid &id, const QString &text)
{
    // Non-digits are dropped: "52 50" becomes "5250", while "abc" leaves nothing and the port is
    // unchanged.
    QString digits;
    for (const QChar character : text) {
        if (character.isDigit())
            digits.append(character);
    }
    if (digits.isEmpty())
        return;
    // Digits of other scripts are kept above but do not parse: the port then stays as it was.
    bool ok = false;
    // A digit string too long for qint64 also fails here and leaves the port as it was.
    const qint64 port = digits.toLongLong(&ok, 10);
    for (const QChar character : digits) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            ok = false;
    }
    if (!ok)
        return;
    writeField(hub, id, &Device::port, port);
}

QString ServerSettingsView::defaultDeviceName(const QList<Device> &devices, DeviceType type)
{
    // Counts devices of that type already in the list: with two CasparCG devices, the name is
    // "CasparCG 3".
    const auto count = std::count_if(devices.begin(), devices.end(),
                                     [type](const Device &device) { return device.deviceType == type; });
    return namePrefix(type) + QString::number(count + 1);
}

QUuid ServerSettingsView::addDevice(CasparCGClient *hub)
{
    // The name is counted before the device is appended, so the first CasparCG device gets
    // "CasparCG 1".
    Device device;
    device.id = QUuid::createUuid();
    device.name = defaultDeviceName(hub->devices(), DeviceType::casparCG);
    device.deviceType = DeviceType::casparCG;
    device.host = QStringLiteral("localhost");
    device.port = 5250;
    device.connectionType = ConnectionType::tcp;
    device.isEnabled = true;
    device.networkInterface.clear();
    device.screenIndex = 0;
    device.scalingMode = ScalingMode::aspectFit;
    device.smbSharePath.clear();
    device.smbUsername.clear();
    device.smbMediaSubfolder.clear();
    device.audioOutputDeviceID.clear();
    QList<Device> devices = hub->devices();
    devices.append(device);
    hub->setDevices(devices);
    return device.id;
}

void ServerSettingsView::useDiscoveredATEM(CasparCGClient *hub, const QUuid &id,
                                           const DiscoveredATEM &switcher)
{
    // The host goes through the field binding. The port and name are written only if the device
    // still exists afterwards.
    deviceFieldBinding(hub, id, &Device::host).set(switcher.host);
    if (!findDevice(hub, id))
        return;
    writeField(hub, id, &Device::port, qint64(switcher.port));
    writeField(hub, id, &Device::name, switcher.name);
}

void ServerSettingsView::removeDevice(CasparCGClient *hub, SmbPasswordStore *passwords, const QUuid &id)
{
    QList<Device> devices = hub->devices();
    // Only the first device with the id is removed, after it has been disconnected.
    for (qsizetype index = 0; index < devices.size(); ++index) {
        if (devices.at(index).id != id)
            continue;
        hub->disconnect(devices.at(index));
        devices.removeAt(index);
        hub->setDevices(devices);
        // The password of a device that is gone would otherwise stay in the keychain for good.
        if (passwords)
            passwords->removePassword(id);
        return;
    }
}

// --- The sheet ------------------------------------------------------------------------------------------

QWidget *ServerSettingsView::buildLanguageSection()
{
    auto *section = new QWidget;
    SettingsStyle::frame(section, QStringLiteral("languageSection"), namedColor(NamedColor::white, 0.03),
                         namedColor(NamedColor::white, 0.08), 10);
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *globe = new QLabel;
    globe->setPixmap(
        symbolIcon(QStringLiteral("globe"), namedColor(NamedColor::white, 0.85), 14).pixmap(14, 14));
    titleRow->addWidget(globe);
    m_languageTitle = SettingsStyle::label(
        QString(), appFont(SettingsStyle::headlineSize, QFont::DemiBold, FontDesign::rounded),
        namedColor(NamedColor::white, 0.85));
    titleRow->addWidget(m_languageTitle);
    titleRow->addStretch();
    stack->addLayout(titleRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    const auto makeButton = [this](AppLang language, const QString &flag, const QString &name) {
        auto *button = new QPushButton(flag + QStringLiteral("  ") + name);
        // The object name follows the language, so each button can be found by name.
        button->setObjectName(language == AppLang::nl ? QStringLiteral("languageNl")
                                                      : QStringLiteral("languageEn"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(appFont(SettingsStyle::bodySize));
        connect(button, &QPushButton::clicked, this, [this, language] { selectLanguage(language); });
        return button;
    };
    m_dutchButton =
        makeButton(AppLang::nl, QStringLiteral("\U0001F1F3\U0001F1F1"), QStringLiteral("Nederlands"));
    m_englishButton =
        makeButton(AppLang::en, QStringLiteral("\U0001F1EC\U0001F1E7"), QStringLiteral("English"));
    buttons->addWidget(m_dutchButton);
    buttons->addWidget(m_englishButton);
    buttons->addStretch();
    stack->addLayout(buttons);
    return section;
}

QWidget *ServerSettingsView::buildFooter()
{
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_refreshButton =
        footerButton(QStringLiteral("arrow.triangle.2.circlepath"), namedColor(NamedColor::white, 0.8),
                     namedColor(NamedColor::white, 0.1), 16);
    m_refreshButton->setObjectName(QStringLiteral("refreshInterfacesButton"));
    m_reconnectButton =
        footerButton(QStringLiteral("arrow.clockwise"), Qt::black, namedColor(NamedColor::orange), 20);
    m_reconnectButton->setObjectName(QStringLiteral("reconnectButton"));
    m_doneButton = footerButton(QStringLiteral("checkmark"), Qt::black, namedColor(NamedColor::green), 20);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    // Return closes the sheet, except in a field that takes Return itself.
    m_doneButton->setDefault(true);
    m_refreshButton->setAutoDefault(false);
    m_reconnectButton->setAutoDefault(false);
    row->addWidget(m_refreshButton);
    row->addStretch();
    row->addWidget(m_reconnectButton);
    row->addWidget(m_doneButton);
    connect(m_refreshButton, &QPushButton::clicked, this, &ServerSettingsView::refreshInterfaces);
    connect(m_reconnectButton, &QPushButton::clicked, this, &ServerSettingsView::reconnectAll);
    // The no-argument done() calls accept(), which goes through done(int), where the cards are
    // committed.
    connect(m_doneButton, &QPushButton::clicked, this, [this] { done(); });
    return footer;
}

QList<DeviceCardView *> ServerSettingsView::cards() const
{
    QList<DeviceCardView *> inOrder;
    // Reads the layout, so it returns placed cards in list order and leaves out staged ones.
    for (int index = 0; index < m_cardsLayout->count(); ++index) {
        if (auto *card = qobject_cast<DeviceCardView *>(m_cardsLayout->itemAt(index)->widget()))
            inOrder.append(card);
    }
    return inOrder;
}

QPushButton *ServerSettingsView::languageButton(AppLang language) const
{
    // Any language other than English maps to the Dutch button.
    return language == AppLang::en ? m_englishButton : m_dutchButton;
}

namespace {
// More cards than the sheet shows when it opens.
constexpr int cardsBuiltAtOnce = 8;
// How long one turn of the event loop builds cards, so that the sheet keeps answering meanwhile.
constexpr qint64 cardBuildingTurnMs = 10;
// Each card put in the sheet lays out all of them again: cards built later go in this many at a time.
constexpr int cardsPlacedTogether = 12;
} // namespace

void ServerSettingsView::syncCards()
{
    // Cards built by this call are not in the snapshot, so they are not refreshed a second time.
    const QList<DeviceCardView *> before = builtCards();
    // While later turns build the rest, a store (a key typed in a card) builds nothing itself.
    placeCards(buildingCards() ? 0 : cardsBuiltAtOnce);
    // New cards drew themselves when built; the others follow the list.
    for (DeviceCardView *card : before) {
        // A card whose device is gone is no longer mapped to its id, because placeCards scheduled
        // it for deletion, so it is skipped.
        if (m_cards.value(card->deviceID()) == card)
            card->refresh();
    }
}

bool ServerSettingsView::placeCards(int newCardLimit, QDeadlineTimer deadline, const QUuid &wanted)
{
    // Staged cards join the map first, so this pass places them in the layout.
    for (DeviceCardView *staged : std::as_const(m_stagedCards))
        m_cards.insert(staged->deviceID(), staged);
    m_stagedCards.clear();
    const QList<Device> &devices = m_services.casparClient->devices();
    QHash<QUuid, DeviceCardView *> kept;
    QSet<QUuid> seen;
    int position = 0;
    int built = 0;
    bool missing = false;
    for (const Device &device : devices) {
        // Where an id repeats, the first device is the one its card edits.
        if (seen.contains(device.id))
            continue;
        seen.insert(device.id);
        DeviceCardView *card = m_cards.take(device.id);
        if (!card) {
            // At least one card is built even after the deadline. With a limit of 0 none is,
            // except the wanted card.
            const bool mayBuild = built < newCardLimit && (built == 0 || !deadline.hasExpired());
            if (!mayBuild && device.id != wanted) {
                missing = true;
                continue;
            }
            card = new DeviceCardView(this, device.id);
            ++built;
        }
        kept.insert(device.id, card);
        // A card is moved only when its position differs, so an unchanged order causes no new
        // layout pass.
        if (m_cardsLayout->indexOf(card) != position) {
            m_cardsLayout->removeWidget(card);
            m_cardsLayout->insertWidget(position, card);
            // Staged cards were hidden while they were built.
            card->show();
        }
        ++position;
    }
    // Cards of removed devices: a card's own remove button may still be on the stack, so it goes later.
    for (DeviceCardView *gone : std::as_const(m_cards)) {
        m_cardsLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_cards = kept;
    // The timer runs again while any device still lacks a card.
    if (missing)
        m_cardBuilder->start();
    else
        m_cardBuilder->stop();
    return missing;
}

QList<DeviceCardView *> ServerSettingsView::builtCards() const
{
    // Placed cards come first, then staged ones.
    return m_cards.values() + m_stagedCards;
}

bool ServerSettingsView::buildingCards() const
{
    return m_cardBuilder->isActive();
}

void ServerSettingsView::buildMoreCards()
{
    // Built apart from the sheet and hidden, then put in together.
    const QDeadlineTimer deadline(cardBuildingTurnMs);
    QSet<QUuid> built;
    for (DeviceCardView *staged : std::as_const(m_stagedCards))
        built.insert(staged->deviceID());
    bool missing = false;
    int builtThisTurn = 0;
    for (const Device &device : m_services.casparClient->devices()) {
        // Devices that already have a card, placed or staged, are skipped.
        if (m_cards.contains(device.id) || built.contains(device.id))
            continue;
        // A turn stops at twelve staged cards, or when the deadline has expired after at least one
        // card was built.
        if (m_stagedCards.size() >= cardsPlacedTogether || (builtThisTurn > 0 && deadline.hasExpired())) {
            missing = true;
            break;
        }
        auto *card = new DeviceCardView(this, device.id);
        card->hide();
        m_stagedCards.append(card);
        built.insert(device.id);
        ++builtThisTurn;
    }
    // Cards are placed when all are built or a full group is ready; otherwise staging goes on next
    // turn. Example: with 30 devices, 8 are built on opening, later turns place 12, then the last
    // 10.
    if (!missing || m_stagedCards.size() >= cardsPlacedTogether)
        placeCards(0);
    else
        m_cardBuilder->start();
}

void ServerSettingsView::refreshInterfaces()
{
    m_availableInterfaces = availableNetworkInterfaces();
    emit availableInterfacesChanged();
}

void ServerSettingsView::reconnectAll()
{
    m_services.casparClient->reconnectAll();
    // New prompter clients show their status row at once, not only at the next state report.
    for (DeviceCardView *card : builtCards())
        card->refreshStatus();
}

void ServerSettingsView::selectLanguage(AppLang language)
{
    m_appLanguage.setCurrent(language);
    // The choice is recorded only when a settings store was given.
    if (m_services.settings)
        m_services.settings->setValue(QStringLiteral("hasChosenLanguage"), true);
    styleLanguageButtons();
}

void ServerSettingsView::done()
{
    accept();
}

void ServerSettingsView::done(int result)
{
    // QDialog's reject also goes through done(int), so a card's share field is committed on Escape
    // as well.
    commitCards();
    QDialog::done(result);
}

void ServerSettingsView::commitCards()
{
    // A store redraws the cards and may rebuild the map: the cards are taken first.
    const QList<DeviceCardView *> cards = builtCards();
    for (DeviceCardView *card : cards)
        card->commitShareField();
}

void ServerSettingsView::retranslate()
{
    m_title->setText(m_appLanguage.localized(QStringLiteral("settings.title")));
    setWindowTitle(m_title->text());
    m_addLabel->setText(m_appLanguage.localized(QStringLiteral("settings.add_device_btn")));
    m_languageTitle->setText(m_appLanguage.localized(QStringLiteral("settings.language")));
    m_refreshButton->setText(m_appLanguage.localized(QStringLiteral("settings.refresh_ifaces")));
    m_reconnectButton->setText(m_appLanguage.localized(QStringLiteral("settings.reconnect")));
    m_doneButton->setText(m_appLanguage.localized(QStringLiteral("settings.done")));
    styleLanguageButtons();
    for (DeviceCardView *card : builtCards())
        card->retranslate();
}

void ServerSettingsView::styleLanguageButtons()
{
    for (AppLang language : {AppLang::nl, AppLang::en}) {
        // The current language gets an orange fill and a 1.5-pixel border; the other gets a faint
        // white fill and a 1-pixel border.
        const bool current = language == m_appLanguage.current();
        languageButton(language)->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background: %1; border: %2px solid %3;"
                           " border-radius: 8px; padding: 8px 16px; }")
                .arg(cssColor(current ? namedColor(NamedColor::orange, 0.25)
                                      : namedColor(NamedColor::white, 0.05)))
                .arg(current ? 1.5 : 1)
                .arg(
                    cssColor(current ? namedColor(NamedColor::orange) : namedColor(NamedColor::white, 0.1))));
    }
}
