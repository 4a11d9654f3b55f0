/*
 * Builds the Stream Deck card once in the constructor, then mirrors StreamDeckManager's state into
 * it through refresh, which runs on each of five manager change signals and at the end of every
 * retranslate. The controls write straight back to the manager: the switch calls setEnabled, retry
 * stops the manager and restarts it only while enabled, and the settings button opens the input
 * monitoring settings. Each refresh works out the visibility of the disabled hint, permission
 * notice, serial line and disconnected hint from four values: enabled, connected, model and
 * needsInputMonitoring. The key mapping view is built on demand and destroyed when the keys stop
 * showing or the model changes.
 */
#include "StreamDeckSettingsView.h"

#include "StreamDeckKeyMappingView.h"
#include "StreamDeckManager.h"
#include "model/AppLanguage.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolIcons.h"
#include "views/style/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString localized(const char *key)
{
    return AppLanguage::shared().localized(QString::fromLatin1(key));
}

// Renders the symbol at twice the side in pixels and marks it with device pixel ratio 2, so it
// lays out at side × side logical pixels but stays sharp on high-density screens; side 16 gives a
// 32 × 32 image shown as 16 × 16.
QPixmap symbolPixmap(const QString &symbol, int side, const QColor &colour)
{
    QPixmap pixmap = QPixmap::fromImage(SymbolIcons::image(symbol, QSize(side * 2, side * 2), colour));
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

QLabel *symbolLabel(const QString &symbol, int side, const QColor &colour)
{
    // The label has no parent here; it is reparented when the caller adds it to a layout.
    auto *label = new QLabel;
    label->setPixmap(symbolPixmap(symbol, side, colour));
    label->setFixedSize(side, side);
    return label;
}

// Styles only the widget itself (by its object name), never its children.
void frame(QWidget *widget, const QString &name, const QColor &fill, const QColor &outline, int radius)
{
    // The object name is what the "#name" selector matches, so the rule skips the children.
    widget->setObjectName(name);
    // Without this attribute a plain QWidget does not paint a style sheet background.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // An outline with alpha 0 gives "border: none"; any other outline gives a 1 px solid border.
    widget->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: %3; border-radius: %4px; }")
            .arg(name, cssColor(fill),
                 outline.alpha() ? QStringLiteral("1px solid ") + cssColor(outline) : QStringLiteral("none"))
            .arg(radius));
}

// Callers cast layout() back to QHBoxLayout, which holds only because the box is built with one
// here.
QWidget *hintBox(const QString &name, const QColor &fill, const QColor &outline, int margin)
{
    auto *box = new QWidget;
    frame(box, name, fill, outline, 6);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(8);
    return box;
}

} // namespace

StreamDeckSettingsView::StreamDeckSettingsView(StreamDeckManager *streamDeckManager,
                                               CueListViewModel *viewModel, QWidget *parent)
    : QFrame(parent), m_manager(streamDeckManager), m_viewModel(viewModel)
{
    frame(this, QStringLiteral("streamDeckCard"), namedColor(NamedColor::white, 0.04),
          namedColor(NamedColor::white, 0.1), 3);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(symbolLabel(QStringLiteral("keyboard"), 16, namedColor(NamedColor::purple)));
    header->addWidget(plainLabel(QStringLiteral("Elgato Stream Deck"), appFont(13, QFont::DemiBold),
                                 namedColor(NamedColor::white, 0.9)));
    header->addStretch();
    // The dot and text share one row so that refresh can hide both with one call while the deck is
    // off.
    m_statusRow = new QWidget;
    auto *statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    // The dot's colour comes from a style sheet set in refresh; radius 4 on an 8 × 8 label makes
    // it round.
    m_statusDot = new QLabel;
    m_statusDot->setFixedSize(8, 8);
    m_statusText = plainLabel(QString(), appFont(11), namedColor(NamedColor::white, 0.7));
    m_statusText->setObjectName(QStringLiteral("streamDeckStatus"));
    statusLayout->addWidget(m_statusDot);
    statusLayout->addWidget(m_statusText);
    header->addWidget(m_statusRow);
    auto *switchBlock = new QVBoxLayout;
    switchBlock->setSpacing(2);
    // Left empty here; retranslate fills this and every other fixed text.
    m_activeLabel = plainLabel(QString(), appFont(11), namedColor(NamedColor::white, 0.6));
    m_activeLabel->setAlignment(Qt::AlignRight);
    m_enabledSwitch = new ToggleSwitch;
    m_enabledSwitch->setObjectName(QStringLiteral("streamDeckSwitch"));
    switchBlock->addWidget(m_activeLabel, 0, Qt::AlignRight);
    switchBlock->addWidget(m_enabledSwitch, 0, Qt::AlignRight);
    header->addLayout(switchBlock);
    stack->addLayout(header);

    m_disabledHint = hintBox(QStringLiteral("disabledHint"), namedColor(NamedColor::white, 0.02),
                             namedColor(NamedColor::white, 0.08), 8);
    m_disabledHint->layout()->addWidget(
        symbolLabel(QStringLiteral("keyboard"), 11, namedColor(NamedColor::white, 0.3)));
    m_disabledText = plainLabel(QString(), appFont(11), namedColor(NamedColor::white, 0.4));
    m_disabledText->setWordWrap(true);
    // Stretch 1 gives the text all the width left beside the icon, so it wraps there.
    static_cast<QHBoxLayout *>(m_disabledHint->layout())->addWidget(m_disabledText, 1);
    stack->addWidget(m_disabledHint);

    // Built by hand rather than with hintBox, because it stacks a text row above a button row.
    m_permissionNotice = new QWidget;
    frame(m_permissionNotice, QStringLiteral("permissionNotice"), namedColor(NamedColor::orange, 0.08),
          namedColor(NamedColor::orange, 0.3), 8);
    auto *notice = new QVBoxLayout(m_permissionNotice);
    notice->setContentsMargins(12, 12, 12, 12);
    notice->setSpacing(8);
    auto *noticeRow = new QHBoxLayout;
    noticeRow->setSpacing(8);
    noticeRow->addWidget(
        symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 16, namedColor(NamedColor::orange)), 0,
        Qt::AlignTop);
    auto *noticeTexts = new QVBoxLayout;
    noticeTexts->setSpacing(2);
    m_permissionTitle = plainLabel(QString(), appFont(11, QFont::Bold), namedColor(NamedColor::white, 0.9));
    m_permissionText = plainLabel(QString(), appFont(10), namedColor(NamedColor::white, 0.6));
    m_permissionText->setObjectName(QStringLiteral("permissionText"));
    m_permissionText->setWordWrap(true);
    noticeTexts->addWidget(m_permissionTitle);
    noticeTexts->addWidget(m_permissionText);
    noticeRow->addLayout(noticeTexts, 1);
    notice->addLayout(noticeRow);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_openSettingsButton = new QPushButton;
    m_openSettingsButton->setObjectName(QStringLiteral("openSettingsButton"));
    // Keeps the button from becoming a dialog's default button and answering the Enter key.
    m_openSettingsButton->setAutoDefault(false);
    m_openSettingsButton->setCursor(Qt::PointingHandCursor);
    m_openSettingsButton->setFont(appFont(11, QFont::DemiBold));
    m_openSettingsButton->setIcon(QIcon(symbolPixmap(QStringLiteral("gear"), 11, Qt::white)));
    m_openSettingsButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                       " border-radius: 5px; padding: 6px 12px; }")
            .arg(cssColor(namedColor(NamedColor::orange, 0.7))));
    m_retryButton = new QPushButton;
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    m_retryButton->setAutoDefault(false);
    m_retryButton->setCursor(Qt::PointingHandCursor);
    m_retryButton->setFont(appFont(11, QFont::Medium));
    m_retryButton->setIcon(
        QIcon(symbolPixmap(QStringLiteral("arrow.clockwise"), 11, namedColor(NamedColor::white, 0.7))));
    m_retryButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                       " border-radius: 5px; padding: 6px 10px; }")
            .arg(cssColor(namedColor(NamedColor::white, 0.7)), cssColor(namedColor(NamedColor::white, 0.1)),
                 cssColor(namedColor(NamedColor::white, 0.15))));
    buttons->addWidget(m_openSettingsButton);
    buttons->addWidget(m_retryButton);
    buttons->addStretch();
    notice->addLayout(buttons);
    stack->addWidget(m_permissionNotice);

    m_serialText = plainLabel(QString(), appFont(10, QFont::Normal, FontDesign::monospaced),
                              namedColor(NamedColor::white, 0.4));
    m_serialText->setObjectName(QStringLiteral("serialText"));
    stack->addWidget(m_serialText);

    m_disconnectedHint = hintBox(QStringLiteral("disconnectedHint"), namedColor(NamedColor::purple, 0.05),
                                 namedColor(NamedColor::purple, 0.15), 8);
    m_disconnectedHint->layout()->addWidget(
        symbolLabel(QStringLiteral("info.circle"), 11, namedColor(NamedColor::purple, 0.8)));
    auto *hintTexts = new QVBoxLayout;
    hintTexts->setSpacing(2);
    m_disconnectedText =
        plainLabel(QString(), appFont(11, QFont::Medium), namedColor(NamedColor::white, 0.8));
    m_supportedText = plainLabel(QString(), appFont(10), namedColor(NamedColor::white, 0.4));
    hintTexts->addWidget(m_disconnectedText);
    hintTexts->addWidget(m_supportedText);
    static_cast<QHBoxLayout *>(m_disconnectedHint->layout())->addLayout(hintTexts, 1);
    stack->addWidget(m_disconnectedHint);

    // The switch only writes to the manager; its checked state is set back from the manager by
    // refresh. The QPointer reads as null once the manager is gone.
    connect(m_enabledSwitch, &ToggleSwitch::clicked, this, [this](bool checked) {
        if (m_manager)
            m_manager->setEnabled(checked);
    });
    connect(m_openSettingsButton, &QPushButton::clicked, this,
            [] { StreamDeckManager::openInputMonitoringSettings(); });
    // Retry on a disabled deck only stops it; it restarts only when the manager is still enabled.
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        if (!m_manager)
            return;
        m_manager->stop();
        if (m_manager->isEnabled())
            m_manager->start();
    });
    // Without a manager nothing is connected, and refresh keeps the card in its disabled state.
    if (m_manager) {
        for (auto signal :
             {&StreamDeckManager::isEnabledChanged, &StreamDeckManager::isConnectedChanged,
              &StreamDeckManager::connectedModelChanged, &StreamDeckManager::serialNumberChanged,
              &StreamDeckManager::needsInputMonitoringChanged})
            connect(m_manager, signal, this, &StreamDeckSettingsView::refresh);
    }
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, &StreamDeckSettingsView::retranslate);
    // Sets the texts and, through refresh, the first state of every control.
    retranslate();
}

StreamDeckSettingsView::~StreamDeckSettingsView() = default;

void StreamDeckSettingsView::refresh()
{
    // A null manager reads as disabled, disconnected and without a model.
    const bool enabled = m_manager && m_manager->isEnabled();
    const bool connected = m_manager && m_manager->isConnected();
    const std::optional<StreamDeckModel> model = m_manager ? m_manager->connectedModel() : std::nullopt;
    {
        // Blocks the switch's signals while it is set from the manager, so the value does not echo
        // back into setEnabled.
        const QSignalBlocker blocker(m_enabledSwitch);
        m_enabledSwitch->setChecked(enabled);
    }
    m_statusRow->setVisible(enabled);
    m_statusDot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 4px;")
            .arg(cssColor(namedColor(connected ? NamedColor::green : NamedColor::red))));
    // A connected deck of known model shows the model's name; a connected deck of unknown model
    // shows a general text.
    m_statusText->setText(connected ? (model ? toString(*model) : localized("sd.connected"))
                                    : localized("sd.not_connected"));

    m_disabledHint->setVisible(!enabled);
    // enabled is false without a manager, so the && stops before m_manager is read when it is
    // null.
    m_permissionNotice->setVisible(enabled && m_manager->needsInputMonitoring());
    // Keys show only for an enabled, connected deck whose model is known.
    const bool showKeys = enabled && connected && model.has_value();
    const std::optional<QString> serial = m_manager ? m_manager->serialNumber() : std::nullopt;
    m_serialText->setVisible(showKeys && serial.has_value());
    // The text is set even when hidden; an absent serial leaves just the prefix.
    m_serialText->setText(QStringLiteral("Serial: ") + serial.value_or(QString()));
    // Covers the enabled deck that shows no keys: either not connected or connected with an
    // unknown model.
    m_disconnectedHint->setVisible(enabled && !showKeys);

    // The || stops at !showKeys before *model is read, so model is dereferenced only when it holds
    // a value. If the deck changes to another model, the old view goes here and a new one is built
    // below.
    if (m_keyMapping && (!showKeys || m_keyMapping->model() != *model)) {
        layout()->removeWidget(m_keyMapping);
        delete m_keyMapping;
        m_keyMapping = nullptr;
    }
    if (showKeys && !m_keyMapping) {
        // Created without a parent; insertWidget reparents it to this card.
        m_keyMapping = new StreamDeckKeyMappingView(m_manager, m_viewModel, *model);
        // Below the serial line, above the disconnected hint (which is hidden while the keys show).
        auto *stack = static_cast<QVBoxLayout *>(layout());
        // Inserted directly after the serial line, whatever the layout's current item count.
        stack->insertWidget(stack->indexOf(m_serialText) + 1, m_keyMapping);
        // A child added to a parent that is already shown stays hidden until shown explicitly.
        m_keyMapping->show();
    }
}

void StreamDeckSettingsView::retranslate()
{
    m_activeLabel->setText(localized("sd.active"));
    m_disabledText->setText(localized("sd.disabled_hint"));
    m_permissionTitle->setText(localized("sd.permission_title"));
    m_permissionText->setText(localized("sd.permission_desc"));
    m_openSettingsButton->setText(localized("sd.open_settings"));
    m_retryButton->setText(localized("sd.retry"));
    m_disconnectedText->setText(localized("sd.disconnected_hint"));
    m_supportedText->setText(localized("sd.supported_models"));
    // The status text also uses localized strings, so it is rebuilt in the new language.
    refresh();
}
