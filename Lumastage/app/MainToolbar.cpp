/*
 * Builds the toolbar as a row of pill buttons and status pills inside a scroll area, then keeps it
 * current from the view model and the optional sources. The constructor creates every widget and
 * connects each source's change signals to a refresh method. It then calls every refresh once, so
 * the strip starts in step with state that existed before it was built. Each refresh reads state
 * fresh and only toggles visibility, symbols, texts and colours. Whenever a button's contents
 * change, fitToContents re-measures it and fixes its size again. The end-webinar confirmation is a
 * single window-modal box held in m_confirmation, which is cleared when the box finishes.
 */
#include "MainToolbar.h"

#include "views/style/ActivitySpinner.h"

#include "MediaAvailabilityBadge.h"
#include "RedPillLabel.h"
#include "WebDashboardControl.h"
#include "engine/CueListViewModel.h"
#include "model/AppLanguage.h"
#include "model/TimerScale.h"
#include "remote/StreamDeckManager.h"
#include "sync/MediaSyncManager.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainText.h"
#include "views/style/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// Labels are transparent to the mouse so that a click on a label inside a pill reaches the button
// beneath it. Their colour comes from a style sheet, which also keeps the label from painting its
// own background over the pill.
QLabel *plainLabel(const QFont &font, const QColor &color)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    return label;
}

} // namespace

MainToolbar::MainToolbar(CueListViewModel *viewModel, Sources sources, QWidget *parent)
    : QScrollArea(parent), m_viewModel(viewModel), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("mainToolbar"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // With a resizable widget the strip is stretched to the viewport's width but not squeezed
    // below its own minimum. A window narrower than that minimum therefore scrolls the strip
    // instead of crushing it.
    setWidgetResizable(true);
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("toolbarStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);

    m_resetButton = new QPushButton;
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_resetButton->setFlat(true);
    m_resetButton->setFocusPolicy(Qt::NoFocus);
    m_resetButton->setToolTip(QStringLiteral("Reset playback to beginning"));
    m_resetButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    // The icon sits in a layout inside a flat, transparent button, and the button is fixed to the
    // icon's size. The clickable area is exactly the icon.
    auto *resetLayout = new QHBoxLayout(m_resetButton);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    auto *resetIcon = new SymbolLabel(QStringLiteral("arrow.counterclockwise.circle.fill"), 12,
                                      namedColor(NamedColor::white, 0.5));
    resetIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    resetLayout->addWidget(resetIcon);
    m_resetButton->setFixedSize(resetIcon->size());
    // No confirmation: the reset only idles the engine and leaves the devices' output as it is.
    connect(m_resetButton, &QPushButton::clicked, m_viewModel, &CueListViewModel::resetPlayback);
    row->addWidget(m_resetButton);

    // Icon and spinner share one box, and refreshVerify hides whichever does not apply. The box
    // ignores the mouse so a click anywhere on the pill reaches the button.
    auto *verifyIconBox = new QWidget;
    auto *verifyIconLayout = new QHBoxLayout(verifyIconBox);
    verifyIconLayout->setContentsMargins(0, 0, 0, 0);
    m_verifyIcon = new SymbolLabel(QStringLiteral("checkmark.shield"), 10, Qt::white);
    m_verifySpinner = new ActivitySpinner(Qt::white);
    verifyIconLayout->addWidget(m_verifyIcon);
    verifyIconLayout->addWidget(m_verifySpinner);
    verifyIconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_verifyText = plainLabel(appFont(10, QFont::DemiBold), Qt::white);
    // The verify pill has no background of its own here; refreshVerify gives it one, coloured from
    // the check's counts.
    m_verifyButton = pillButton(QStringLiteral("verifyButton"), verifyIconBox, m_verifyText);
    m_verifyButton->setToolTip(
        QStringLiteral("Controleer of alle media beschikbaar is op de CasparCG servers"));
    connect(m_verifyButton, &QPushButton::clicked, m_viewModel, &CueListViewModel::verifyAllMedia);
    row->addWidget(m_verifyButton);

    auto *syncIconBox = new QWidget;
    auto *syncIconLayout = new QHBoxLayout(syncIconBox);
    syncIconLayout->setContentsMargins(0, 0, 0, 0);
    m_syncIcon = new SymbolLabel(QStringLiteral("externaldrive.connected.to.line.below"), 10, Qt::black);
    m_syncSpinner = new ActivitySpinner(Qt::black);
    syncIconLayout->addWidget(m_syncIcon);
    syncIconLayout->addWidget(m_syncSpinner);
    syncIconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_syncText = plainLabel(appFont(10, QFont::DemiBold), Qt::black);
    m_mediaSyncButton = pillButton(QStringLiteral("mediaSyncButton"), syncIconBox, m_syncText);
    m_mediaSyncButton->setToolTip(
        QStringLiteral("Kopieer ontbrekende media naar de CasparCG machines via SMB"));
    // The sync pill's purple is fixed, unlike the verify pill, whose colour follows the results.
    m_mediaSyncButton->setStyleSheet(
        QStringLiteral("QPushButton#mediaSyncButton { border: none; background: %1;"
                       " border-radius: 3px; padding: 0; }")
            .arg(cssColor(namedColor(NamedColor::purple))));
    // The toolbar only signals the request; the sheet itself is opened elsewhere.
    connect(m_mediaSyncButton, &QPushButton::clicked, this, &MainToolbar::mediaSyncRequested);
    row->addWidget(m_mediaSyncButton);

    // The badge hides and shows itself; the toolbar only places it.
    m_badge = new MediaAvailabilityBadge(m_viewModel);
    row->addWidget(m_badge);

    m_endWebinarButton = new QPushButton;
    m_endWebinarButton->setObjectName(QStringLiteral("endWebinarButton"));
    m_endWebinarButton->setFlat(true);
    m_endWebinarButton->setFocusPolicy(Qt::NoFocus);
    m_endWebinarButton->setToolTip(QStringLiteral("End the webinar"));
    m_endWebinarButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    m_endWebinarText = plainLabel(appFont(10, QFont::DemiBold), Qt::white);
    auto *endLayout = new QHBoxLayout(m_endWebinarButton);
    endLayout->setContentsMargins(0, 0, 0, 0);
    endLayout->addWidget(redPillLabel(
        {new SymbolLabel(QStringLiteral("stop.circle.fill"), 10, Qt::white), m_endWebinarText}, 4, 8, 4));
    // A click opens a confirmation rather than ending the show straight away.
    connect(m_endWebinarButton, &QPushButton::clicked, this, &MainToolbar::confirmEndWebinar);
    row->addWidget(m_endWebinarButton);

    m_webIndicator =
        statusPill(QStringLiteral("webIndicator"), QStringLiteral("Web"), namedColor(NamedColor::blue));
    row->addWidget(m_webIndicator);
    m_streamDeckIndicator = statusPill(QStringLiteral("streamDeckIndicator"), QStringLiteral("SD"),
                                       namedColor(NamedColor::purple));
    m_streamDeckIndicator->setToolTip(QStringLiteral("Stream Deck verbonden"));
    row->addWidget(m_streamDeckIndicator);

    m_cloudButton = new QPushButton;
    m_cloudButton->setObjectName(QStringLiteral("cloudButton"));
    m_cloudButton->setFlat(true);
    m_cloudButton->setFocusPolicy(Qt::NoFocus);
    m_cloudButton->setToolTip(QStringLiteral("Cloud Dashboard (extern)"));
    auto *cloudLayout = new QHBoxLayout(m_cloudButton);
    cloudLayout->setContentsMargins(6, 4, 6, 4);
    m_cloudIcon = new SymbolLabel(QStringLiteral("cloud"), 10, namedColor(NamedColor::white, 0.4));
    m_cloudIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    cloudLayout->addWidget(m_cloudIcon);
    // The size is fixed once from this layout. The symbol that refreshIndicators swaps later is
    // drawn in the same space.
    m_cloudButton->setFixedSize(cloudLayout->sizeHint());
    // The indicators are refreshed before the signal so the icon matches the current cloud setting
    // when the popover appears.
    connect(m_cloudButton, &QPushButton::clicked, this, [this] {
        refreshIndicators();
        emit cloudPopoverToggled();
    });
    row->addWidget(m_cloudButton);
    row->addStretch(1);
    setWidget(strip);
    // The strip lies on the background of whatever holds it (the main window gives the scroll area its
    // colour): neither the viewport nor the strip may fill in the palette's grey over it. The scroll area
    // fills the strip in as it takes it, so this comes after.
    viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    // A fixed height keeps the scroll area from taking more vertical room than one row needs.
    setFixedHeight(strip->sizeHint().height());

    // Verification state, the per-cue results and the cue list each change what the verify pill
    // shows, so all three lead to the same refresh.
    connect(m_viewModel, &CueListViewModel::isVerifyingAllChanged, this, &MainToolbar::refreshVerify);
    connect(m_viewModel, &CueListViewModel::mediaVerificationStatusesChanged, this,
            &MainToolbar::refreshVerify);
    connect(m_viewModel, &CueListViewModel::cuesChanged, this, &MainToolbar::refreshVerify);
    connect(m_viewModel, &CueListViewModel::showStartTimeChanged, this, &MainToolbar::refreshEndWebinar);
    connect(m_viewModel, &CueListViewModel::showEndTimeChanged, this, &MainToolbar::refreshEndWebinar);
    // The sync pill is shown only when a CasparCG device has a share path, so any change to the
    // device list re-decides its visibility.
    connect(m_viewModel->casparClient(), &CasparCGClient::devicesChanged, this,
            &MainToolbar::refreshMediaSync);
    // A missing source is simply not connected. The refresh methods treat a null source as off, so
    // what it would drive stays hidden.
    if (m_sources.mediaSync)
        connect(m_sources.mediaSync, &MediaSyncManager::isSyncingChanged, this,
                &MainToolbar::refreshMediaSync);
    if (m_sources.webServer) {
        connect(m_sources.webServer, &WebDashboardControl::isRunningChanged, this,
                &MainToolbar::refreshIndicators);
        connect(m_sources.webServer, &WebDashboardControl::addressChanged, this,
                &MainToolbar::refreshIndicators);
        connect(m_sources.webServer, &WebDashboardControl::isCloudPushEnabledChanged, this,
                &MainToolbar::refreshIndicators);
    }
    if (m_sources.streamDeck)
        connect(m_sources.streamDeck, &StreamDeckManager::isConnectedChanged, this,
                &MainToolbar::refreshIndicators);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, &MainToolbar::retranslate);

    // Texts are set before the refreshes, so each button is measured with its real text when it is
    // fitted.
    retranslate();
    refreshVerify();
    refreshMediaSync();
    refreshEndWebinar();
    refreshIndicators();
}

// The button gets no fixed size here; it is fitted by fitToContents once its text and icon state
// are known.
QPushButton *MainToolbar::pillButton(const QString &objectName, QWidget *icon, QLabel *text)
{
    auto *button = new QPushButton;
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(icon);
    layout->addWidget(text);
    return button;
}

// A frame, not a button: the pill only shows a state and takes no clicks. The fill is the colour
// at int(255 * 0.08) = 20 alpha and the border at int(255 * 0.2) alpha. The "#name" selector
// applies the rule to the pill alone, not to the dot and label inside it.
QWidget *MainToolbar::statusPill(const QString &objectName, const QString &label, const QColor &color)
{
    auto *pill = new QFrame;
    pill->setObjectName(objectName);
    pill->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 3px; }")
                            .arg(objectName,
                                 cssColor(QColor(color.red(), color.green(), color.blue(), int(255 * 0.08))),
                                 cssColor(QColor(color.red(), color.green(), color.blue(), int(255 * 0.2)))));
    auto *layout = new QHBoxLayout(pill);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    auto *dot = new QLabel;
    dot->setFixedSize(5, 5);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(color)));
    layout->addWidget(dot);
    QColor text = color;
    text.setAlphaF(0.8);
    QLabel *name = plainLabel(appFont(9, QFont::Bold, FontDesign::monospaced), text);
    name->setText(label);
    layout->addWidget(name);
    return pill;
}

// For example, (5, 0, 0) gives green. (5, 1, 0) gives red, because any missing item wins. (5, 0,
// 1) gives orange. So does (0, 0, 0), before anything has been found.
QColor MainToolbar::verifyColor(int verifiedCount, int missingCount, int noConnectionCount)
{
    if (missingCount >= 1)
        return namedColor(NamedColor::red, 0.6);
    // Found where a server answered is not all found while another could not be asked.
    if (verifiedCount >= 1 && noConnectionCount == 0)
        return namedColor(NamedColor::green, 0.4);
    return namedColor(NamedColor::orange, 0.4);
}

bool MainToolbar::verifySpinnerShown() const
{
    // isHidden reports the spinner's own flag. The answer holds even while the toolbar itself is
    // not on screen.
    return !m_verifySpinner->isHidden();
}

// All three texts are localized, and the buttons have fixed sizes, so each is refitted after its
// text changes.
void MainToolbar::retranslate()
{
    const AppLanguage &language = AppLanguage::shared();
    m_verifyText->setText(language.localized(QStringLiteral("pb.verify")));
    m_syncText->setText(language.localized(QStringLiteral("pb.sync_media")));
    m_endWebinarText->setText(language.localized(QStringLiteral("pb.end_webinar")));
    for (QPushButton *button : {m_verifyButton, m_mediaSyncButton, m_endWebinarButton})
        fitToContents(button);
}

// A push button sizes itself from its own text; these are drawn by their (nested) layouts, whose cached sizes
// predate new texts, and a hidden button's labels are measured before they are polished.
void MainToolbar::fitToContents(QPushButton *button)
{
    // Style sheets change the labels' fonts when they are polished: measure the polished labels.
    for (QWidget *child : button->findChildren<QWidget *>())
        child->ensurePolished();
    // Nested layouts cache their size hints; invalidating them makes the next sizeHint recompute
    // from the new texts.
    for (QLayout *layout : button->findChildren<QLayout *>())
        layout->invalidate();
    // A layout also keeps each child widget's size until that widget says it changed; a box whose spinner
    // was just hidden has not said so yet.
    for (QWidget *child : button->findChildren<QWidget *>())
        child->updateGeometry();
    // The button's own layout is invalidated last, after the children have reported their changes.
    // Its hint then becomes the button's fixed size, so the row can neither stretch nor shrink it.
    button->layout()->invalidate();
    button->setFixedSize(button->layout()->sizeHint());
}

void MainToolbar::refreshVerify()
{
    const bool verifying = m_viewModel->isVerifyingAll();
    m_verifyIcon->setHidden(verifying);
    m_verifySpinner->setHidden(!verifying);
    // Measured with the one of icon and spinner that shows, or the button keeps room for both.
    fitToContents(m_verifyButton);
    // While a check runs, the button is disabled, so clicks do not reach verifyAllMedia again.
    m_verifyButton->setEnabled(!verifying);
    const CueListViewModel::MediaVerificationSummary summary = m_viewModel->mediaVerificationSummary();
    const QColor color = verifyColor(summary.verified, summary.missing, summary.noConnection);
    // The style sheet is replaced only when the colour changes, since setting one makes the button
    // re-apply its style. The stored colour is also what shownVerifyColor reports.
    if (color == m_verifyColor)
        return;
    m_verifyColor = color;
    m_verifyButton->setStyleSheet(
        QStringLiteral(
            "QPushButton#verifyButton { border: none; background: %1; border-radius: 3px; padding: 0; }")
            .arg(cssColor(color)));
}

void MainToolbar::refreshMediaSync()
{
    // The button shows if at least one CasparCG device has a non-empty share path; the loop stops
    // at the first such device.
    bool shared = false;
    // Whether the device is enabled does not matter: the share can be filled while it is switched off.
    for (const Device &device : m_viewModel->casparClient()->devices()) {
        if (device.deviceType == DeviceType::casparCG && !device.smbSharePath.isEmpty()) {
            shared = true;
            break;
        }
    }
    m_mediaSyncButton->setVisible(shared);
    // Without a sync manager, nothing is syncing, and the icon shows instead of the spinner.
    const bool syncing = m_sources.mediaSync && m_sources.mediaSync->isSyncing();
    m_syncIcon->setHidden(syncing);
    m_syncSpinner->setHidden(!syncing);
    // This fits even when the button is hidden, so it has the right size when a share path later
    // appears.
    fitToContents(m_mediaSyncButton);
}

void MainToolbar::refreshEndWebinar()
{
    // A show runs from its start until it has an end. Before it starts, or after it ends, the
    // button is hidden.
    const bool running = m_viewModel->showStartTime().has_value() && !m_viewModel->showEndTime().has_value();
    m_endWebinarButton->setVisible(running);
    if (running)
        fitToContents(m_endWebinarButton);
    // If the show ends some other way while the box is open, the box is rejected. Its finished
    // handler then clears m_confirmation and does not end the show again.
    if (!running && m_confirmation)
        m_confirmation->reject();
}

void MainToolbar::confirmEndWebinar()
{
    // A second click while the box is open does nothing, so only one confirmation exists at a
    // time.
    if (m_confirmation)
        return;
    const AppLanguage &language = AppLanguage::shared();
    m_confirmation = new QMessageBox(this);
    // The box deletes itself on close. The finished handler nulls m_confirmation, so the member
    // never points at a deleted box.
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal and shown with open(): the call returns at once, and the answer arrives through
    // finished.
    m_confirmation->setWindowModality(Qt::WindowModal);
    m_confirmation->setIcon(QMessageBox::Warning);
    m_confirmation->setWindowTitle(language.localized(QStringLiteral("pb.end_webinar")));
    setAlertText(m_confirmation, language.localized(QStringLiteral("pb.end_webinar")),
                 language.localized(QStringLiteral("pb.end_webinar_confirm")));
    QPushButton *end = m_confirmation->addButton(language.localized(QStringLiteral("pb.end_webinar")),
                                                 QMessageBox::DestructiveRole);
    QPushButton *cancel =
        m_confirmation->addButton(language.localized(QStringLiteral("quit.cancel")), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter or Esc never ends the show.
    m_confirmation->setDefaultButton(cancel);
    m_confirmation->setEscapeButton(cancel);
    connect(m_confirmation, &QMessageBox::finished, this, [this, end] {
        // The clicked button is read before the pointer is cleared. Only a click on the end button
        // counts, so a rejection from refreshEndWebinar ends nothing.
        const bool confirmed = m_confirmation->clickedButton() == end;
        m_confirmation = nullptr;
        if (confirmed)
            m_viewModel->endShow();
    });
    m_confirmation->open();
}

void MainToolbar::refreshIndicators()
{
    const bool webRunning = m_sources.webServer && m_sources.webServer->isRunning();
    m_webIndicator->setVisible(webRunning);
    if (webRunning) {
        m_webIndicator->setToolTip(QStringLiteral("http://") + m_sources.webServer->localIP() +
                                   QLatin1Char(':') + QString::number(m_sources.webServer->port()));
    }
    m_streamDeckIndicator->setVisible(m_sources.streamDeck && m_sources.streamDeck->isConnected());

    // Cloud push on gives a filled green symbol on a faint green fill; off gives the outline
    // symbol at 0.4 white on a near-transparent fill.
    const bool cloud = m_sources.webServer && m_sources.webServer->isCloudPushEnabled();
    m_cloudIcon->setSymbol(cloud ? QStringLiteral("cloud.fill") : QStringLiteral("cloud"),
                           cloud ? namedColor(NamedColor::green) : namedColor(NamedColor::white, 0.4));
    m_cloudButton->setStyleSheet(
        QStringLiteral(
            "QPushButton#cloudButton { border: none; background: %1; border-radius: 3px; padding: 0; }")
            .arg(
                cssColor(cloud ? namedColor(NamedColor::green, 0.08) : namedColor(NamedColor::white, 0.03))));
}
