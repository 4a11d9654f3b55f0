/*
 * Builds the Countdown cue's editor section and keeps it in step with the cue. The constructor
 * lays out the rows and connects each control to edit, which hands the change to the form's cue
 * binding; refresh later writes the stored cue back into the controls, skipping writes that would
 * change nothing. Server lists, loading flags and playout devices come from the form's CasparCG
 * client, and the message badge from the form's view state. The AMCP preview is derived from the
 * cue by amcpLines. The fade buttons go through sendMessage, whose callback sets the badge state
 * only when the hub reports the update sent.
 */
#include "CountdownSection.h"

#include "CountdownTemplateExport.h"
#include "CueDetailView.h"
#include "EditorControls.h"
#include "ListRefreshButton.h"
#include "TemplateFields.h"
#include "devices/CasparCGClient.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The slider moves in twentieths: steps of 0.05 from 0 to 1.
constexpr int overlaySteps = 20;

QFont captionMono()
{
    return appFont(EditorStyle::captionSize, QFont::Normal, FontDesign::monospaced);
}

// A styled one-line input whose prompt shows while it is empty.
QLineEdit *inputField(const QString &prompt, const QFont &font)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(prompt);
    field->setFont(font);
    EditorStyle::styleInputBox(field);
    return field;
}

// The layer below the timer's, where the background clip plays; none below the smallest layer.
std::optional<qint64> backgroundLayer(qint64 layer)
{
    // Subtracting 1 from the smallest qint64 would overflow, so that layer has no background
    // layer. Layer 10 gives 9, and layer 0 gives -1.
    if (layer == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return layer - 1;
}

// The channel-layer address as AMCP writes it: channel 1 and layer 10 give "1-10".
QString channelLayer(qint64 channel, qint64 layer)
{
    return QString::number(channel) + QLatin1Char('-') + QString::number(layer);
}

// Leaves the label alone when its text already matches, so a refresh that changes nothing does not
// touch the label.
void setLabelText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

CountdownSection::CountdownSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
    const QColor orange = namedColor(NamedColor::orange);
    const QColor green = namedColor(NamedColor::green);
    rows()->addWidget(EditorStyle::sectionHeader(QStringLiteral("CasparCG \u2014 Countdown Timer"),
                                                 QStringLiteral("timer")));

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("countdownBox"));
    auto *column = new QVBoxLayout(box);
    column->setSpacing(12);
    EditorStyle::styleFramedBlock(box, orange, 0.04, 0.15);
    rows()->addWidget(box);

    // Device, channel and layer.
    QHBoxLayout *line = EditorStyle::row(column);
    line->addWidget(EditorStyle::rowLabel(QStringLiteral("Device")));
    // The picker reports no device as an empty optional, which the cue stores as no target device.
    m_device = new DevicePicker(QStringLiteral("\u2013 Geen \u2013"));
    line->addWidget(m_device);
    line->addStretch(1);
    line = EditorStyle::row(column);
    line->addWidget(EditorStyle::rowLabel(QStringLiteral("Channel")));
    m_channel = new IntegerField(QStringLiteral("1"));
    line->addWidget(m_channel);
    line->addStretch(1);
    line = EditorStyle::row(column);
    line->addWidget(EditorStyle::rowLabel(QStringLiteral("Layer")));
    m_layer = new IntegerField(QStringLiteral("10"));
    line->addWidget(m_layer);
    line->addStretch(1);
    column->addWidget(EditorStyle::divider(0.06));

    // Template.
    line = EditorStyle::row(column);
    line->addWidget(EditorStyle::rowLabel(QStringLiteral("Template")));
    m_template = inputField(QStringLiteral("COUNTDOWN_TIMER"), captionMono());
    line->addWidget(m_template, 1);
    m_templatePicker = new ServerListPicker(QStringLiteral("-- Template --"));
    m_templatePicker->setFixedWidth(160);
    // Stays hidden until refresh finds a non-empty template list for the cue's device.
    m_templatePicker->hide();
    line->addWidget(m_templatePicker);
    m_reloadTemplates = new ListRefreshButton(QStringLiteral("TLS"), namedColor(NamedColor::cyan));
    line->addWidget(m_reloadTemplates);

    // Background clip and the layers it implies.
    line = EditorStyle::row(column);
    line->addWidget(EditorStyle::rowLabel(QStringLiteral("BG Video")));
    m_background = inputField(QStringLiteral("MEDIA_NAME (optioneel)"), captionMono());
    line->addWidget(m_background, 1);
    m_backgroundPicker = new ServerListPicker(QStringLiteral("\u2014 Geen \u2014"));
    m_backgroundPicker->setFixedWidth(140);
    m_backgroundPicker->hide();
    line->addWidget(m_backgroundPicker);
    m_reloadMedia = new ListRefreshButton(QString(), namedColor(NamedColor::blue));
    line->addWidget(m_reloadMedia);

    // The line that explains the two layers, shown by refresh only while a background clip is set.
    m_layerInfo = new QWidget;
    auto *info = new QHBoxLayout(m_layerInfo);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(6);
    info->addSpacing(EditorStyle::rowLabelWidth - 6);
    info->addWidget(
        new SymbolLabel(QStringLiteral("info.circle"), EditorStyle::caption2Size, EditorStyle::white(0.35)));
    m_layerInfoText = plainLabel(QString(), appFont(EditorStyle::caption2Size), EditorStyle::white(0.35));
    info->addWidget(m_layerInfoText, 1);
    m_layerInfo->hide();
    column->addWidget(m_layerInfo);
    column->addWidget(EditorStyle::divider(0.06));

    // Accent colour with its swatch.
    line = EditorStyle::row(column);
    line->addWidget(EditorStyle::rowLabel(QStringLiteral("Accent")));
    m_accent = inputField(QStringLiteral("#E91E63"), captionMono());
    m_accent->setFixedWidth(120);
    line->addWidget(m_accent);
    m_swatch = new QWidget;
    m_swatch->setObjectName(QStringLiteral("accentSwatch"));
    m_swatch->setFixedSize(24, 24);
    m_swatch->setAttribute(Qt::WA_StyledBackground);
    line->addWidget(m_swatch);
    line->addStretch(1);

    // Overlay opacity.
    line = EditorStyle::row(column);
    line->addWidget(EditorStyle::rowLabel(QStringLiteral("Overlay")));
    m_overlay = new QSlider(Qt::Horizontal);
    // Positions 0 to 20 map to overlay 0.0 to 1.0, so position 9 stands for 0.45.
    m_overlay->setRange(0, overlaySteps);
    m_overlay->setSingleStep(1);
    // With a page step of 1, a click on the groove moves one twentieth, like a key press.
    m_overlay->setPageStep(1);
    m_overlay->setFixedWidth(200);
    QPalette tint = m_overlay->palette();
    tint.setColor(QPalette::Highlight, orange);
    m_overlay->setPalette(tint);
    line->addWidget(m_overlay);
    m_overlayText = plainLabel(QString(), captionMono(), EditorStyle::white(0.5));
    m_overlayText->setFixedWidth(40);
    line->addWidget(m_overlayText);
    line->addStretch(1);

    // Message and its fades.
    line = EditorStyle::row(column);
    line->addWidget(EditorStyle::rowLabel(QStringLiteral("Bericht")));
    m_message = inputField(QStringLiteral("We beginnen zo... (optioneel)"),
                           appFont(EditorStyle::bodySize, QFont::Normal, FontDesign::rounded));
    line->addWidget(m_message, 1);
    line = EditorStyle::row(column, 12);
    line->addSpacing(EditorStyle::rowLabelWidth - 12);
    const QFont fadeFont = appFont(EditorStyle::captionSize, QFont::DemiBold, FontDesign::rounded);
    m_fadeIn = EditorButtons::solidButton(QStringLiteral("Fade In"), QStringLiteral("text.badge.plus"), green,
                                          14, 7);
    m_fadeIn->setFont(fadeFont);
    line->addWidget(m_fadeIn);
    m_fadeOut = EditorButtons::tintedButton(QStringLiteral("Fade Out"), QStringLiteral("text.badge.minus"),
                                            namedColor(NamedColor::red), 7, 0.7);
    m_fadeOut->setFont(fadeFont);
    line->addWidget(m_fadeOut);
    m_badge = new QWidget;
    auto *badge = new QHBoxLayout(m_badge);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(4);
    auto *dot = new QWidget;
    dot->setFixedSize(6, 6);
    dot->setAttribute(Qt::WA_StyledBackground);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(cssColor(green)));
    badge->addWidget(dot);
    badge->addWidget(plainLabel(QStringLiteral("BERICHT ZICHTBAAR"),
                                appFont(9, QFont::Bold, FontDesign::monospaced),
                                namedColor(NamedColor::green, 0.8)));
    // Shown by refresh only while the view state says the message is visible.
    m_badge->hide();
    line->addWidget(m_badge);
    line->addStretch(1);
    column->addWidget(EditorStyle::divider(0.06));

    // Presets.
    line = EditorStyle::row(column, 8);
    line->addWidget(EditorStyle::rowLabel(QStringLiteral("Preset")));
    for (const auto &[minutes, text] : TemplateFields::durationPresets()) {
        QPushButton *button = EditorButtons::presetButton(text);
        line->addWidget(button);
        m_presets.append(button);
        // The structured binding is copied into an init-capture, so each button's lambda keeps its
        // own minutes value.
        connect(button, &QPushButton::clicked, this, [this, minutes = minutes] { applyPreset(minutes); });
    }
    line->addStretch(1);

    // What GO sends.
    m_preview = new QWidget;
    auto *preview = new QVBoxLayout(m_preview);
    preview->setContentsMargins(0, 0, 0, 0);
    preview->setSpacing(4);
    preview->addWidget(plainLabel(QStringLiteral("AMCP Commands:"), appFont(EditorStyle::captionSize),
                                  EditorStyle::white(0.5)));
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("amcpPanel"));
    auto *panelLines = new QVBoxLayout(panel);
    panelLines->setSpacing(2);
    EditorStyle::styleFramedBlock(panel, Qt::black, 0.3, 0, 6);
    panelLines->setContentsMargins(8, 8, 8, 8);
    const QFont lineFont = appFont(EditorStyle::caption2Size, QFont::Normal, FontDesign::monospaced);
    m_backgroundLine = plainLabel(QString(), lineFont, namedColor(NamedColor::cyan, 0.6));
    m_templateLine = plainLabel(QString(), lineFont, namedColor(NamedColor::green, 0.7));
    // Selectable, so the operator can copy a command; wrapping keeps long clip names inside the
    // panel.
    for (QLabel *each : {m_backgroundLine, m_templateLine}) {
        each->setTextInteractionFlags(Qt::TextSelectableByMouse);
        each->setWordWrap(true);
        panelLines->addWidget(each);
    }
    preview->addWidget(panel);
    // Hidden until the cue has a template name; refresh decides this.
    m_preview->hide();
    column->addWidget(m_preview);

    // Export of the template file.
    line = EditorStyle::row(column, 8);
    line->addWidget(new SymbolLabel(QStringLiteral("info.circle"), EditorStyle::captionSize,
                                    namedColor(NamedColor::orange, 0.5)));
    line->addWidget(
        plainLabel(QStringLiteral("Kopieer COUNTDOWN_TIMER.html naar de CasparCG server template folder"),
                   appFont(EditorStyle::caption2Size), EditorStyle::white(0.35)));
    line->addStretch(1);
    m_export = EditorButtons::exportTemplateButton();
    line->addWidget(m_export);

    connect(m_device, &DevicePicker::picked, this, [this](const std::optional<QUuid> &device) {
        edit([&](Cue &cue) { cue.targetDeviceID = device; });
    });
    connect(m_channel, &IntegerField::valueEdited, this,
            [this](qint64 value) { edit([&](Cue &cue) { cue.channel = value; }); });
    connect(m_layer, &IntegerField::valueEdited, this, [this](qint64 value) {
        // The smallest layer has no layer below it for the background clip.
        if (backgroundLayer(value))
            edit([&](Cue &cue) { cue.layer = value; });
    });
    connect(m_template, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](Cue &cue) { cue.mediaName = text; }); });
    connect(m_templatePicker, &ServerListPicker::picked, this,
            [this](const QString &name) { edit([&](Cue &cue) { cue.mediaName = name; }); });
    connect(m_background, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](Cue &cue) { cue.countdownBgVideo = text; }); });
    connect(m_backgroundPicker, &ServerListPicker::picked, this,
            [this](const QString &name) { edit([&](Cue &cue) { cue.countdownBgVideo = name; }); });
    // Without a target device nothing is fetched; refresh also disables both reload buttons then.
    connect(m_reloadTemplates, &QPushButton::clicked, this, [this] {
        if (const std::optional<QUuid> device = this->form()->cue().read().targetDeviceID)
            this->form()->casparClient()->fetchTemplateList(*device);
    });
    connect(m_reloadMedia, &QPushButton::clicked, this, [this] {
        if (const std::optional<QUuid> device = this->form()->cue().read().targetDeviceID)
            this->form()->casparClient()->fetchMediaList(*device);
    });
    connect(m_accent, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](Cue &cue) { cue.countdownAccentColor = text; }); });
    const auto overlayEdited = [this] {
        // During actionTriggered the slider position already holds the move, but the value has not
        // yet changed, so the position is read. Position 9 gives 9 / 20 = 0.45.
        const double value = double(m_overlay->sliderPosition()) / overlaySteps;
        edit([&](Cue &cue) { cue.countdownOverlay = value; });
    };
    // Only the operator's moves (a drag, the keys, the wheel, a click on the groove) trigger actions.
    connect(m_overlay, &QSlider::actionTriggered, this, overlayEdited);
    connect(m_message, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](Cue &cue) { cue.countdownMessage = text; }); });
    connect(m_fadeIn, &QPushButton::clicked, this, &CountdownSection::fadeIn);
    connect(m_fadeOut, &QPushButton::clicked, this, &CountdownSection::fadeOut);
    connect(m_export, &QPushButton::clicked, this, [this] { CountdownTemplateExport::run(this); });
}

bool CountdownSection::isShownFor(const Cue &cue) const
{
    return cue.cueType == CueType::countdown;
}

// Each control edits the cue through the form's binding, which looks the cue up by its id. If the
// cue is gone, the change is dropped.
void CountdownSection::edit(const std::function<void(Cue &)> &change)
{
    form()->cue().update(change);
}

std::optional<QColor> CountdownSection::colorFromHex(const QString &text)
{
    // For " #FF8000 " the blanks and "#" go, which leaves six digits and gives red 255, green 128
    // and blue 0. Five or seven digits give none.
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('#'));
    if (digits.size() != 6)
        return std::nullopt;
    // Each character is checked by hand, so toUInt below only ever sees six hex digits.
    for (const QChar each : std::as_const(digits)) {
        const char16_t c = each.unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return std::nullopt;
    }
    // Six hex digits fit in 24 bits. The shifts pick out the red, green and blue bytes, each
    // scaled to 0 to 1.
    const uint value = digits.toUInt(nullptr, 16);
    return QColor::fromRgbF(float(((value >> 16) & 0xff) / 255.0), float(((value >> 8) & 0xff) / 255.0),
                            float((value & 0xff) / 255.0), 1.0f);
}

QString CountdownSection::layerInfoText(qint64 layer)
{
    const std::optional<qint64> below = backgroundLayer(layer);
    const QString timer = QStringLiteral("transparante timer op layer ") + QString::number(layer);
    // For the smallest layer only the timer part is shown, because there is no layer below it.
    if (!below)
        return timer;
    return QStringLiteral("Video speelt op layer ") + QString::number(*below) + QStringLiteral(", ") + timer;
}

QStringList CountdownSection::amcpLines(const Cue &cue)
{
    QStringList lines;
    // With channel 1, layer 10, background "LOOP" and template "T" this gives PLAY 1-9 "LOOP" LOOP
    // and then CG 1-10 ADD 1 "T" 1 "<data>". Without a clip, or on the smallest layer, only the CG
    // line is returned. Refresh relies on the template line always being last.
    if (const std::optional<qint64> below = backgroundLayer(cue.layer);
        below && !cue.countdownBgVideo.isEmpty())
        lines.append(QStringLiteral("PLAY ") + channelLayer(cue.channel, *below) + QStringLiteral(" \"") +
                     cue.countdownBgVideo + QStringLiteral("\" LOOP"));
    lines.append(QStringLiteral("CG ") + channelLayer(cue.channel, cue.layer) + QStringLiteral(" ADD 1 \"") +
                 cue.mediaName + QStringLiteral("\" 1 \"<data>\""));
    return lines;
}

QString CountdownSection::overlayPercentText(double overlay)
{
    // No decimals, so a value between the slider's steps is rounded to a whole percent: 0.333
    // gives "33%".
    return QString::asprintf("%.0f%%", overlay * 100);
}

void CountdownSection::applyPreset(int minutes)
{
    // The minutes are widened to qint64 before multiplying. A 5-minute preset stores a duration of
    // 300 seconds.
    edit([&](Cue &cue) { cue.duration = double(qint64(minutes) * 60); });
}

void CountdownSection::fadeIn()
{
    // Sends the message stored in the cue at the moment of the click, not the text of a pending
    // edit.
    sendMessage(form()->cue().read().countdownMessage, true);
}

void CountdownSection::fadeOut()
{
    sendMessage(QString(), false);
}

void CountdownSection::sendMessage(const QString &text, bool visibleAfter)
{
    CasparCGClient *hub = form()->casparClient();
    // Without a client nothing is sent and the badge keeps its state.
    if (!hub)
        return;
    // The hub answers later, and by then the view may be gone; the guarded pointer turns that into
    // a skipped state update.
    const QPointer<CueDetailView> detail(form());
    hub->updateMessage(form()->cue().read(), text, [detail, visibleAfter](bool sent) {
        // Not sent: the template shows what it showed before, and so does the badge.
        if (sent && detail)
            detail->updateState(
                [&](CueDetailView::State &state) { state.countdownMessageVisible = visibleAfter; });
    });
}

void CountdownSection::refresh(const Cue &cue)
{
    CasparCGClient *hub = form()->casparClient();
    const bool hasDevice = cue.targetDeviceID.has_value();
    // Without a client the picker gets an empty device list but keeps the cue's selection.
    m_device->refresh(hub ? hub->playoutDevices() : QList<Device>(), cue.targetDeviceID);
    m_channel->refresh(cue.channel);
    m_layer->refresh(cue.layer);

    setTextIfDifferent(m_template, cue.mediaName);
    const QStringList templates = hub ? hub->templateList(cue.targetDeviceID) : QStringList();
    // The picker only appears once the server's list for this device has been loaded and is not
    // empty.
    m_templatePicker->setVisible(!templates.isEmpty());
    m_templatePicker->refresh(templates, cue.mediaName);
    const bool loadingTemplates = hub && hub->isLoadingTemplates();
    m_reloadTemplates->setLoading(loadingTemplates);
    // Reloading needs a device and is blocked while a fetch is running.
    m_reloadTemplates->setEnabled(hasDevice && !loadingTemplates);

    setTextIfDifferent(m_background, cue.countdownBgVideo);
    const QStringList media = hub ? hub->mediaList(cue.targetDeviceID) : QStringList();
    m_backgroundPicker->setVisible(!media.isEmpty());
    m_backgroundPicker->refresh(media, cue.countdownBgVideo);
    const bool loadingMedia = hub && hub->isLoadingMedia();
    m_reloadMedia->setLoading(loadingMedia);
    m_reloadMedia->setEnabled(hasDevice && !loadingMedia);
    m_layerInfo->setVisible(!cue.countdownBgVideo.isEmpty());
    setLabelText(m_layerInfoText, layerInfoText(cue.layer));

    setTextIfDifferent(m_accent, cue.countdownAccentColor);
    // Text that is not six hex digits shows a pink swatch. The style sheet is only rebuilt when
    // the colour changes.
    const QColor swatch = colorFromHex(cue.countdownAccentColor).value_or(namedColor(NamedColor::pink));
    if (swatch != m_swatchColour) {
        m_swatchColour = swatch;
        m_swatch->setStyleSheet(QStringLiteral("#accentSwatch { background: %1; border: 1px solid %2; "
                                               "border-radius: 4px; }")
                                    .arg(cssColor(swatch), cssColor(EditorStyle::white(0.2))));
    }

    {
        // Signals are blocked while the cue's value is written back, so this write is not reported
        // as an edit.
        const QSignalBlocker blocker(m_overlay);
        // A value that is not finite counts as 0. The rest is scaled, clamped to 0–20 and rounded:
        // 0.47 gives 9.4 and then 9, and 1.5 gives 30, clamped to 20.
        const double steps = std::isfinite(cue.countdownOverlay) ? cue.countdownOverlay * overlaySteps : 0;
        const int position = int(std::lround(std::clamp(steps, 0.0, double(overlaySteps))));
        // The slider is not moved while the operator holds it.
        if (m_overlay->value() != position && !m_overlay->isSliderDown())
            m_overlay->setValue(position);
    }
    // The label shows the stored value, so 0.47 reads "47%" while the slider sits at 9.
    setLabelText(m_overlayText, overlayPercentText(cue.countdownOverlay));

    setTextIfDifferent(m_message, cue.countdownMessage);
    // Fade In needs both a message and a device. Fade Out needs only the device, because it sends
    // empty text.
    m_fadeIn->setEnabled(!cue.countdownMessage.isEmpty() && hasDevice);
    m_fadeOut->setEnabled(hasDevice);
    const bool badge = form()->state().countdownMessageVisible;
    // Visibility is only changed when it differs from the state.
    if (m_badge->isHidden() == badge)
        m_badge->setVisible(badge);

    const QStringList lines = amcpLines(cue);
    // Two lines means the background PLAY line is present.
    const bool withBackground = lines.size() == 2;
    m_backgroundLine->setVisible(withBackground);
    setLabelText(m_backgroundLine, withBackground ? lines.first() : QString());
    setLabelText(m_templateLine, lines.last());
    m_preview->setVisible(!cue.mediaName.isEmpty());
}
