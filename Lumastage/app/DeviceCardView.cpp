/*
 * Builds one settings card for the device whose ID is m_deviceID and keeps it in step with the
 * sheet's client. The constructor builds every section once. Each control writes straight to the
 * device through ServerSettingsView bindings, and refresh() reads the device back into the widgets
 * with signals blocked and shows only the sections for the stored device type. Narrower refreshers
 * follow outside sources: network interfaces, screens, audio outputs, stored passwords, mount
 * state, discovery results and connection status. The share address is the only field buffered
 * locally; it is parsed and stored when editing finishes, while other text fields write on every
 * keystroke.
 */
#include "DeviceCardView.h"

#include "views/style/ActivitySpinner.h"
#include "views/style/ShownLine.h"

#include "ServerSettingsView.h"
#include "SettingsStyle.h"
#include "SmbPasswordStore.h"
#include "TintedBox.h"
#include "devices/ATEMDiscovery.h"
#include "devices/AutoscriptClient.h"
#include "devices/LocalMediaOutputManager.h"
#include "model/AudioOutputs.h"
#include "model/ShareAddress.h"
#include "sync/MediaSyncManager.h"
#include "views/style/SymbolLabel.h"
#include "views/style/ToggleSwitch.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using namespace SettingsStyle;

// Shortcut for the named white at a given opacity, used for the card's neutral frames, borders and
// muted text.
QColor white(double opacity)
{
    return namedColor(NamedColor::white, opacity);
}

// A filled circle of the given diameter.
TintedBox *dot(int diameter)
{
    // The radius is half the diameter, and width equals height, so the box is a circle: dot(8)
    // gives radius 4 on an 8×8 box.
    auto *box = new TintedBox(diameter / 2.0);
    box->setFixedSize(diameter, diameter);
    return box;
}

// Changes a field's text only when it differs, so the cursor of a field being typed in stays where it is.
void showText(QLineEdit *field, const QString &text)
{
    // Skipping equal text matters because setText moves the cursor to the end, and refresh() calls
    // this for fields the operator may be typing in.
    if (field->text() == text)
        return;
    // Signals are blocked so this programmatic update does not reach slots connected to the field.
    const QSignalBlocker blocker(field);
    field->setText(text);
}

// Selects the entry storing value; a stored value no entry stores selects nothing and shows itself as the
// picker's placeholder, so it stays visible and stays stored.
void selectData(QComboBox *picker, const QVariant &value, const QString &unmatchedText)
{
    const QSignalBlocker blocker(picker);
    // findData returns -1 when no entry stores the value, and setting index -1 clears the
    // selection so the placeholder shows. For example, a stored interface address that is no
    // longer listed appears as its own text.
    const int index = picker->findData(value);
    // The placeholder is cleared when a match exists, so an earlier unmatched text does not
    // linger.
    picker->setPlaceholderText(index < 0 ? unmatchedText : QString());
    picker->setCurrentIndex(index);
}

// Replaces a picker's entries only when they changed.
void setEntries(QComboBox *picker, const QList<QPair<QString, QVariant>> &entries)
{
    // Compares the count, then each entry's text and data in turn. Rebuilding only on a difference
    // keeps the current selection undisturbed when the same list is offered again.
    bool same = picker->count() == entries.size();
    for (int index = 0; same && index < picker->count(); ++index)
        same = picker->itemText(index) == entries.at(index).first &&
               picker->itemData(index) == entries.at(index).second;
    if (same)
        return;
    const QSignalBlocker blocker(picker);
    // Clearing leaves the picker unselected; the callers in this file follow with selectData to
    // choose the stored value again.
    picker->clear();
    for (const auto &[text, data] : entries)
        picker->addItem(text, data);
}

// Lays widgets side by side in a margin-free row. stretchAtEnd adds trailing stretch so the
// widgets keep their natural width and sit at the left.
QWidget *hbox(QList<QWidget *> widgets, int spacing, bool stretchAtEnd = false)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    if (stretchAtEnd)
        layout->addStretch();
    return row;
}

// Looks up a translation key in the shared AppLanguage; the keys passed in this file are plain
// ASCII, so the Latin-1 conversion keeps them intact.
QString localized(const char *key)
{
    return AppLanguage::shared().localized(QString::fromLatin1(key));
}

} // namespace

// Builds the sections top to bottom, connects the outside change signals, then fills everything.
// Filling comes last because refresh() sets the visibility of widgets that every builder must
// already have created. retranslate supplies the label texts that the builders left empty.
DeviceCardView::DeviceCardView(ServerSettingsView *sheet, const QUuid &deviceID)
    : m_sheet(sheet), m_deviceID(deviceID)
{
    frame(this, QStringLiteral("deviceCard"), white(0.04), white(0.1), 3);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    stack->addWidget(buildHeader());
    stack->addWidget(buildErrorStrip());

    m_typeLabel = rowLabel();
    m_typePicker = new QComboBox;
    m_typePicker->setObjectName(QStringLiteral("typePicker"));
    picker(m_typePicker, appFont(bodySize));
    // Item text and data are both the type's string form. refresh() finds the entry with findData
    // on toString(type), and the activated handler parses the data back.
    for (DeviceType type : allCases<DeviceType>())
        m_typePicker->addItem(toString(type), toString(type));
    // activated fires only for operator choices, not for setCurrentIndex in refresh(). A data
    // string that does not parse back into a DeviceType is ignored.
    connect(m_typePicker, &QComboBox::activated, this, [this](int index) {
        // Type changes go through ServerSettingsView::applyDeviceType instead of a plain field
        // binding.
        if (const auto type = fromString<DeviceType>(m_typePicker->itemData(index).toString()))
            ServerSettingsView::applyDeviceType(m_sheet->casparClient(), m_deviceID, *type);
    });
    stack->addWidget(hbox({labelledRow(m_typeLabel, m_typePicker)}, 12, true));

    m_connectionLabel = rowLabel();
    m_tcpButton = new QPushButton(toString(ConnectionType::tcp));
    m_webSocketButton = new QPushButton(toString(ConnectionType::webSocket));
    // Zero spacing joins the two buttons into one segmented control.
    auto *segments = hbox({m_tcpButton, m_webSocketButton}, 0, true);
    for (auto [button, type] : {std::pair{m_tcpButton, ConnectionType::tcp},
                                std::pair{m_webSocketButton, ConnectionType::webSocket}}) {
        button->setCheckable(true);
        button->setFont(appFont(calloutSize));
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %2;"
                           " padding: 4px 10px; }"
                           "QPushButton:checked { background: %3; }")
                .arg(cssColor(white(0.06)), cssColor(white(0.15)),
                     cssColor(namedColor(NamedColor::blue, 0.7))));
        // The init-capture copies this button's connection type into its own lambda.
        connect(button, &QPushButton::clicked, this, [this, type = type] {
            ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID,
                                                   &Device::connectionType)
                .set(type);
            // The click already toggled the button's own checked state, so refresh() resets both
            // buttons from the stored value. Clicking the already checked TCP button therefore
            // leaves it checked instead of clearing it.
            refresh();
        });
    }
    // Kept as a member so refresh() can show it only for casparCG devices.
    m_connectionRow = hbox({labelledRow(m_connectionLabel, segments)}, 12, true);
    stack->addWidget(m_connectionRow);

    stack->addWidget(buildAtemAutoDetect());
    stack->addWidget(buildMosInfo());
    stack->addWidget(buildNetworkRows());
    stack->addWidget(buildLocalOutputRows());

    // An interface list change rebuilds only the picker entries; refreshInterfaces reselects the
    // stored interface afterwards.
    connect(m_sheet, &ServerSettingsView::availableInterfacesChanged, this,
            &DeviceCardView::refreshInterfaces);
    // All three discovery signals lead to the same refresh, which updates the button state, the
    // count, the failure text and the result rows together.
    connect(m_sheet->atemDiscovery(), &ATEMDiscovery::discoveredDevicesChanged, this,
            &DeviceCardView::refreshDiscovery);
    connect(m_sheet->atemDiscovery(), &ATEMDiscovery::isSearchingChanged, this,
            &DeviceCardView::refreshDiscovery);
    connect(m_sheet->atemDiscovery(), &ATEMDiscovery::failureReasonChanged, this,
            &DeviceCardView::refreshDiscovery);
    // Password signals are connected only when the sheet has a store. The store reports for any
    // device, so each handler filters on this card's ID.
    if (SmbPasswordStore *passwords = m_sheet->passwords()) {
        connect(passwords, &SmbPasswordStore::passwordChanged, this, [this](const QUuid &id) {
            if (id == m_deviceID)
                refreshPassword();
        });
        connect(passwords, &SmbPasswordStore::saveFailedChanged, this, [this](const QUuid &id) {
            if (id == m_deviceID)
                refreshKeychainError();
        });
    }
    // Screen hot-plug rebuilds the screen picker whatever the device type; the picker stays out of
    // view unless the local output rows are shown.
    connect(qApp, &QGuiApplication::screenAdded, this, &DeviceCardView::refreshScreens);
    connect(qApp, &QGuiApplication::screenRemoved, this, &DeviceCardView::refreshScreens);

    // Entry lists and discovery state come first. retranslate follows for the label texts, and it
    // also refreshes interfaces, discovery and status. refresh() comes last to load the values and
    // set section visibility.
    refreshInterfaces();
    refreshDiscovery();
    retranslate();
    refresh();
}

DeviceCardView::~DeviceCardView() = default;

// Builds the name field, the status dot with its text and the remove button, and returns them as a
// parentless row that the constructor places in its stack.
QWidget *DeviceCardView::buildHeader()
{
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(QStringLiteral("nameField"));
    m_nameField->setFrame(false);
    m_nameField->setMaximumWidth(200);
    m_nameField->setFont(appFont(headlineSize, QFont::DemiBold));
    m_nameField->setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; background: transparent; }").arg(cssColor(white(0.9))));
    // textEdited fires only for operator typing, so refresh() writing the name back with setText
    // does not loop into another store. The name is saved on every keystroke.
    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString &text) {
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::name).set(text);
    });

    // The dot's colour and the status text are set by refreshStatus, not here.
    m_statusDot = dot(8);
    m_statusText = label(QString(), appFont(captionSize), white(0.7));
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_removeButton = new QPushButton;
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    m_removeButton->setFlat(true);
    m_removeButton->setAutoDefault(false);
    m_removeButton->setCursor(Qt::PointingHandCursor);
    m_removeButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto *trash = new SymbolLabel(QStringLiteral("trash"), captionSize, namedColor(NamedColor::red, 0.7));
    // The trash symbol sits in a layout inside the button, so the button shows a symbol instead of
    // text.
    auto *trashLayout = new QHBoxLayout(m_removeButton);
    trashLayout->setContentsMargins(2, 2, 2, 2);
    trashLayout->addWidget(trash);
    // The fixed size is the symbol plus its 2-pixel margins on each side, with 2 pixels of slack.
    // For example, a 12×12 symbol gives an 18×18 button.
    m_removeButton->setFixedSize(trash->width() + 6, trash->height() + 6);
    // Removal receives the password store along with the client. refresh() shows this button only
    // while at least two devices exist.
    connect(m_removeButton, &QPushButton::clicked, this, [this] {
        ServerSettingsView::removeDevice(m_sheet->casparClient(), m_sheet->passwords(), m_deviceID);
    });

    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_nameField);
    row->addStretch();
    auto *status = hbox({m_statusDot, m_statusText}, 6);
    row->addWidget(status);
    row->addWidget(m_removeButton);
    return header;
}

// Orange strip for the device's connection error; it stays hidden until refreshStatus finds an
// error for this device ID.
QWidget *DeviceCardView::buildErrorStrip()
{
    m_errorStrip = new QWidget;
    frame(m_errorStrip, QStringLiteral("errorStrip"), namedColor(NamedColor::orange, 0.1), Qt::transparent,
          3);
    auto *row = new QHBoxLayout(m_errorStrip);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    row->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), caption2Size,
                                   namedColor(NamedColor::orange)),
                   0, Qt::AlignTop);
    m_errorText = label(QString(), appFont(caption2Size), namedColor(NamedColor::orange));
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setWordWrap(true);
    // Stretch 1 gives the wrapped message the remaining width, while the symbol stays top-aligned
    // for multi-line errors.
    row->addWidget(m_errorText, 1);
    m_errorStrip->hide();
    return m_errorStrip;
}

// Builds a button that starts network discovery, a found-count label, a failure line and a
// vertical list of result rows that refreshDiscovery fills and orders.
QWidget *DeviceCardView::buildAtemAutoDetect()
{
    m_atemBlock = new QWidget;
    auto *stack = new QVBoxLayout(m_atemBlock);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    m_detectButton = new QPushButton;
    m_detectButton->setObjectName(QStringLiteral("atemDetectButton"));
    m_detectButton->setAutoDefault(false);
    m_detectButton->setCursor(Qt::PointingHandCursor);
    const QColor cyan = namedColor(NamedColor::cyan);
    m_detectButton->setStyleSheet(
        QStringLiteral("QPushButton#atemDetectButton { background: %1; border: 1px solid %2;"
                       " border-radius: 6px; }")
            .arg(cssColor(namedColor(NamedColor::cyan, 0.1)), cssColor(namedColor(NamedColor::cyan, 0.3))));
    // The button's content is a child layout (symbol or spinner, then text) rather than button
    // text. For that reason refreshDiscovery sets the button's minimum size from this layout.
    auto *detectRow = new QHBoxLayout(m_detectButton);
    detectRow->setContentsMargins(12, 6, 12, 6);
    detectRow->setSpacing(6);
    m_detectSymbol = new SymbolLabel(QStringLiteral("antenna.radiowaves.left.and.right"), captionSize, cyan);
    m_detectSpinner = new ActivitySpinner(cyan);
    m_detectText = label(QString(), appFont(captionSize, QFont::Medium), cyan);
    m_detectText->setObjectName(QStringLiteral("atemDetectText"));
    // Inside a styled button a label's palette gives way to the button's text colour.
    m_detectText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(cyan)));
    // Each child ignores the mouse so clicks land on the button beneath it. The cast gives the
    // initializer list a single element type.
    for (QWidget *part : {m_detectSymbol, m_detectSpinner, static_cast<QWidget *>(m_detectText)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        detectRow->addWidget(part);
    }
    // The spinner starts hidden; refreshDiscovery swaps it with the symbol while a search runs.
    m_detectSpinner->hide();
    // The click only starts a search. Results and state changes arrive through the discovery
    // signals connected in the constructor.
    connect(m_detectButton, &QPushButton::clicked, this,
            [this] { m_sheet->atemDiscovery()->startBrowsing(); });
    m_foundText = label(QString(), appFont(caption2Size), white(0.5));
    m_foundText->setObjectName(QStringLiteral("atemFoundText"));
    stack->addWidget(hbox({m_detectButton, m_foundText}, 8, true));
    // A search that cannot run says so here: the list would otherwise just stay empty.
    m_detectFailure = label(QString(), appFont(caption2Size), namedColor(NamedColor::orange));
    m_detectFailure->setObjectName(QStringLiteral("atemDetectFailure"));
    m_detectFailure->setWordWrap(true);
    m_detectFailure->hide();
    stack->addWidget(m_detectFailure);

    // refreshDiscovery inserts rows by index, so their order follows the discovery list.
    m_discoveredList = new QVBoxLayout;
    m_discoveredList->setContentsMargins(0, 0, 0, 0);
    m_discoveredList->setSpacing(8);
    stack->addLayout(m_discoveredList);
    return m_atemBlock;
}

// Builds a fixed explanation of the dual-port connection and a status line. refreshStatus shows
// the status line only while an autoscript client exists for this device.
QWidget *DeviceCardView::buildMosInfo()
{
    m_mosBlock = new QWidget;
    auto *stack = new QVBoxLayout(m_mosBlock);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto *info = new QWidget;
    frame(info, QStringLiteral("mosInfoBox"), namedColor(NamedColor::teal, 0.05),
          namedColor(NamedColor::teal, 0.15), 6);
    auto *row = new QHBoxLayout(info);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(
        new SymbolLabel(QStringLiteral("info.circle"), captionSize, namedColor(NamedColor::teal, 0.8)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        label(QStringLiteral("MOS Protocol (dual-port)"), appFont(captionSize, QFont::Medium), white(0.8)));
    auto *ports =
        label(QStringLiteral(
                  "Lower port: WinPlus verbindt naar ons  |  Upper port (+1): wij verbinden naar WinPlus"),
              appFont(caption2Size), white(0.4));
    ports->setWordWrap(true);
    texts->addWidget(ports);
    row->addLayout(texts, 1);
    stack->addWidget(info);

    m_mosStatusRow = new QWidget;
    frame(m_mosStatusRow, QStringLiteral("mosStatusRow"), white(0.02), Qt::transparent, 4);
    auto *statusRow = new QHBoxLayout(m_mosStatusRow);
    statusRow->setContentsMargins(6, 6, 6, 6);
    statusRow->setSpacing(6);
    statusRow->addWidget(new SymbolLabel(QStringLiteral("antenna.radiowaves.left.and.right"), caption2Size,
                                         namedColor(NamedColor::teal, 0.8)));
    // Monospaced text for the autoscript client's status messages.
    m_mosStatusText =
        label(QString(), appFont(caption2Size, QFont::Normal, FontDesign::monospaced), white(0.6));
    m_mosStatusText->setObjectName(QStringLiteral("mosStatusText"));
    statusRow->addWidget(m_mosStatusText, 1);
    m_mosStatusRow->hide();
    stack->addWidget(m_mosStatusRow);
    return m_mosBlock;
}

// Builds host, port and enabled switch in one row, then the network interface picker with its
// badge, then the SMB section. refresh() hides all of them together for local output devices.
QWidget *DeviceCardView::buildNetworkRows()
{
    m_networkRows = new QWidget;
    auto *stack = new QVBoxLayout(m_networkRows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    m_hostLabel = rowLabel();
    m_hostField = new QLineEdit;
    m_hostField->setObjectName(QStringLiteral("hostField"));
    fieldBox(m_hostField, appFont(bodySize));
    // The host is stored on each keystroke, like the name.
    connect(m_hostField, &QLineEdit::textEdited, this, [this](const QString &text) {
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::host).set(text);
    });
    m_portLabel = rowLabel();
    m_portField = new QLineEdit;
    m_portField->setObjectName(QStringLiteral("portField"));
    m_portField->setPlaceholderText(QStringLiteral("5250"));
    fieldBox(m_portField, appFont(bodySize));
    m_portField->setFixedWidth(80 + 16);
    // The raw text goes to portBinding, which handles parsing. refresh() leaves this field alone
    // while it has focus, so partial digits are not replaced mid-typing.
    connect(m_portField, &QLineEdit::textEdited, this, [this](const QString &text) {
        ServerSettingsView::portBinding(m_sheet->casparClient(), m_deviceID).set(text);
    });
    // Text that did not parse is replaced by the stored port once the operator leaves the field.
    connect(m_portField, &QLineEdit::editingFinished, this, [this] {
        showText(m_portField, ServerSettingsView::portText(m_sheet->casparClient(), m_deviceID));
    });
    // Kept as a member so refresh() can hide the port for atem devices.
    m_portColumn = labelledRow(m_portLabel, m_portField);
    m_activeLabel = rowLabel();
    m_enabledSwitch = new ToggleSwitch;
    m_enabledSwitch->setObjectName(QStringLiteral("enabledSwitch"));
    // clicked carries the operator's new checked state. This switch and the local output switch
    // both write isEnabled, and refresh() sets both.
    connect(m_enabledSwitch, &ToggleSwitch::clicked, this, [this](bool checked) {
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::isEnabled)
            .set(checked);
    });
    auto *switchBox = new QWidget;
    auto *switchLayout = new QHBoxLayout(switchBox);
    switchLayout->setContentsMargins(4, 4, 4, 4);
    switchLayout->addWidget(m_enabledSwitch);
    auto *hostRow = new QWidget;
    auto *hostLayout = new QHBoxLayout(hostRow);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(12);
    hostLayout->addWidget(labelledRow(m_hostLabel, m_hostField), 1);
    hostLayout->addWidget(m_portColumn);
    hostLayout->addWidget(labelledRow(m_activeLabel, switchBox));
    stack->addWidget(hostRow);

    m_interfaceLabel = rowLabel();
    m_interfacePicker = new QComboBox;
    m_interfacePicker->setObjectName(QStringLiteral("interfacePicker"));
    picker(m_interfacePicker, appFont(bodySize));
    // Item data is the interface address, or an empty string for the automatic entry. The
    // refresh() call then updates the selection and the badge together.
    connect(m_interfacePicker, &QComboBox::activated, this, [this](int index) {
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::networkInterface)
            .set(m_interfacePicker->itemData(index).toString());
        refresh();
    });
    // Shows the stored address beside the picker; refresh() hides it when the stored value is
    // empty, which is the automatic entry.
    m_interfaceBadge = label(QString(), appFont(caption2Size, QFont::Normal, FontDesign::monospaced),
                             namedColor(NamedColor::cyan, 0.8));
    m_interfaceBadge->setObjectName(QStringLiteral("interfaceBadge"));
    m_interfaceBadge->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; padding: 4px 8px;")
                                        .arg(cssColor(namedColor(NamedColor::cyan, 0.1))));
    auto *interfaceRow = new QWidget;
    auto *interfaceLayout = new QHBoxLayout(interfaceRow);
    interfaceLayout->setContentsMargins(0, 0, 0, 0);
    interfaceLayout->setSpacing(8);
    interfaceLayout->addWidget(m_interfacePicker, 1);
    interfaceLayout->addWidget(m_interfaceBadge);
    stack->addWidget(labelledRow(m_interfaceLabel, interfaceRow));

    stack->addWidget(buildSmbSection());
    return m_networkRows;
}

// Builds the share address, username, password and subfolder fields, plus a mount badge, a parse
// warning and a password-store warning. Username and subfolder save on each keystroke. The
// password goes only to SmbPasswordStore, and the share address waits for commitShareField.
QWidget *DeviceCardView::buildSmbSection()
{
    m_smbSection = new QWidget;
    const QColor purple = namedColor(NamedColor::purple);
    frame(m_smbSection, QStringLiteral("smbSection"), namedColor(NamedColor::purple, 0.06),
          namedColor(NamedColor::purple, 0.2), 6);
    auto *stack = new QVBoxLayout(m_smbSection);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(8);

    // Rounded badge with radius 4 holding a dot and a text; refreshMountBadge tints all three.
    m_mountBadge = new TintedBox(4);
    m_mountBadge->setObjectName(QStringLiteral("mountBadge"));
    auto *badgeRow = new QHBoxLayout(m_mountBadge);
    badgeRow->setContentsMargins(7, 3, 7, 3);
    badgeRow->setSpacing(4);
    m_mountDot = dot(6);
    m_mountText = label(QString(), appFont(9, QFont::Medium), Qt::white);
    m_mountText->setObjectName(QStringLiteral("mountText"));
    badgeRow->addWidget(m_mountDot);
    badgeRow->addWidget(m_mountText);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    headerRow->addWidget(new SymbolLabel(QStringLiteral("externaldrive.connected.to.line.below"), captionSize,
                                         namedColor(NamedColor::purple, 0.8)));
    headerRow->addWidget(label(QStringLiteral("Media Sync (SMB)"), appFont(captionSize, QFont::DemiBold),
                               QColor(purple.red(), purple.green(), purple.blue(), int(255 * 0.9))));
    headerRow->addStretch();
    headerRow->addWidget(m_mountBadge);
    stack->addWidget(header);

    // Builds a caption above an input and returns the column. The new label and field come back
    // through the reference parameters, so the member pointers are set by each call.
    const auto field = [](QLabel *&fieldLabel, QLineEdit *&input, const QString &name,
                          const QString &placeholder) {
        fieldLabel = label(QString(), appFont(caption2Size), white(0.5));
        input = new QLineEdit;
        input->setObjectName(name);
        input->setPlaceholderText(placeholder);
        fieldBox(input, appFont(captionSize, QFont::Normal, FontDesign::monospaced), 7);
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(3);
        layout->addWidget(fieldLabel);
        layout->addWidget(input);
        return column;
    };
    stack->addWidget(field(m_shareLabel, m_shareField, QStringLiteral("shareField"),
                           QStringLiteral("smb://192.168.1.10/media")));
    auto *credentials = new QWidget;
    auto *credentialsRow = new QHBoxLayout(credentials);
    credentialsRow->setContentsMargins(0, 0, 0, 0);
    credentialsRow->setSpacing(8);
    credentialsRow->addWidget(
        field(m_userLabel, m_userField, QStringLiteral("userField"), QStringLiteral("gebruiker")));
    credentialsRow->addWidget(field(m_passwordLabel, m_passwordField, QStringLiteral("passwordField"),
                                    QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022")));
    stack->addWidget(credentials);
    stack->addWidget(field(m_subfolderLabel, m_subfolderField, QStringLiteral("subfolderField"),
                           QStringLiteral("bijv. media of leeg laten")));
    // Masks the password characters both while typing and after refreshPassword fills the field.
    m_passwordField->setEchoMode(QLineEdit::Password);

    m_shareInvalid = label(QString(), appFont(caption2Size), namedColor(NamedColor::orange));
    m_shareInvalid->setObjectName(QStringLiteral("shareInvalid"));
    m_shareInvalid->setWordWrap(true);
    m_shareInvalid->hide();
    // The share field's parent is the column built by field(), so indexOf finds that column. The
    // warning lands directly beneath it, above the credentials row.
    stack->insertWidget(stack->indexOf(m_shareField->parentWidget()) + 1, m_shareInvalid);

    // refreshKeychainError shows this line when the store reports a failed save for this device.
    m_keychainError =
        label(QStringLiteral("Wachtwoord niet opgeslagen: de sleutelbos van het systeem is niet bereikbaar."),
              appFont(caption2Size), namedColor(NamedColor::orange));
    m_keychainError->setObjectName(QStringLiteral("keychainError"));
    m_keychainError->setWordWrap(true);
    m_keychainError->hide();
    stack->addWidget(m_keychainError);

    auto *infoLine = new QWidget;
    auto *infoRow = new QHBoxLayout(infoLine);
    infoRow->setContentsMargins(0, 0, 0, 0);
    infoRow->setSpacing(4);
    infoRow->addWidget(new SymbolLabel(QStringLiteral("info.circle"), caption2Size, white(0.35)), 0,
                       Qt::AlignTop);
    auto *info =
        label(QStringLiteral("Bestanden worden automatisch gekopieerd wanneer je ze aan een cue koppelt, en "
                             "via de Sync-knop in het hoofdmenu."),
              appFont(caption2Size), white(0.35));
    info->setWordWrap(true);
    infoRow->addWidget(info, 1);
    stack->addWidget(infoLine);

    // Edits only mark the address dirty; editingFinished, on Return or focus loss, parses and
    // stores it.
    connect(m_shareField, &QLineEdit::textEdited, this, &DeviceCardView::shareEdited);
    connect(m_shareField, &QLineEdit::editingFinished, this, &DeviceCardView::commitShareField);
    connect(m_userField, &QLineEdit::textEdited, this, [this](const QString &text) {
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::smbUsername)
            .set(text);
    });
    connect(m_subfolderField, &QLineEdit::textEdited, this, [this](const QString &text) {
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID,
                                               &Device::smbMediaSubfolder)
            .set(text);
    });
    // Each keystroke goes to the password store rather than a Device field. The flag stops
    // refreshPassword from writing the stored copy back over the field.
    connect(m_passwordField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_passwordTyped = true;
        if (SmbPasswordStore *passwords = m_sheet->passwords())
            passwords->setPassword(m_deviceID, text);
    });
    return m_smbSection;
}

// Builds the screen picker with its no-screens warning, the scaling mode, the enabled switch, the
// audio output picker and an info box; refresh() shows these only for local output devices.
QWidget *DeviceCardView::buildLocalOutputRows()
{
    m_localRows = new QWidget;
    auto *stack = new QVBoxLayout(m_localRows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    m_screenLabel = rowLabel();
    m_screenPicker = new QComboBox;
    m_screenPicker->setObjectName(QStringLiteral("screenPicker"));
    picker(m_screenPicker, appFont(bodySize));
    // Item data is the 0-based screen index, stored as qint64 into screenIndex.
    connect(m_screenPicker, &QComboBox::activated, this, [this](int index) {
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::screenIndex)
            .set(m_screenPicker->itemData(index).toLongLong());
    });
    // Warning shown in place of the picker when no external screen exists.
    m_noScreens = new QWidget;
    frame(m_noScreens, QStringLiteral("noScreensWarning"), namedColor(NamedColor::orange, 0.1),
          Qt::transparent, 6);
    auto *warningRow = new QHBoxLayout(m_noScreens);
    warningRow->setContentsMargins(8, 8, 8, 8);
    warningRow->setSpacing(6);
    warningRow->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), caption2Size,
                                          namedColor(NamedColor::orange)));
    m_noScreensText = label(QString(), appFont(captionSize), namedColor(NamedColor::orange));
    m_noScreensText->setObjectName(QStringLiteral("noScreensText"));
    m_noScreensText->setWordWrap(true);
    warningRow->addWidget(m_noScreensText, 1);
    auto *screenControl = new QWidget;
    auto *screenLayout = new QVBoxLayout(screenControl);
    screenLayout->setContentsMargins(0, 0, 0, 0);
    screenLayout->addWidget(m_screenPicker);
    screenLayout->addWidget(m_noScreens);

    m_scalingLabel = rowLabel();
    m_scalingPicker = new QComboBox;
    m_scalingPicker->setObjectName(QStringLiteral("scalingPicker"));
    picker(m_scalingPicker, appFont(bodySize));
    m_scalingPicker->setFixedWidth(140);
    // Uses the same text-and-data scheme as the type picker, so refresh() finds the mode by its
    // string form.
    for (ScalingMode mode : allCases<ScalingMode>())
        m_scalingPicker->addItem(toString(mode), toString(mode));
    connect(m_scalingPicker, &QComboBox::activated, this, [this](int index) {
        if (const auto mode = fromString<ScalingMode>(m_scalingPicker->itemData(index).toString()))
            ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::scalingMode)
                .set(*mode);
    });

    m_localActiveLabel = rowLabel();
    m_localEnabledSwitch = new ToggleSwitch;
    m_localEnabledSwitch->setObjectName(QStringLiteral("localEnabledSwitch"));
    connect(m_localEnabledSwitch, &ToggleSwitch::clicked, this, [this](bool checked) {
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::isEnabled)
            .set(checked);
    });
    auto *switchBox = new QWidget;
    auto *switchLayout = new QHBoxLayout(switchBox);
    switchLayout->setContentsMargins(4, 4, 4, 4);
    switchLayout->addWidget(m_localEnabledSwitch);

    auto *firstRow = new QWidget;
    auto *firstLayout = new QHBoxLayout(firstRow);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    firstLayout->setSpacing(12);
    firstLayout->addWidget(labelledRow(m_screenLabel, screenControl), 1);
    firstLayout->addWidget(labelledRow(m_scalingLabel, m_scalingPicker));
    firstLayout->addWidget(labelledRow(m_localActiveLabel, switchBox));
    stack->addWidget(firstRow);

    m_audioLabel = rowLabel();
    m_audioPicker = new QComboBox;
    m_audioPicker->setObjectName(QStringLiteral("audioPicker"));
    picker(m_audioPicker, appFont(bodySize));
    // Data is the output ID, or an empty string for the system-default entry.
    connect(m_audioPicker, &QComboBox::activated, this, [this](int index) {
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID,
                                               &Device::audioOutputDeviceID)
            .set(m_audioPicker->itemData(index).toString());
    });
    stack->addWidget(labelledRow(m_audioLabel, m_audioPicker));

    auto *info = new QWidget;
    frame(info, QStringLiteral("localOutputInfo"), namedColor(NamedColor::blue, 0.05),
          namedColor(NamedColor::blue, 0.15), 6);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(8, 8, 8, 8);
    infoRow->setSpacing(6);
    infoRow->addWidget(
        new SymbolLabel(QStringLiteral("info.circle"), caption2Size, namedColor(NamedColor::blue, 0.8)));
    m_localInfoText =
        label(QStringLiteral("Video en audio worden lokaal afgespeeld op het geselecteerde externe scherm."),
              appFont(caption2Size), white(0.5));
    m_localInfoText->setWordWrap(true);
    infoRow->addWidget(m_localInfoText, 1);
    stack->addWidget(info);
    return m_localRows;
}

void DeviceCardView::shareEdited()
{
    // Stored only when the field is left: a half-typed address may hold half a password.
    m_shareDirty = true;
    // Typing again hides any earlier parse warning, since that warning referred to the old text.
    m_shareInvalid->hide();
}

// Parses the share field when editing finishes after an edit. On failure the text stays, the
// warning shows and the field stays dirty, so refresh() keeps the operator's text and the next
// editingFinished retries. On success, a non-empty user and a present password are moved into
// their own field and store, and the parsed address alone is shown and stored.
void DeviceCardView::commitShareField()
{
    // editingFinished also fires when focus leaves without an edit; the dirty flag avoids
    // re-parsing unchanged text.
    if (!m_shareDirty)
        return;
    const std::optional<ShareAddress> parsed = ShareAddress::parse(m_shareField->text());
    if (!parsed) {
        m_shareInvalid->show();
        return;
    }
    // Cleared before the closing refresh(), so that refresh() loads the stored path instead of
    // skipping the share field.
    m_shareDirty = false;
    m_shareInvalid->hide();
    CasparCGClient *hub = m_sheet->casparClient();
    // A missing or empty user in the address leaves the stored username as it was.
    if (parsed->user && !parsed->user->isEmpty())
        ServerSettingsView::deviceFieldBinding(hub, m_deviceID, &Device::smbUsername).set(*parsed->user);
    if (parsed->password) {
        // The password from the address is shown in the password field and marked as typed, so
        // refreshPassword will not overwrite it.
        showText(m_passwordField, *parsed->password);
        m_passwordTyped = true;
        if (SmbPasswordStore *passwords = m_sheet->passwords())
            passwords->setPassword(m_deviceID, *parsed->password);
    }
    showText(m_shareField, parsed->address);
    ServerSettingsView::deviceFieldBinding(hub, m_deviceID, &Device::smbSharePath).set(parsed->address);
    // Brings the username field, the mount badge and the rest of the card up to the newly stored
    // values.
    refresh();
}

// Pulls each stored field of the device into its widget, with signals blocked or the update
// skipped where needed. It then sets section visibility for the type and runs the type-specific
// refreshers. Fields under edit are protected: the port while it has focus, the share address
// while dirty, and the password through refreshPassword's own checks.
void DeviceCardView::refresh()
{
    CasparCGClient *hub = m_sheet->casparClient();
    // Generic accessor: reads the current value of any Device member through the sheet's binding
    // for this card's ID.
    const auto field = [&](auto member) {
        return ServerSettingsView::deviceFieldBinding(hub, m_deviceID, member).get();
    };
    const DeviceType type = field(&Device::deviceType);

    showText(m_nameField, field(&Device::name));
    {
        const QSignalBlocker blocker(m_typePicker);
        // Looks up the entry by the type's string form, with signals blocked so index-change
        // handlers stay quiet.
        m_typePicker->setCurrentIndex(m_typePicker->findData(toString(type)));
    }
    const ConnectionType connection = field(&Device::connectionType);
    for (auto [button, value] : {std::pair{m_tcpButton, ConnectionType::tcp},
                                 std::pair{m_webSocketButton, ConnectionType::webSocket}}) {
        const QSignalBlocker blocker(button);
        // Exactly one segment ends checked when the stored value is one of the two. Signals are
        // blocked so toggle handlers do not run.
        button->setChecked(connection == value);
    }
    showText(m_hostField, field(&Device::host));
    // A focused port field keeps the operator's partial text; editingFinished restores the stored
    // port afterwards.
    if (!m_portField->hasFocus())
        showText(m_portField, ServerSettingsView::portText(hub, m_deviceID));
    // Both switches mirror the single isEnabled field.
    for (ToggleSwitch *toggle : {m_enabledSwitch, m_localEnabledSwitch}) {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(field(&Device::isEnabled));
    }
    const QString networkInterface = field(&Device::networkInterface);
    // The address also serves as the unmatched placeholder, so an address missing from the current
    // interface list still appears.
    selectData(m_interfacePicker, networkInterface, networkInterface);
    m_interfaceBadge->setText(networkInterface);
    m_interfaceBadge->setVisible(!networkInterface.isEmpty());

    // An address being typed, or refused, stays as written until it is stored.
    if (!m_shareDirty)
        showText(m_shareField, field(&Device::smbSharePath));
    showText(m_userField, field(&Device::smbUsername));
    showText(m_subfolderField, field(&Device::smbMediaSubfolder));
    {
        const QSignalBlocker blocker(m_scalingPicker);
        m_scalingPicker->setCurrentIndex(m_scalingPicker->findData(toString(field(&Device::scalingMode))));
    }

    // The placeholder host depends on the type; any type not named here, including casparCG, gets
    // localhost.
    m_hostField->setPlaceholderText(type == DeviceType::atem         ? QStringLiteral("10.0.0.100")
                                    : type == DeviceType::kFrame     ? QStringLiteral("10.0.0.50")
                                    : type == DeviceType::autoscript ? QStringLiteral("WinPlus IP")
                                                                     : QStringLiteral("localhost"));
    // Section visibility follows the type. For atem, the connection row is hidden, the discovery
    // block is shown, and the network rows are shown without the port column. For localOutput, the
    // network rows are hidden and the local rows are shown.
    const bool local = type == DeviceType::localOutput;
    m_connectionRow->setVisible(type == DeviceType::casparCG);
    m_atemBlock->setVisible(type == DeviceType::atem);
    m_mosBlock->setVisible(type == DeviceType::autoscript);
    m_networkRows->setVisible(!local);
    m_portColumn->setVisible(type != DeviceType::atem);
    m_smbSection->setVisible(type == DeviceType::casparCG);
    m_localRows->setVisible(local);
    // A device can be removed only while at least one other device remains.
    m_removeButton->setVisible(hub->devices().size() >= 2);

    // Type-specific refreshers run only for the sections on show; hidden sections keep their old
    // contents until their type is selected again.
    if (type == DeviceType::casparCG) {
        refreshPassword();
        refreshMountBadge();
        refreshKeychainError();
    }
    if (local) {
        refreshScreens();
        refreshAudio();
    }
    if (type == DeviceType::atem)
        refreshDiscovery();
    // Status is refreshed for every type, local output included.
    refreshStatus();
}

// Sets the header dot and text, the error strip and the autoscript status line from the client's
// per-device maps.
void DeviceCardView::refreshStatus()
{
    CasparCGClient *hub = m_sheet->casparClient();
    const DeviceType type =
        ServerSettingsView::deviceFieldBinding(hub, m_deviceID, &Device::deviceType).get();
    // Local output has no connection, so it shows a fixed blue local status.
    if (type == DeviceType::localOutput) {
        m_statusDot->setColour(namedColor(NamedColor::blue));
        m_statusText->setText(localized("settings.local"));
    } else {
        // A device missing from connectionStates counts as disconnected.
        const bool connected = hub->connectionStates().value(m_deviceID, false);
        m_statusDot->setColour(namedColor(connected ? NamedColor::green : NamedColor::red));
        m_statusText->setText(localized(connected ? "settings.connected" : "settings.disconnected"));
    }
    // The error strip shows whenever connectionErrors has an entry for this ID, even if the
    // message is empty.
    const auto error = hub->connectionErrors().constFind(m_deviceID);
    const bool hasError = error != hub->connectionErrors().cend();
    m_errorText->setText(hasError ? *error : QString());
    m_errorStrip->setVisible(hasError);

    // Only an autoscript device looks up a client. Any other type yields nullptr, which drops a
    // previously tracked client.
    AutoscriptClient *client =
        type == DeviceType::autoscript ? hub->autoscriptClients().value(m_deviceID) : nullptr;
    // The status-message connection follows the current client. The old client's connections to
    // this card are cut before the new one is connected, so messages from a replaced client stop
    // arriving.
    if (client != m_mosClient) {
        if (m_mosClient)
            QObject::disconnect(m_mosClient, nullptr, this, nullptr);
        m_mosClient = client;
        if (client)
            connect(client, &AutoscriptClient::statusMessageChanged, this,
                    [this](const QString &message) { m_mosStatusText->setText(shownLine(message)); });
    }
    m_mosStatusRow->setVisible(client != nullptr);
    // Shows the current message at once, since the signal delivers only later changes.
    if (client)
        m_mosStatusText->setText(shownLine(client->statusMessage()));
}

// The automatic entry comes first with empty data, then one entry per interface labelled by name
// and address, with the address as data. selectData then reselects the stored address or shows it
// as placeholder.
void DeviceCardView::refreshInterfaces()
{
    // The automatic entry's text is localized, so the call from retranslate rebuilds the list when
    // the language changes.
    QList<QPair<QString, QVariant>> entries{{localized("settings.iface_auto"), QString()}};
    for (const NetworkInterfaceInfo &info : m_sheet->availableInterfaces())
        entries.append({info.name + QStringLiteral(" \u2014 ") + info.address, info.address});
    setEntries(m_interfacePicker, entries);
    const QString stored =
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::networkInterface)
            .get();
    selectData(m_interfacePicker, stored, stored);
}

void DeviceCardView::refreshScreens()
{
    const QList<QScreen *> screens = m_sheet->casparClient()->localOutputManager()->externalScreens();
    QList<QPair<QString, QVariant>> entries;
    for (qsizetype index = 0; index < screens.size(); ++index) {
        const QSize size = screens.at(index)->geometry().size();
        // Entries are numbered from 1 for display but store the 0-based index. For example, screen
        // 0 at 1920×1080 is labelled number 1 with its size and carries data 0.
        entries.append({QStringLiteral("Scherm %1 \u2014 %2\u00D7%3")
                            .arg(index + 1)
                            .arg(size.width())
                            .arg(size.height()),
                        qint64(index)});
    }
    setEntries(m_screenPicker, entries);
    const qint64 stored =
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::screenIndex)
            .get();
    // A stored index with no entry shows as its 1-based label with nothing selected. For example,
    // stored index 2 with two screens connected shows the label for screen 3.
    selectData(m_screenPicker, stored, QStringLiteral("Scherm %1").arg(stored + 1));
    // With no external screens, the picker is replaced by the warning.
    m_screenPicker->setVisible(!screens.isEmpty());
    m_noScreens->setVisible(screens.isEmpty());
}

// System default comes first with an empty ID, followed by the available outputs by name with
// their IDs as data.
void DeviceCardView::refreshAudio()
{
    QList<QPair<QString, QVariant>> entries{{QStringLiteral("Systeemstandaard"), QString()}};
    for (const AudioDeviceInfo &device : availableAudioOutputDevices())
        entries.append({device.name, device.id});
    setEntries(m_audioPicker, entries);
    const QString stored = ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID,
                                                                  &Device::audioOutputDeviceID)
                               .get();
    // The stored identifier comes from the show file: shown as the list shows an output's name.
    selectData(m_audioPicker, stored, audioOutputShownName(stored));
}

// Fills the password field from the store only when three things hold: a store exists, no password
// was typed or pasted in this card, and the field is not focused. A missing stored password leaves
// the field as it is.
void DeviceCardView::refreshPassword()
{
    SmbPasswordStore *passwords = m_sheet->passwords();
    if (!passwords || m_passwordTyped || m_passwordField->hasFocus())
        return;
    if (const std::optional<QString> password = passwords->password(m_deviceID))
        showText(m_passwordField, *password);
}

// Shows whether the sync manager has a mount point for this device's share; the badge is hidden
// when no share path is set.
void DeviceCardView::refreshMountBadge()
{
    CasparCGClient *hub = m_sheet->casparClient();
    const QString share =
        ServerSettingsView::deviceFieldBinding(hub, m_deviceID, &Device::smbSharePath).get();
    m_mountBadge->setVisible(!share.isEmpty());
    if (share.isEmpty())
        return;
    // Starts from the binding defaults and takes the stored device with this ID when one exists,
    // so mountPoint receives a full Device.
    Device device = ServerSettingsView::bindingDefaults();
    for (const Device &each : hub->devices()) {
        if (each.id == m_deviceID) {
            device = each;
            break;
        }
    }
    const MediaSyncManager *sync = m_sheet->mediaSyncManager();
    // A missing sync manager counts as not mounted.
    const bool mounted = sync && sync->mountPoint(device).has_value();
    const QColor colour = namedColor(mounted ? NamedColor::green : NamedColor::orange);
    m_mountText->setText(mounted ? QStringLiteral("Gemount") : QStringLiteral("Niet gemount"));
    // The text is set on every call, but the colours and badge tint are restyled only when the
    // state colour changes. The dot's current colour records what is already applied.
    if (m_mountDot->colour() == colour)
        return;
    setLabelColour(m_mountText, colour);
    m_mountDot->setColour(colour);
    // The badge background is the state colour at 12 percent: int(255 * 0.12) gives 30.
    m_mountBadge->setColour(QColor(colour.red(), colour.green(), colour.blue(), int(255 * 0.12)));
}

// Hidden when there is no store; otherwise it follows the store's failed-save flag for this
// device.
void DeviceCardView::refreshKeychainError()
{
    const SmbPasswordStore *passwords = m_sheet->passwords();
    m_keychainError->setVisible(passwords && passwords->saveFailed(m_deviceID));
}

// Updates the search button, found count and failure line. It then matches the result rows to the
// discovery list by switcher ID: existing rows are reused and moved into place, new ones are
// built, and rows whose switcher disappeared are removed.
void DeviceCardView::refreshDiscovery()
{
    const ATEMDiscovery *discovery = m_sheet->atemDiscovery();
    const bool searching = discovery->isSearching();
    m_detectButton->setEnabled(!searching);
    m_detectText->setText(localized(searching ? "settings.atem_searching" : "settings.atem_autodetect"));
    m_detectSymbol->setVisible(!searching);
    m_detectSpinner->setVisible(searching);
    // The button's content is a child layout, so its minimum size is taken from that layout's size
    // hint each time the text or spinner changes.
    m_detectButton->setMinimumSize(m_detectButton->layout()->sizeHint());
    const QList<DiscoveredATEM> &found = discovery->discoveredDevices();
    // The count fills the localized found template, and the label is hidden when the list is
    // empty.
    m_foundText->setText(formatLocalized(localized("settings.atem_found"), {qint64(found.size())}));
    m_foundText->setVisible(!found.isEmpty());
    const QString &failure = discovery->failureReason();
    // An empty failure reason hides the line; otherwise the reason fills the localized unavailable
    // template.
    m_detectFailure->setText(
        failure.isEmpty() ? QString() : formatLocalized(localized("settings.atem_unavailable"), {failure}));
    m_detectFailure->setVisible(!failure.isEmpty());

    // Rows matched in this pass, keyed by ID; this map replaces m_discoveredRows at the end.
    QHash<QString, QPushButton *> kept;
    for (qsizetype index = 0; index < found.size(); ++index) {
        const DiscoveredATEM &switcher = found.at(index);
        // take removes the row from the old map, so whatever remains there afterwards belongs to
        // switchers no longer listed.
        QPushButton *row = m_discoveredRows.take(switcher.id);
        if (!row) {
            row = new QPushButton;
            row->setObjectName(QStringLiteral("discoveredATEM"));
            row->setAutoDefault(false);
            row->setCursor(Qt::PointingHandCursor);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(8, 8, 8, 8);
            layout->setSpacing(8);
            layout->addWidget(new SymbolLabel(QStringLiteral("video.fill"), caption2Size,
                                              namedColor(NamedColor::cyan, 0.8)));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *name = label(QString(), appFont(captionSize, QFont::Medium), white(0.9));
            name->setObjectName(QStringLiteral("switcherName"));
            auto *host = label(QString(), appFont(caption2Size), white(0.5));
            host->setObjectName(QStringLiteral("switcherHost"));
            texts->addWidget(name);
            texts->addWidget(host);
            layout->addLayout(texts);
            layout->addStretch();
            auto *check = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), captionSize,
                                          namedColor(NamedColor::green));
            check->setObjectName(QStringLiteral("switcherCheck"));
            auto *use = label(QString(), appFont(caption2Size, QFont::Medium), namedColor(NamedColor::cyan));
            use->setObjectName(QStringLiteral("switcherUse"));
            layout->addWidget(check);
            layout->addWidget(use);
            // Inside a styled button a label's palette gives way to the button's text colour.
            for (auto [text, colour] : {std::pair{name, white(0.9)}, std::pair{host, white(0.5)},
                                        std::pair{use, namedColor(NamedColor::cyan)}})
                text->setStyleSheet(
                    QStringLiteral("color: %1; background: transparent;").arg(cssColor(colour)));
            // Every child ignores the mouse so clicks reach the button; this runs after all the
            // row's children exist.
            for (QWidget *child : row->findChildren<QWidget *>())
                child->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->setMinimumHeight(44);
            const QString id = switcher.id;
            // The click looks the switcher up by ID in the current list, so it uses the latest
            // host and name. If the switcher has vanished meanwhile, the click does nothing.
            connect(row, &QPushButton::clicked, this, [this, id] {
                for (const DiscoveredATEM &each : m_sheet->atemDiscovery()->discoveredDevices()) {
                    if (each.id == id) {
                        ServerSettingsView::useDiscoveredATEM(m_sheet->casparClient(), m_deviceID, each);
                        return;
                    }
                }
            });
        }
        kept.insert(switcher.id, row);
        // Only rows that are out of place are moved. A new row is not in the layout yet (indexOf
        // gives -1), so it is inserted here too, and show() makes the row visible in its place.
        if (m_discoveredList->indexOf(row) != index) {
            m_discoveredList->removeWidget(row);
            m_discoveredList->insertWidget(int(index), row);
            row->show();
        }
        updateDiscoveredRow(row, switcher);
    }
    // Rows left in the old map belong to switchers no longer found. Each is taken out of the
    // layout, hidden, and deleted once control returns to the event loop.
    for (QPushButton *gone : std::as_const(m_discoveredRows)) {
        m_discoveredList->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_discoveredRows = kept;
}

// Fills a result row's labels and marks the row in use when the card's stored host equals the
// switcher's host. In use shows the check mark; otherwise the row shows the localized use text.
void DeviceCardView::updateDiscoveredRow(QPushButton *row, const DiscoveredATEM &switcher)
{
    const QString host =
        ServerSettingsView::deviceFieldBinding(m_sheet->casparClient(), m_deviceID, &Device::host).get();
    const bool inUse = host == switcher.host;
    // Children are found by the object names given when the row was built in refreshDiscovery.
    row->findChild<QLabel *>(QStringLiteral("switcherName"))->setText(switcher.name);
    row->findChild<QLabel *>(QStringLiteral("switcherHost"))->setText(switcher.host);
    row->findChild<QLabel *>(QStringLiteral("switcherCheck"))->setVisible(inUse);
    QLabel *use = row->findChild<QLabel *>(QStringLiteral("switcherUse"));
    use->setText(localized("settings.atem_use"));
    use->setVisible(!inUse);
    // The frame's style sheet changes only with the check mark: every refresh of the card passes here.
    const QVariant shownInUse = row->property("inUse");
    // The property is invalid on a new row, so a new row's first update always applies a style
    // sheet.
    if (shownInUse.isValid() && shownInUse.toBool() == inUse)
        return;
    row->setProperty("inUse", inUse);
    row->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(cssColor(inUse ? namedColor(NamedColor::green, 0.08) : white(0.03)),
                 cssColor(inUse ? namedColor(NamedColor::green, 0.2) : white(0.08))));
}

// Reapplies each localized label, placeholder and tooltip. It then reruns the refreshers whose
// text comes from translations: the automatic interface entry, the discovery texts and the status
// text.
void DeviceCardView::retranslate()
{
    m_nameField->setPlaceholderText(localized("settings.device_name"));
    m_removeButton->setToolTip(localized("settings.remove_help"));
    m_typeLabel->setText(localized("settings.type"));
    m_connectionLabel->setText(localized("settings.conn_type"));
    m_hostLabel->setText(localized("settings.host"));
    m_portLabel->setText(localized("settings.port"));
    m_activeLabel->setText(localized("settings.active"));
    m_localActiveLabel->setText(localized("settings.active"));
    m_interfaceLabel->setText(localized("settings.network_iface"));
    m_shareLabel->setText(localized("settings.smb_share"));
    m_userLabel->setText(localized("settings.smb_user"));
    m_passwordLabel->setText(localized("settings.smb_password"));
    m_subfolderLabel->setText(localized("settings.smb_subdir"));
    m_shareInvalid->setText(localized("settings.smb_share_invalid"));
    m_screenLabel->setText(localized("settings.extern_screen"));
    m_noScreensText->setText(localized("settings.no_screens"));
    m_scalingLabel->setText(localized("settings.scaling"));
    m_audioLabel->setText(localized("settings.audio_output"));
    refreshInterfaces();
    refreshDiscovery();
    refreshStatus();
}
