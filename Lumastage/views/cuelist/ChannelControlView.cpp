/*
 * Builds the channel control panel: a segmented device picker with a connection dot, channel and
 * layer number fields, and stop, clear and clear-channel buttons that send their commands through
 * the view model's CasparCGClient. The view's state is the selected device id, the channel and the
 * layer. refresh redraws every widget from these and runs after a selection, after a number is
 * committed, and after the hub reports new connection states. A change to the device list runs
 * rebuildDeviceButtons, which ends with refresh. Button ids in the picker group are indexes into
 * m_buttonDevices, and index 0 means no device.
 */
#include "ChannelControlView.h"

#include "PaintedButton.h"
#include "PanelText.h"
#include "RoundedPanel.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One segment of the device picker; the checked one is drawn raised.
class SegmentButton : public QAbstractButton {
public:
    // A checkable segment; the exclusive group it joins keeps at most one checked.
    SegmentButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(appFont(12, QFont::Medium));
    }
    QSize sizeHint() const override
    {
        // 12 px of room on each side of the text and 5 px above and below it.
        return QSize(fontMetrics().horizontalAdvance(text()) + 24, fontMetrics().height() + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(namedColor(NamedColor::white, 0.22));
            // Inset by 2 px so the raised plate stays inside the picker's rounded outline.
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
        }
        p.setPen(isChecked() ? QColor(Qt::white) : namedColor(NamedColor::white, 0.7));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// Green when connected, faint red otherwise. refresh sets connected and then calls update, because
// setting the field alone does not repaint.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget *parent) : QWidget(parent) { setFixedSize(8, 8); }
    bool connected = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(connected ? namedColor(NamedColor::green) : namedColor(NamedColor::red, 0.6));
        p.drawEllipse(QRectF(rect()));
    }
};

// Section captions are upper-cased and drawn at half-white.
QLabel *caption(const QString &text, QWidget *parent)
{
    return plainLabel(text.toUpper(), appFont(11, QFont::DemiBold, FontDesign::rounded),
                      namedColor(NamedColor::white, 0.5), parent);
}

// One colour at two opacities, the plate fill and its glow. The subtitle is drawn at 70 % under
// the title.
PaintedButton::Look plateLook(const QString &symbol, NamedColor colour, double fill, double glow,
                              int minimumWidth, const QString &subtitle, FontDesign subtitleDesign)
{
    PaintedButton::Look look;
    look.symbol = symbol;
    look.symbolSize = 18;
    look.ink = Qt::white;
    look.fill = namedColor(colour, fill);
    look.glow = namedColor(colour, glow);
    look.plate = PaintedButton::Plate::rounded;
    look.radius = 10;
    look.padding = QMargins(20, 14, 20, 14);
    look.titleFont = appFont(12, QFont::Bold, FontDesign::rounded);
    look.subtitle = subtitle;
    look.subtitleFont = appFont(10, QFont::Normal, subtitleDesign);
    look.subtitleOpacity = 0.7;
    look.spacing = 8;
    look.minimumWidth = minimumWidth;
    return look;
}

// Wraps the field in a rounded box, adds the box left-aligned to the given column and returns only
// the field. The box belongs to parent.
QLineEdit *numberField(const QString &placeholder, QWidget *parent, QVBoxLayout *into)
{
    auto *box = new RoundedPanel(parent);
    box->setLook(namedColor(NamedColor::white, 0.05), namedColor(NamedColor::white, 0.1), 6);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    auto *field = new QLineEdit(box);
    makeBareField(field, appFont(17, QFont::Bold, FontDesign::monospaced), Qt::white);
    field->setPlaceholderText(placeholder);
    field->setFixedWidth(80);
    layout->addWidget(field);
    into->addWidget(box, 0, Qt::AlignLeft);
    return field;
}

} // namespace

ChannelControlView::ChannelControlView(CueListViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_model(viewModel)
{
    QVBoxLayout *layout = nullptr;
    // buildPanelFrame fills in layout; the scroll area is added to it at the end of the
    // constructor.
    buildPanelFrame(this, QStringLiteral("stop.circle"), QStringLiteral("Channel Control"), &layout);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    auto *deviceBlock = new QVBoxLayout;
    deviceBlock->setSpacing(8);
    deviceBlock->addWidget(caption(QStringLiteral("Device"), body));
    auto *picker = new RoundedPanel(body);
    picker->setLook(namedColor(NamedColor::white, 0.06), namedColor(NamedColor::white, 0.1), 7);
    picker->setMaximumWidth(400);
    // The row lives inside picker; rebuildDeviceButtons finds the picker again through the row's
    // parent widget.
    m_deviceRow = new QHBoxLayout(picker);
    m_deviceRow->setContentsMargins(0, 0, 0, 0);
    m_deviceRow->setSpacing(0);
    m_deviceGroup = new QButtonGroup(this);
    m_deviceGroup->setExclusive(true);
    // The clicked id is an index into m_buttonDevices. value() returns nullopt for an index
    // outside the list, which clears the selection.
    connect(m_deviceGroup, &QButtonGroup::idClicked, this,
            [this](int index) { setSelectedDeviceID(m_buttonDevices.value(index)); });
    deviceBlock->addWidget(picker, 0, Qt::AlignLeft);
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    m_statusDot = new StatusDot(body);
    status->addWidget(m_statusDot);
    m_statusText = plainLabel(QString(), appFont(11), namedColor(NamedColor::white, 0.4), body);
    status->addWidget(m_statusText);
    status->addStretch(1);
    deviceBlock->addLayout(status);
    column->addLayout(deviceBlock);

    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(24);
    auto *channelBlock = new QVBoxLayout;
    channelBlock->setSpacing(6);
    channelBlock->addWidget(caption(QStringLiteral("Channel"), body));
    m_channelField = numberField(QStringLiteral("1"), body, channelBlock);
    auto *layerBlock = new QVBoxLayout;
    layerBlock->setSpacing(6);
    layerBlock->addWidget(caption(QStringLiteral("Layer"), body));
    m_layerField = numberField(QStringLiteral("10"), body, layerBlock);
    numbers->addLayout(channelBlock);
    numbers->addLayout(layerBlock);
    numbers->addStretch(1);
    column->addLayout(numbers);
    // editingFinished comes on Return or when focus leaves. commitNumber writes into m_channel or
    // m_layer by reference.
    connect(m_channelField, &QLineEdit::editingFinished, this,
            [this] { commitNumber(m_channelField, m_channel); });
    connect(m_layerField, &QLineEdit::editingFinished, this, [this] { commitNumber(m_layerField, m_layer); });
    column->addWidget(horizontalDivider(body));

    auto *layerActions = new QVBoxLayout;
    layerActions->setSpacing(12);
    layerActions->addWidget(caption(QStringLiteral("Layer acties"), body));
    auto *layerButtons = new QHBoxLayout;
    layerButtons->setSpacing(12);
    // Each button starts with a default look; refresh gives it its colours, subtitle and tooltip
    // from the current channel and layer.
    m_stop = new PaintedButton(PaintedButton::Look{}, body);
    m_stop->setText(QStringLiteral("STOP"));
    connect(m_stop, &QAbstractButton::clicked, this, &ChannelControlView::stopLayer);
    m_clear = new PaintedButton(PaintedButton::Look{}, body);
    m_clear->setText(QStringLiteral("CLEAR"));
    connect(m_clear, &QAbstractButton::clicked, this, &ChannelControlView::clearLayer);
    layerButtons->addWidget(m_stop);
    layerButtons->addWidget(m_clear);
    layerButtons->addStretch(1);
    layerActions->addLayout(layerButtons);
    column->addLayout(layerActions);
    column->addWidget(horizontalDivider(body));

    auto *channelActions = new QVBoxLayout;
    channelActions->setSpacing(12);
    channelActions->addWidget(caption(QStringLiteral("Kanaal acties"), body));
    auto *channelButtons = new QHBoxLayout;
    channelButtons->setSpacing(12);
    m_clearChannel = new PaintedButton(PaintedButton::Look{}, body);
    m_clearChannel->setText(QStringLiteral("CLEAR CHANNEL"));
    connect(m_clearChannel, &QAbstractButton::clicked, this, &ChannelControlView::clearChannel);
    channelButtons->addWidget(m_clearChannel);
    channelButtons->addStretch(1);
    channelActions->addLayout(channelButtons);
    auto *warning = plainLabel(
        QStringLiteral(
            "Let op: Clear Channel stopt en verwijdert alles op het kanaal, inclusief looping media."),
        appFont(11), namedColor(NamedColor::white, 0.25), body);
    warning->setWordWrap(true);
    channelActions->addWidget(warning);
    column->addLayout(channelActions);
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // The hub is the view model's client. Connection changes only redraw, while a device list
    // change rebuilds the segments.
    CasparCGClient *hub = m_model->casparClient();
    connect(hub, &CasparCGClient::connectionStatesChanged, this, &ChannelControlView::refresh);
    connect(hub, &CasparCGClient::devicesChanged, this, &ChannelControlView::rebuildDeviceButtons);
    const QList<Device> devices = hub->casparCGDevices();
    // The first server is preselected. With no servers the selection stays empty and the "– Geen
    // –" segment gets checked.
    if (!devices.isEmpty())
        m_selectedDeviceID = devices.first().id;
    // Also runs refresh, so the dot, fields and buttons show the initial state.
    rebuildDeviceButtons();
}

void ChannelControlView::setSelectedDeviceID(const std::optional<QUuid> &id)
{
    m_selectedDeviceID = id;
    refresh();
}

bool ChannelControlView::isConnected() const
{
    // A device missing from the state map counts as not connected.
    return m_selectedDeviceID &&
           m_model->casparClient()->connectionStates().value(*m_selectedDeviceID, false);
}

void ChannelControlView::stopLayer()
{
    // Without a selection nothing is sent. The channel and layer are the last committed values,
    // not any text still being typed.
    if (m_selectedDeviceID)
        m_model->casparClient()->stopLayer(*m_selectedDeviceID, m_channel, m_layer);
}

void ChannelControlView::clearLayer()
{
    if (m_selectedDeviceID)
        m_model->casparClient()->clearLayer(*m_selectedDeviceID, m_channel, m_layer);
}

void ChannelControlView::clearChannel()
{
    if (m_selectedDeviceID)
        m_model->casparClient()->clearChannel(*m_selectedDeviceID, m_channel);
}

QList<QAbstractButton *> ChannelControlView::deviceButtons() const
{
    QList<QAbstractButton *> buttons;
    // Group ids run from 0 up, matching the m_buttonDevices indexes, so this returns the segments
    // in picker order.
    for (qsizetype i = 0; i < m_buttonDevices.size(); ++i)
        buttons.append(m_deviceGroup->button(int(i)));
    return buttons;
}

void ChannelControlView::rebuildDeviceButtons()
{
    // Each button is taken out of the group before it is deleted; deleting the widget also takes
    // it out of the row layout.
    for (QAbstractButton *button : m_deviceGroup->buttons()) {
        m_deviceGroup->removeButton(button);
        delete button;
    }
    m_buttonDevices.clear();
    // Every server of the list, disabled ones too; the selection is not checked against the list again.
    m_buttonDevices.append(std::nullopt);
    QStringList names{QStringLiteral("\u2013 Geen \u2013")};
    for (const Device &device : m_model->casparClient()->casparCGDevices()) {
        m_buttonDevices.append(device.id);
        names.append(device.name);
    }
    auto *picker = m_deviceRow->parentWidget();
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *button = new SegmentButton(names.at(i), picker);
        m_deviceGroup->addButton(button, int(i));
        m_deviceRow->addWidget(button);
    }
    refresh();
}

void ChannelControlView::refresh()
{
    // indexOf gives -1 when the selection is not in the list, and button(-1) is null.
    const int checked = int(m_buttonDevices.indexOf(m_selectedDeviceID));
    if (QAbstractButton *button = m_deviceGroup->button(checked)) {
        button->setChecked(true);
    } else if (QAbstractButton *current = m_deviceGroup->checkedButton()) {
        // A selected device that left the list: no segment shows it.
        m_deviceGroup->setExclusive(false);
        current->setChecked(false);
        m_deviceGroup->setExclusive(true);
    }
    const bool connected = isConnected();
    // The cast holds because the constructor creates m_statusDot as a StatusDot.
    auto *dot = static_cast<StatusDot *>(m_statusDot);
    dot->connected = connected;
    dot->update();
    m_statusText->setText(connected ? QStringLiteral("Verbonden") : QStringLiteral("Niet verbonden"));

    // A field with focus is left alone so a connection change does not overwrite half-typed text.
    // Signals are blocked while the text is set.
    if (!m_channelField->hasFocus()) {
        const QSignalBlocker blocker(m_channelField);
        // The value is formatted with the locale, so 1000 may show as "1,000". commitNumber parses
        // with the same locale, so the text reads back.
        m_channelField->setText(QLocale().toString(m_channel));
    }
    if (!m_layerField->hasFocus()) {
        const QSignalBlocker blocker(m_layerField);
        m_layerField->setText(QLocale().toString(m_layer));
    }
    // The subtitles use plain digits: channel 1, layer 10 gives "CH 1 - L 10".
    const QString channel = QString::number(m_channel);
    const QString layer = QString::number(m_layer);
    const QString layerSubtitle = QStringLiteral("CH ") + channel + QStringLiteral(" - L ") + layer;
    m_stop->setLook(plateLook(QStringLiteral("stop.fill"), NamedColor::red, 0.8, 0.3, 160, layerSubtitle,
                              FontDesign::monospaced));
    m_stop->setToolTip(QStringLiteral("STOP ") + channel + QLatin1Char('-') + layer +
                       QStringLiteral(" \u2014 stopt media op deze layer"));
    m_clear->setLook(plateLook(QStringLiteral("xmark.circle.fill"), NamedColor::orange, 0.7, 0.3, 160,
                               layerSubtitle, FontDesign::monospaced));
    m_clear->setToolTip(QStringLiteral("CLEAR ") + channel + QLatin1Char('-') + layer +
                        QStringLiteral(" \u2014 verwijdert alles van deze layer"));
    m_clearChannel->setLook(plateLook(QStringLiteral("trash.circle.fill"), NamedColor::red, 0.6, 0.2, 200,
                                      QStringLiteral("Alle layers op CH ") + channel, FontDesign::rounded));
    m_clearChannel->setToolTip(QStringLiteral("CLEAR ") + channel +
                               QStringLiteral(" \u2014 verwijdert ALLE layers op dit kanaal"));
    // The action buttons are only enabled while the selected device's link is up.
    for (PaintedButton *button : {m_stop, m_clear, m_clearChannel})
        button->setEnabled(connected);
}

void ChannelControlView::commitNumber(QLineEdit *field, qint64 &value)
{
    bool ok = false;
    // The text is trimmed and parsed with the locale. Empty text, letters, or a number too large
    // for qint64 leave the stored value unchanged.
    const qint64 typed = QLocale().toLongLong(field->text().trimmed(), &ok);
    if (ok)
        value = typed;
    const QSignalBlocker blocker(field);
    // The field shows the stored value again, so rejected text disappears and "007" becomes "7".
    field->setText(QLocale().toString(value));
    // Updates the button subtitles and tooltips to the new number.
    refresh();
}
