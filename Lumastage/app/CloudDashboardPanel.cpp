/*
 * Builds the cloud panel's widgets in one fixed column and wires them to the web dashboard server,
 * the cue list view model and the rundown exchange. Each of these is held in a QPointer and may be
 * null. Text fields send only the operator's edits to the server through fieldEdited, and follow
 * the server back through refreshFields when it reports a change. The buttons call the server's
 * slots or the shared AppActions entries. Each refresh method recomputes one part from the
 * sources' current state, and those that show or hide a line end in fitWindow, so the popover or
 * the panel's own window takes the new height.
 */
#include "CloudDashboardPanel.h"

#include "AppActions.h"
#include "RundownServerExchange.h"
#include "SettingsStyle.h"
#include "ShellStyle.h"
#include "engine/CueListViewModel.h"
#include "remote/WebDashboardServer.h"
#include "views/cuelist/PanelText.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/AppFont.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolIcons.h"
#include "views/style/SymbolLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace SettingsStyle;

namespace {

// The muted white used for captions and the status text: white at 55% opacity.
const QColor secondary = namedColor(NamedColor::white, 0.55);

// A word-wrapping label; with the panel's fixed width and totalHeightForWidth in sizeHint, a long
// caption makes the panel taller rather than wider.
QLabel *caption(const QString &text, double size = captionSize, const QColor &color = secondary)
{
    QLabel *label = plainLabel(text, appFont(size), color);
    label->setWordWrap(true);
    return label;
}

// Renders the symbol at twice the requested size and marks the image as 2x, so a 14-point icon is
// drawn from a 28 by 28 image and stays sharp on high-density screens.
QIcon symbolIcon(const QString &symbol, int size, const QColor &color)
{
    QImage image = SymbolIcons::image(symbol, QSize(size * 2, size * 2), color);
    image.setDevicePixelRatio(2);
    return QIcon(QPixmap::fromImage(image));
}

// The plain bordered button of the panel's rows, with its symbol before the text.
QPushButton *borderedButton(const QString &text, const QString &symbol, double fontSize,
                            const QString &toolTip)
{
    auto *button = new QPushButton(text);
    // Without auto-default, pressing Enter in one of the fields does not press this button if the
    // panel sits inside a dialog.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(fontSize));
    // The icon is two points larger than the truncated font size: a font size of 12.5 gives an
    // icon of 14.
    const int iconSize = int(fontSize) + 2;
    button->setIcon(symbolIcon(symbol, iconSize, Qt::white));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(toolTip);
    // The colors are white at rising opacities: a 0.1 fill and 0.12 border at rest, a 0.2 fill
    // when pressed, and 0.3 text over a 0.04 fill when disabled.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid %2;"
                       " border-radius: 5px; padding: 3px 6px; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { color: %4; background: %5; }")
            .arg(cssColor(namedColor(NamedColor::white, 0.1)), cssColor(namedColor(NamedColor::white, 0.12)),
                 cssColor(namedColor(NamedColor::white, 0.2)), cssColor(namedColor(NamedColor::white, 0.3)),
                 cssColor(namedColor(NamedColor::white, 0.04))));
    return button;
}

QLineEdit *textField(const QString &objectName, const QString &placeholder, FontDesign design)
{
    // The object name is how tests and screenshots find the field.
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    fieldBox(field, appFont(bodySize, QFont::Normal, design), 5);
    return field;
}

QWidget *fieldColumn(const QString &label, QWidget *control)
{
    return labelledRow(caption(label), control);
}

} // namespace

// Every widget is created before any connection or refresh, because the refresh methods below
// touch all of them.
CloudDashboardPanel::CloudDashboardPanel(Sources sources, QWidget *parent)
    : QWidget(parent), m_server(sources.webServer), m_viewModel(sources.viewModel),
      m_exchange(sources.rundownExchange)
{
    setObjectName(QStringLiteral("cloudDashboardPanel"));
    // sizeHint measures heights against this fixed 320 width; with 16-point margins on each side,
    // 288 is left for content.
    setFixedWidth(320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(
        new SymbolLabel(QStringLiteral("cloud.fill"), headlineSize, namedColor(NamedColor::green)));
    header->addWidget(
        plainLabel(QStringLiteral("Cloud Dashboard"), appFont(headlineSize, QFont::Bold), Qt::white));
    header->addStretch();
    column->addLayout(header);
    column->addWidget(
        caption(QStringLiteral("Push het dashboard naar je externe server, zodat je het via 5G op je "
                               "telefoon of tablet kunt bekijken.")));
    column->addWidget(horizontalDivider(nullptr));

    m_urlField = textField(QStringLiteral("cloudPushURLField"),
                           QStringLiteral("https://jouwdomein.nl/dashboard"), FontDesign::monospaced);
    column->addWidget(fieldColumn(QStringLiteral("Server URL"), m_urlField));

    m_secretField = textField(QStringLiteral("cloudPushSecretField"), QStringLiteral("Push secret"),
                              FontDesign::standard);
    // Masked, and kept out of the clipboard and of input-method history.
    m_secretField->setEchoMode(QLineEdit::Password);
    auto *secretBox = new QWidget;
    auto *secretColumn = new QVBoxLayout(secretBox);
    secretColumn->setContentsMargins(0, 0, 0, 0);
    secretColumn->setSpacing(4);
    secretColumn->addWidget(caption(QStringLiteral("Geheim wachtwoord (optioneel)")));
    secretColumn->addWidget(m_secretField);
    m_secretNotice =
        caption(QStringLiteral("Het geheim kon niet in de sleutelhanger worden bewaard en geldt alleen tot "
                               "Lumastage sluit."),
                caption2Size, namedColor(NamedColor::orange));
    // The notice starts hidden; only the CloudPush secret-not-stored signal shows it.
    m_secretNotice->setObjectName(QStringLiteral("secretNotStoredNotice"));
    m_secretNotice->hide();
    secretColumn->addWidget(m_secretNotice);
    column->addWidget(secretBox);

    // The placeholder shows only while the field is empty; the text itself comes from the server
    // in refreshFields.
    m_pinField = textField(QStringLiteral("remotePinField"), QStringLiteral("7093"), FontDesign::monospaced);
    m_pinField->setFixedWidth(80);
    auto *pinRow = new QWidget;
    auto *pinLayout = new QHBoxLayout(pinRow);
    pinLayout->setContentsMargins(0, 0, 0, 0);
    pinLayout->setSpacing(8);
    pinLayout->addWidget(m_pinField);
    // Empty until refreshPinHint fills it; with a null server it stays empty.
    m_pinHint = caption(QString(), caption2Size);
    pinLayout->addWidget(m_pinHint, 1);
    column->addWidget(fieldColumn(QStringLiteral("iPad Remote PIN (4 cijfers)"), pinRow));

    // refreshStatus hides this line while the push status text is empty.
    m_statusLine = new QWidget;
    auto *statusRow = new QHBoxLayout(m_statusLine);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(4);
    // A 6 by 6 label; its style sheet, set in refreshStatus, paints a round dot with a 3-point
    // radius.
    m_statusDot = new QLabel;
    m_statusDot->setFixedSize(6, 6);
    statusRow->addWidget(m_statusDot);
    m_statusText =
        plainLabel(QString(), appFont(caption2Size, QFont::Normal, FontDesign::monospaced), secondary);
    m_statusText->setWordWrap(true);
    statusRow->addWidget(m_statusText, 1);
    column->addWidget(m_statusLine);
    column->addWidget(horizontalDivider(nullptr));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // One size smaller than the fields: the three buttons share the panel's 288 points.
    m_downloadButton =
        borderedButton(QStringLiteral("Download"), QStringLiteral("arrow.down.doc"), calloutSize,
                       QStringLiteral("Download dashboard bestanden van de server"));
    m_uploadButton = borderedButton(QStringLiteral("Upload"), QStringLiteral("arrow.up.doc"), calloutSize,
                                    QStringLiteral("Upload dashboard bestanden naar de server"));
    // Stop and Start share one place in turn: refreshButtons shows exactly one of them, depending
    // on whether the push is enabled.
    m_stopButton = new QPushButton(QStringLiteral("Stop"));
    m_stopButton->setFont(appFont(calloutSize));
    ShellStyle::prominentButton(m_stopButton, namedColor(NamedColor::red));
    m_startButton = new QPushButton(QStringLiteral("Start Cloud Push"));
    m_startButton->setFont(appFont(calloutSize));
    ShellStyle::prominentButton(m_startButton, namedColor(NamedColor::green));
    // Each button keeps the width its text needs; the space between them gives way.
    for (QPushButton *button : {m_downloadButton, m_uploadButton, m_stopButton, m_startButton})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_uploadButton);
    buttons->addStretch();
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_startButton);
    column->addLayout(buttons);

    // Hidden while the server's upload status is empty.
    m_uploadText = caption(QString(), caption2Size);
    m_uploadText->setObjectName(QStringLiteral("uploadStatusLine"));
    column->addWidget(m_uploadText);
    column->addWidget(horizontalDivider(nullptr));

    auto *rundown = new QVBoxLayout;
    rundown->setSpacing(8);
    auto *rundownHeader = new QHBoxLayout;
    rundownHeader->setSpacing(6);
    rundownHeader->addWidget(
        new SymbolLabel(QStringLiteral("doc.text.fill"), captionSize, namedColor(NamedColor::orange)));
    rundownHeader->addWidget(
        plainLabel(QStringLiteral("Draaiboek"), appFont(captionSize, QFont::DemiBold), Qt::white));
    rundownHeader->addStretch();
    // Visible only while the rundown exchange reports that a sync is running.
    m_rundownSpinner = new ActivitySpinner(Qt::white);
    rundownHeader->addWidget(m_rundownSpinner);
    rundown->addLayout(rundownHeader);
    rundown->addWidget(
        caption(QStringLiteral("Haal het draaiboek op van de server, of stuur het huidige draaiboek naar "
                               "de server zodat je het online kunt bewerken."),
                caption2Size));
    auto *rundownButtons = new QHBoxLayout;
    rundownButtons->setSpacing(8);
    // The menu's shortcut, Ctrl+Alt+R on this platform.
    m_importButton = borderedButton(
        QStringLiteral("Importeer van server"), QStringLiteral("arrow.down.circle"), captionSize,
        QStringLiteral("Haal het draaiboek op van draaiboek.php op de server en maak "
                       "cues aan (Ctrl+Alt+R)"));
    m_pushButton =
        borderedButton(QStringLiteral("Push naar server"), QStringLiteral("arrow.up.circle"), captionSize,
                       QStringLiteral("Stuur het huidige draaiboek naar de server zodat je het kunt "
                                      "bewerken in de browser"));
    rundownButtons->addWidget(m_importButton);
    rundownButtons->addWidget(m_pushButton);
    rundownButtons->addStretch();
    rundown->addLayout(rundownButtons);
    column->addLayout(rundown);

    // The rundown buttons go through AppActions, so they do what the menu items do; an action that
    // has not been stored yet is skipped, and the click then does nothing.
    connect(m_importButton, &QPushButton::clicked, this, [] {
        if (AppActions::shared().importDraaiboekFromServer)
            AppActions::shared().importDraaiboekFromServer();
    });
    connect(m_pushButton, &QPushButton::clicked, this, [] {
        if (AppActions::shared().pushDraaiboekToServer)
            AppActions::shared().pushDraaiboekToServer();
    });

    // Without a server nothing below is wired: the fields never write, and the refresh calls leave
    // every server button disabled.
    if (m_server) {
        // A plain pointer is used as the connect calls' sender and receiver; the lambdas read
        // m_server instead, which becomes null once the server is destroyed.
        WebDashboardServer *server = m_server;
        // textEdited fires only for the operator's typing, not for setText, so copying the
        // server's value into the field in refreshFields never writes it back.
        connect(m_urlField, &QLineEdit::textEdited, this, [this] {
            fieldEdited(
                m_urlField, [this](const QString &text) { m_server->setCloudPushURL(text); },
                [this] { return m_server->cloudPushURL(); });
        });
        connect(m_secretField, &QLineEdit::textEdited, this, [this] {
            fieldEdited(
                m_secretField, [this](const QString &text) { m_server->setCloudPushSecret(text); },
                [this] { return m_server->cloudPushSecret(); });
        });
        connect(m_pinField, &QLineEdit::textEdited, this, [this] {
            fieldEdited(
                m_pinField, [this](const QString &text) { m_server->setRemotePin(text); },
                [this] { return m_server->remotePin(); });
        });
        connect(m_downloadButton, &QPushButton::clicked, server, &WebDashboardServer::downloadDashboard);
        connect(m_uploadButton, &QPushButton::clicked, server, &WebDashboardServer::uploadDashboardFiles);
        connect(m_startButton, &QPushButton::clicked, server, &WebDashboardServer::startCloudPush);
        connect(m_stopButton, &QPushButton::clicked, server, &WebDashboardServer::stopCloudPush);

        // All three value signals lead to refreshFields, which compares and copies every field; an
        // edit's own change signal reaches it too, after fieldEdited has already matched the text.
        for (const auto signal :
             {&WebDashboardServer::cloudPushURLChanged, &WebDashboardServer::cloudPushSecretChanged,
              &WebDashboardServer::remotePinChanged})
            connect(server, signal, this, &CloudDashboardPanel::refreshFields);
        // Most buttons are enabled by whether there is a URL, so a URL change refreshes them as
        // well.
        connect(server, &WebDashboardServer::cloudPushURLChanged, this, &CloudDashboardPanel::refreshButtons);
        connect(server, &WebDashboardServer::isCloudPushEnabledChanged, this,
                &CloudDashboardPanel::refreshButtons);
        connect(server, &WebDashboardServer::isCloudPushEnabledChanged, this,
                &CloudDashboardPanel::refreshStatus);
        connect(server, &WebDashboardServer::cloudPushStatusChanged, this,
                &CloudDashboardPanel::refreshStatus);
        connect(server, &WebDashboardServer::uploadStatusChanged, this, &CloudDashboardPanel::refreshUpload);
        // The hint shows the address and the port, so a change to either, or to the running state,
        // rewrites it.
        connect(server, &WebDashboardServer::localIPChanged, this, &CloudDashboardPanel::refreshPinHint);
        connect(server, &WebDashboardServer::portChanged, this, &CloudDashboardPanel::refreshPinHint);
        connect(server, &WebDashboardServer::isRunningChanged, this, &CloudDashboardPanel::refreshPinHint);
        // The secret the keychain could not take is said here, where it was typed; a new secret tries again.
        connect(server, &WebDashboardServer::cloudPushSecretChanged, this, [this] {
            m_secretNotice->hide();
            fitWindow();
        });
        connect(server->cloudPush(), &CloudPush::cloudPushSecretNotStored, this, [this] {
            m_secretNotice->show();
            fitWindow();
        });
    }
    // The push button needs at least one cue, so changes to the cue list also refresh the buttons.
    if (m_viewModel)
        connect(m_viewModel, &CueListViewModel::cuesChanged, this, &CloudDashboardPanel::refreshButtons);
    if (m_exchange)
        connect(m_exchange, &RundownServerExchange::isDraaiboekSyncingChanged, this,
                &CloudDashboardPanel::refreshButtons);

    // Brings every part up to the sources' present values; fitWindow returns early during these
    // calls because the window is not yet visible.
    refreshFields();
    refreshPinHint();
    refreshStatus();
    refreshUpload();
    refreshButtons();
}

QSize CloudDashboardPanel::sizeHint() const
{
    // The width is fixed, so the height comes from the layout at that width: more wrapped caption
    // lines give a taller hint.
    return QSize(width(), layout()->totalHeightForWidth(width()));
}

QSize CloudDashboardPanel::minimumSizeHint() const
{
    // The same as sizeHint, so no layout squeezes the panel below the height its wrapped texts
    // need.
    return sizeHint();
}

void CloudDashboardPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown as a window of its own (a test, a screenshot): sized to its texts, as the popover is.
    if (isWindow())
        resize(sizeHint());
}

void CloudDashboardPanel::fitWindow()
{
    // A line just shown or hidden: the layout's remembered heights are out of date.
    layout()->invalidate();
    // Tells any parent layout that the size hint has changed.
    updateGeometry();
    QWidget *holder = window();
    // A hidden holder picks up its size when it is next shown, from the hint that was just
    // invalidated.
    if (!holder->isVisible())
        return;
    // When the panel is its own window, it resizes itself directly; other holders that are not
    // popups are left alone.
    if (holder == this) {
        resize(sizeHint());
        return;
    }
    // The popover that holds it places itself as it changes size (it hangs above the button it was opened
    // from).
    if (holder->windowType() == Qt::Popup)
        holder->adjustSize();
}

QColor CloudDashboardPanel::statusDotColor() const
{
    // Green while the cloud push is enabled; gray when it is not, or when there is no server.
    return m_server && m_server->isCloudPushEnabled() ? namedColor(NamedColor::green)
                                                      : namedColor(NamedColor::gray);
}

void CloudDashboardPanel::fieldEdited(QLineEdit *field, const std::function<void(const QString &)> &write,
                                      const std::function<QString()> &read)
{
    if (!m_server)
        return;
    // The server gets the raw text first; what it kept is read back afterwards and compared.
    write(field->text());
    // The server's rules may keep less than was typed (the PIN: digits, at most four), also when its value
    // did not change and it said nothing.
    const QString kept = read();
    if (kept == field->text())
        return;
    // The cursor stays where it was unless the kept text is shorter. For example, if the server
    // keeps 4 characters and the cursor was at 5, the cursor moves to min(5, 4) = 4.
    const int cursor = std::min(field->cursorPosition(), int(kept.size()));
    // Blocks the field's signals while its text is put back, so anything connected to textChanged
    // does not treat the correction as a new edit.
    const QSignalBlocker blocker(field);
    field->setText(kept);
    field->setCursorPosition(cursor);
}

void CloudDashboardPanel::refreshFields()
{
    if (!m_server)
        return;
    // Only a text that differs is set, so a field that already matches keeps its cursor and
    // selection; the blocker keeps the field quiet during the copy.
    const auto show = [](QLineEdit *field, const QString &value) {
        if (field->text() == value)
            return;
        const QSignalBlocker blocker(field);
        field->setText(value);
    };
    show(m_urlField, m_server->cloudPushURL());
    show(m_secretField, m_server->cloudPushSecret());
    show(m_pinField, m_server->remotePin());
}

void CloudDashboardPanel::refreshPinHint()
{
    if (!m_server)
        return;
    // Uses the port actually being listened on when it is non-zero, otherwise the configured one:
    // with listeningPort 0 and port 8080, the hint ends in ":8080)".
    const quint16 port = m_server->listeningPort() ? m_server->listeningPort() : m_server->port();
    m_pinHint->setText(QStringLiteral("Deze PIN wordt gevraagd bij het openen van de iPad remote (http://") +
                       m_server->localIP() + QLatin1Char(':') + QString::number(port) + QLatin1Char(')'));
}

void CloudDashboardPanel::refreshStatus()
{
    // A null server counts as an empty status, which hides the line.
    const QString status = m_server ? m_server->cloudPushStatus() : QString();
    m_statusLine->setVisible(!status.isEmpty());
    m_statusText->setText(status);
    // Recolored on every refresh, because statusDotColor follows the enabled flag whose change
    // also triggers this method.
    m_statusDot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 3px;").arg(cssColor(statusDotColor())));
    fitWindow();
}

void CloudDashboardPanel::refreshUpload()
{
    const QString status = m_server ? m_server->uploadStatus() : QString();
    m_uploadText->setText(status);
    m_uploadText->setVisible(!status.isEmpty());
    fitWindow();
}

void CloudDashboardPanel::refreshButtons()
{
    // Only an address without any character disables: blanks count as an address.
    const bool hasURL = m_server && !m_server->cloudPushURL().isEmpty();
    // pushing decides which of Stop and Start is visible.
    const bool pushing = m_server && m_server->isCloudPushEnabled();
    const bool syncing = m_exchange && m_exchange->isDraaiboekSyncing();
    const bool hasCues = m_viewModel && !m_viewModel->cues().isEmpty();
    m_downloadButton->setEnabled(hasURL);
    m_uploadButton->setEnabled(hasURL);
    m_stopButton->setVisible(pushing);
    // Stop stays clickable whenever a server exists, even without a URL.
    m_stopButton->setEnabled(m_server);
    m_startButton->setVisible(!pushing);
    m_startButton->setEnabled(hasURL);
    // While a rundown sync runs, both rundown buttons are disabled. The push also needs cues: with
    // a URL, no sync and an empty cue list, only import is enabled.
    m_importButton->setEnabled(hasURL && !syncing);
    m_pushButton->setEnabled(hasURL && !syncing && hasCues);
    // The spinner is shown for exactly as long as the two rundown buttons are held back by the
    // sync.
    m_rundownSpinner->setVisible(syncing);
    fitWindow();
}
