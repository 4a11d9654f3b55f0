/*
 * One editable row for the loop item with id m_id: a status dot, name, target playout device,
 * channel, layer and media name, plus buttons for a clip menu, loading the media list, browsing,
 * start or stop, and delete. Every edit goes through write, which copies the model's whole loop
 * list, changes the item whose id matches and stores the list back. update moves model state into
 * the widgets with signals blocked and skips fields that already agree, so refreshing the row
 * never writes back or moves the cursor. The Actions callbacks get only the row's id.
 */
#include "LoopItemRow.h"

#include "PaintedButton.h"
#include "PanelText.h"
#include "RoundedPanel.h"
#include "engine/CueListViewModel.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QRadialGradient>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The status dot: green with a glow while the loop runs, a faint white circle otherwise.
class StatusDot : public QWidget {
public:
    // Only repaints when the state actually changes.
    explicit StatusDot(QWidget *parent) : QWidget(parent) { setFixedSize(22, 22); }
    void setRunning(bool running)
    {
        if (running == m_running)
            return;
        m_running = running;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QPointF centre = QRectF(rect()).center();
        if (m_running) {
            // The glow radius of 11 fills the 22 px widget and fades to transparent at the edge.
            QRadialGradient glow(centre, 11);
            glow.setColorAt(0.4, namedColor(NamedColor::green, 0.6));
            glow.setColorAt(1, namedColor(NamedColor::clear));
            p.setBrush(glow);
            p.drawEllipse(centre, 11, 11);
        }
        p.setBrush(m_running ? namedColor(NamedColor::green) : namedColor(NamedColor::white, 0.15));
        p.drawEllipse(centre, 5, 5);
    }

private:
    bool m_running = false;
};

// A 1 by 24 px vertical line at 15 % white between the row's groups.
QFrame *verticalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(1, 24);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, namedColor(NamedColor::white, 0.15));
    line->setPalette(palette);
    return line;
}

// A field on a small rounded box: fill white 5 %, border white 10 %.
QLineEdit *boxedField(QWidget *parent, QHBoxLayout *into, const QString &placeholder, const QFont &font,
                      int inset, int width)
{
    auto *box = new RoundedPanel(parent);
    box->setLook(namedColor(NamedColor::white, 0.05), namedColor(NamedColor::white, 0.1), 4);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(inset, inset, inset, inset);
    auto *field = new QLineEdit(box);
    makeBareField(field, font, Qt::white);
    field->setPlaceholderText(placeholder);
    layout->addWidget(field);
    // Width 0 leaves the field free to stretch; the media name field is created that way.
    if (width > 0)
        field->setFixedWidth(width);
    into->addWidget(box);
    return field;
}

// A bare symbol in a fixed 26 by 26 button.
PaintedButton::Look iconLook(const QString &symbol, int size, const QColor &ink)
{
    PaintedButton::Look look;
    look.symbol = symbol;
    look.symbolSize = size;
    look.ink = ink;
    look.fixedSize = QSize(26, 26);
    return look;
}

// The same icon in blue at 11 px on a rounded plate of 15 % blue.
PaintedButton::Look tileLook(const QString &symbol)
{
    PaintedButton::Look look = iconLook(symbol, 11, namedColor(NamedColor::blue));
    look.plate = PaintedButton::Plate::rounded;
    look.radius = 4;
    look.fill = namedColor(NamedColor::blue, 0.15);
    return look;
}

// A play symbol on green while stopped and a stop symbol on red while running, in a 32 px circle.
PaintedButton::Look startStopLook(bool running)
{
    PaintedButton::Look look;
    look.symbol = running ? QStringLiteral("stop.fill") : QStringLiteral("play.fill");
    look.symbolSize = 14;
    look.ink = Qt::white;
    look.plate = PaintedButton::Plate::circle;
    look.fill = running ? namedColor(NamedColor::red, 0.8) : namedColor(NamedColor::green, 0.7);
    look.fixedSize = QSize(32, 32);
    return look;
}

QString numberText(qint64 value)
{
    return QLocale().toString(value);
}

// Trims and parses with the locale. Empty text, non-digits, or a value that does not fit in qint64
// give nullopt.
std::optional<qint64> readNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = QLocale().toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

LoopItemRow::LoopItemRow(CueListViewModel *model, const QUuid &id, Actions actions, QWidget *parent)
    : QWidget(parent), m_model(model), m_id(id), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("loopRow"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);

    auto *dot = new StatusDot(this);
    m_dot = dot;
    layout->addWidget(dot);

    m_name = new QLineEdit(this);
    makeBareField(m_name, appFont(13, QFont::Medium, FontDesign::rounded), Qt::white);
    m_name->setPlaceholderText(QStringLiteral("Naam"));
    m_name->setMaximumWidth(150);
    // textEdited comes only from typing, not from setText, so update() setting the name never
    // writes back.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &text) { write([&](LoopItem &item) { item.name = text; }); });
    layout->addWidget(m_name);
    layout->addWidget(verticalDivider(this));

    m_device = new QComboBox(this);
    m_device->setFixedWidth(140);
    m_device->setFont(appFont(12));
    // A dark face like the row's fields, whatever the application's button colour.
    QPalette pickerPalette = m_device->palette();
    pickerPalette.setColor(QPalette::Button, QColor(28, 31, 44));
    pickerPalette.setColor(QPalette::ButtonText, Qt::white);
    m_device->setPalette(pickerPalette);
    // activated comes only from a user choice. Entry 0, "–", has no data, so picking it clears the
    // target device.
    connect(m_device, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_device->itemData(index);
        const std::optional<QUuid> device =
            data.isValid() ? std::optional<QUuid>(data.toUuid()) : std::nullopt;
        write([&](LoopItem &item) { item.targetDeviceID = device; });
    });
    layout->addWidget(m_device);

    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(4);
    const QFont captionFont = appFont(10);
    numbers->addWidget(
        plainLabel(QStringLiteral("CH"), captionFont, namedColor(NamedColor::white, 0.4), this));
    m_channel = boxedField(this, numbers, QStringLiteral("1"), appFont(12), 4, 30);
    numbers->addWidget(
        plainLabel(QStringLiteral("L"), captionFont, namedColor(NamedColor::white, 0.4), this));
    m_layer = boxedField(this, numbers, QStringLiteral("50"), appFont(12), 4, 30);
    // Each keystroke that forms a whole number is written at once; see writeNumber.
    connect(m_channel, &QLineEdit::textEdited, this, [this] { writeNumber(m_channel, &LoopItem::channel); });
    connect(m_layer, &QLineEdit::textEdited, this, [this] { writeNumber(m_layer, &LoopItem::layer); });
    layout->addLayout(numbers);
    layout->addWidget(verticalDivider(this));

    auto *clip = new QHBoxLayout;
    clip->setSpacing(6);
    m_clip = boxedField(this, clip, QStringLiteral("Media naam"),
                        appFont(11, QFont::Normal, FontDesign::monospaced), 6, 0);
    m_clip->setMinimumWidth(120);
    connect(m_clip, &QLineEdit::textEdited, this,
            [this](const QString &text) { write([&](LoopItem &item) { item.mediaName = text; }); });
    m_clipMenuButton = new PaintedButton(tileLook(QStringLiteral("folder")), this);
    // The menu is built on each click from the current device's clips and deletes itself when it
    // closes.
    connect(m_clipMenuButton, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = buildClipMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_clipMenuButton->mapToGlobal(QPoint(0, m_clipMenuButton->height())));
    });
    clip->addWidget(m_clipMenuButton);
    m_loadButton = new PaintedButton(
        iconLook(QStringLiteral("arrow.clockwise"), 11, namedColor(NamedColor::blue, 0.7)), this);
    m_loadButton->setToolTip(QStringLiteral("Load media list"));
    connect(m_loadButton, &QAbstractButton::clicked, this, [this] { m_actions.loadMediaList(m_id); });
    clip->addWidget(m_loadButton);
    m_browseButton = new PaintedButton(tileLook(QStringLiteral("photo.on.rectangle.angled")), this);
    m_browseButton->setToolTip(QStringLiteral("Browse media met thumbnails"));
    connect(m_browseButton, &QAbstractButton::clicked, this, [this] { m_actions.browse(m_id); });
    clip->addWidget(m_browseButton);
    layout->addLayout(clip, 1);

    layout->addStretch(0);
    m_startStop = new PaintedButton(startStopLook(false), this);
    m_startStop->setToolTip(QStringLiteral("Start loop"));
    // The choice between start and stop follows m_running as set by the last update, not the
    // button's current look.
    connect(m_startStop, &QAbstractButton::clicked, this, [this] {
        if (m_running)
            m_actions.stop(m_id);
        else
            m_actions.start(m_id);
    });
    layout->addWidget(m_startStop);
    m_delete =
        new PaintedButton(iconLook(QStringLiteral("trash"), 12, namedColor(NamedColor::red, 0.6)), this);
    m_delete->setToolTip(QStringLiteral("Verwijder"));
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_actions.remove(m_id); });
    layout->addWidget(m_delete);
}

void LoopItemRow::update(const LoopItem &item, const QList<Device> &playoutDevices, bool hasClipList)
{
    // The target device is kept for buildClipMenu.
    m_running = item.isPlaying;
    m_deviceID = item.targetDeviceID;
    static_cast<StatusDot *>(m_dot)->setRunning(m_running);
    // Text is only replaced when it differs, so the model's echo of a typed edit does not reset
    // the cursor.
    if (m_name->text() != item.name) {
        const QSignalBlocker blocker(m_name);
        m_name->setText(item.name);
    }
    if (m_clip->text() != item.mediaName) {
        const QSignalBlocker blocker(m_clip);
        m_clip->setText(item.mediaName);
    }
    showNumber(m_channel, item.channel);
    showNumber(m_layer, item.layer);

    QList<QPair<QUuid, QString>> devices;
    for (const Device &device : playoutDevices)
        devices.append({device.id, device.name});
    {
        const QSignalBlocker blocker(m_device);
        // The combo box is refilled only when the (id, name) list changes. The list is compared
        // before it is stored.
        if (devices != m_pickerDevices) {
            m_pickerDevices = devices;
            m_device->clear();
            m_device->addItem(QStringLiteral("\u2013"));
            for (const auto &[id, name] : devices)
                m_device->addItem(name, id);
        }
        // findData gives -1 for a target that is not in the list, and that falls back to entry 0.
        const int index = item.targetDeviceID ? m_device->findData(*item.targetDeviceID) : 0;
        // A device that is no longer a playout device shows as none; the entry keeps its id.
        m_device->setCurrentIndex(index < 0 ? 0 : index);
    }

    m_clipMenuButton->setVisible(hasClipList);
    // Browsing needs a device, so the button is disabled without a target.
    m_browseButton->setEnabled(item.targetDeviceID.has_value());
    m_startStop->setLook(startStopLook(m_running));
    m_startStop->setToolTip(m_running ? QStringLiteral("Stop loop") : QStringLiteral("Start loop"));
    // Start needs a media name, but a running loop can always be stopped.
    m_startStop->setEnabled(m_running || !item.mediaName.isEmpty());
    // The qualified call repaints the row itself; the unqualified name refers to this class's own
    // update.
    QWidget::update();
}

QMenu *LoopItemRow::buildClipMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    // Uses the device cached by the last update. An empty list gives an empty menu.
    const QStringList clips = m_model->casparClient()->mediaList(m_deviceID);
    for (const QString &clip : clips) {
        // An "&" in a clip name is a letter, not a shortcut mark.
        QAction *action = menu->addAction(QString(clip).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The slot captures the model, id and clip by value and sets the media name the way
        // write() does. Its context is the menu, so the connection goes when the menu is deleted.
        const QUuid id = m_id;
        CueListViewModel *model = m_model;
        connect(action, &QAction::triggered, menu, [model, id, clip] {
            QList<LoopItem> items = model->loopItems();
            for (LoopItem &item : items) {
                if (item.id == id) {
                    item.mediaName = clip;
                    model->setLoopItems(items);
                    return;
                }
            }
        });
    }
    return menu;
}

void LoopItemRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset puts the 1 px border on pixel centres so it draws sharply.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(m_running ? namedColor(NamedColor::green, 0.06) : namedColor(NamedColor::white, 0.03));
    p.setPen(QPen(m_running ? namedColor(NamedColor::green, 0.2) : namedColor(NamedColor::white, 0.06), 1));
    p.drawRoundedRect(r, 8, 8);
}

void LoopItemRow::write(const std::function<void(LoopItem &)> &change) const
{
    // If no item has m_id, nothing is stored.
    QList<LoopItem> items = m_model->loopItems();
    for (LoopItem &item : items) {
        if (item.id == m_id) {
            change(item);
            m_model->setLoopItems(items);
            return;
        }
    }
}

// member picks the field to write, for example &LoopItem::channel.
void LoopItemRow::writeNumber(QLineEdit *field, qint64 LoopItem::*member) const
{
    // Text that is not a whole number leaves the stored value as it is.
    if (const std::optional<qint64> value = readNumber(field->text()))
        write([&](LoopItem &item) { item.*member = *value; });
}

void LoopItemRow::showNumber(QLineEdit *field, qint64 value)
{
    // A field being typed in that already means this number keeps its text ("05" while typing 50).
    if (readNumber(field->text()) == value)
        return;
    // Half-typed text in the field the operator works in stays until it reads as a number.
    if (field->hasFocus() && !readNumber(field->text()))
        return;
    const QSignalBlocker blocker(field);
    // Signals are blocked so that showing the model's number does not count as an edit.
    field->setText(numberText(value));
}
