/*
 * Builds the shared controls of the cue editor form. Every button face goes through faceButton,
 * which writes one style sheet for text colour, fill, radius and padding, and derives the disabled
 * and pressed looks from those colours. The EditorStyle helpers make captions, headers, hints and
 * rules, and style input boxes and framed blocks. DevicePicker and ServerListPicker remember what
 * they last showed and refill or reselect only on a difference, with signals blocked, so only the
 * operator's own choice emits picked. KeyedRowList reuses row widgets by id, and defers deleting
 * the rows it drops.
 */
#include "EditorControls.h"

#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolIcons.h"
#include "views/style/SymbolLabel.h"

#include <QAbstractListModel>
#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Scales the colour's own alpha by opacity and caps it at 1. For example, a fill at alpha 0.1 with
// opacity 1.6 gives 0.16, while one at 0.8 would give 1.28 and is held at 1.0.
QString css(const QColor &colour, double opacity)
{
    QColor c = colour;
    // A pressed face brightens its fill; a fill already near full strength stays at full strength.
    c.setAlphaF(std::min(1.0, colour.alphaF() * opacity));
    return cssColor(c);
}

// The symbol drawn as an icon of the button at the text's height.
void setSymbolIcon(QPushButton *button, const QString &symbol, const QColor &colour, double size)
{
    // With no symbol the button gets no icon and shows its text alone.
    if (symbol.isEmpty())
        return;
    // The icon side is 1.2 times the text size, rounded, so size 10 gives 12. It is drawn at 24 by
    // 24 with a device pixel ratio of 2, so it lays out at 12 logical pixels and stays sharp on
    // dense screens.
    const int pixels = int(std::round(size * 1.2));
    QPixmap pixmap = QPixmap::fromImage(SymbolIcons::image(symbol, QSize(pixels * 2, pixels * 2), colour));
    pixmap.setDevicePixelRatio(2.0);
    button->setIcon(QIcon(pixmap));
    button->setIconSize(QSize(pixels, pixels));
}

// A flat button whose whole look is its own style sheet (a button is a leaf, so the sheet reaches nothing
// else).
QPushButton *faceButton(const QString &text, const QString &symbol, const QColor &textColour,
                        const QColor &fillColour, int radius, int horizontalPadding, int verticalPadding,
                        const QFont &font, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // A font sized in points reports a pixel size of -1, so 10 is used for the icon in that case.
    setSymbolIcon(button, symbol, textColour, font.pixelSize() > 0 ? font.pixelSize() : 10);
    // The first arg fills %1 and %2, and each later arg fills the lowest number left: radius goes
    // into %3, then vertical and horizontal padding in CSS order. Disabled text is the text colour
    // at 40 %. The pressed background is a visible fill at 1.6 times its alpha, or, on a
    // transparent fill, the text colour at 15 %.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: "
                       "%3px; padding: %4px %5px; }"
                       "QPushButton:disabled { color: %6; }"
                       "QPushButton:pressed { background: %7; }")
            .arg(cssColor(textColour), cssColor(fillColour))
            .arg(radius)
            .arg(verticalPadding)
            .arg(horizontalPadding)
            .arg(css(textColour, 0.4), css(fillColour.alphaF() > 0 ? fillColour : textColour,
                                           fillColour.alphaF() > 0 ? 1.6 : 0.15)));
    return button;
}

} // namespace

QColor EditorStyle::white(double opacity)
{
    return namedColor(NamedColor::white, opacity);
}

QWidget *EditorStyle::sectionHeader(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The trailing stretch keeps the symbol and the title packed at the leading edge.
    layout->addWidget(new SymbolLabel(symbol, headlineSize, white(0.6)));
    layout->addWidget(plainLabel(title, appFont(headlineSize, QFont::DemiBold), white(0.6)));
    layout->addStretch();
    return header;
}

QLabel *EditorStyle::rowLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, appFont(bodySize), white(0.7), parent);
    // A fixed width lines up the controls of all rows in one column, whatever the caption's
    // length.
    label->setFixedWidth(rowLabelWidth);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

QWidget *EditorStyle::hint(const QString &text, double opacity, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Top alignment keeps the icon beside the first line when the text wraps; stretch 1 gives the
    // label the rest of the width.
    layout->addWidget(new SymbolLabel(QStringLiteral("info.circle"), captionSize, white(opacity)), 0,
                      Qt::AlignTop);
    QLabel *label = plainLabel(text, appFont(captionSize), white(opacity));
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return line;
}

void EditorStyle::styleInputBox(QWidget *field, int radius, int padding, double fillOpacity,
                                double strokeOpacity)
{
    // The selector is the field's class name as its meta-object reports it, e.g. "IntegerField",
    // so the rule names the field's own type.
    const QString type = QString::fromLatin1(field->metaObject()->className());
    field->setStyleSheet(
        QStringLiteral("%1 { color: white; background: %2; border: 1px solid %3; border-radius: "
                       "%4px; padding: %5px; }")
            .arg(type, cssColor(white(fillOpacity)), cssColor(white(strokeOpacity)))
            .arg(radius)
            .arg(padding));
}

void EditorStyle::styleFramedBlock(QWidget *block, const QColor &tint, double fillOpacity,
                                   double strokeOpacity, int radius)
{
    // Named, so the sheet stays on the block and does not reach the fields inside it.
    if (block->objectName().isEmpty())
        block->setObjectName(QStringLiteral("framedBlock"));
    // A plain QWidget paints a style sheet's background and border only with this attribute set.
    block->setAttribute(Qt::WA_StyledBackground);
    block->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(block->objectName(), css(tint, fillOpacity), css(tint, strokeOpacity))
                             .arg(radius));
    // Only a layout present at this call gets the 12 margins; a layout set later keeps its own.
    if (block->layout())
        block->layout()->setContentsMargins(12, 12, 12, 12);
}

QHBoxLayout *EditorStyle::row(QBoxLayout *into, int spacing)
{
    // Made without a parent; addLayout below puts it into the given layout.
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    into->addLayout(layout);
    return layout;
}

QWidget *EditorStyle::divider(double opacity, Qt::Orientation orientation, int length, QWidget *parent)
{
    auto *line = new QWidget(parent);
    // A horizontal rule fixes only its height, so its width follows the row. A vertical one takes
    // length as its height, so the default length of 0 leaves it with no height.
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedSize(1, length);
    // The colour comes from the palette's Window role with auto-fill, not from a style sheet.
    QPalette look = line->palette();
    look.setColor(QPalette::Window, white(opacity));
    line->setPalette(look);
    line->setAutoFillBackground(true);
    return line;
}

QPushButton *EditorButtons::addButton(const QString &title, FontDesign design, const QColor &colour,
                                      QWidget *parent)
{
    // With a transparent fill, the pressed look is the given colour at 15 %.
    return faceButton(title, QStringLiteral("plus.circle.fill"), colour, Qt::transparent, 0, 0, 0,
                      appFont(EditorStyle::captionSize, QFont::DemiBold, design), parent);
}

QPushButton *EditorButtons::deleteButton(QWidget *parent)
{
    QPushButton *button =
        captionIconButton(QStringLiteral("trash"), 0.7, namedColor(NamedColor::red), parent);
    button->setToolTip(QStringLiteral("Verwijderen"));
    return button;
}

QPushButton *EditorButtons::captionIconButton(const QString &symbol, double opacity, const QColor &colour,
                                              QWidget *parent)
{
    QColor drawn = colour;
    // Opacity multiplies the colour's alpha: red at alpha 1 with 0.7 is drawn at 0.7.
    drawn.setAlphaF(colour.alphaF() * opacity);
    return faceButton(QString(), symbol, drawn, Qt::transparent, 0, 0, 0, appFont(EditorStyle::captionSize),
                      parent);
}

QPushButton *EditorButtons::actionChip(const QString &text, const QString &symbol, const QColor &colour,
                                       QWidget *parent)
{
    QColor fill = colour;
    // The fill's alpha is set to 0.1 whatever the colour's own alpha was, so it presses to 0.16.
    fill.setAlphaF(0.1);
    return faceButton(text, symbol, colour, fill, 6, 12, 6, appFont(EditorStyle::captionSize, QFont::Medium),
                      parent);
}

QPushButton *EditorButtons::presetButton(const QString &text, QWidget *parent)
{
    const QColor orange = namedColor(NamedColor::orange);
    return faceButton(text, QString(), orange, namedColor(NamedColor::orange, 0.1), 4, 8, 4,
                      appFont(10, QFont::Medium, FontDesign::rounded), parent);
}

QPushButton *EditorButtons::exportTemplateButton(QWidget *parent)
{
    const QColor orange = namedColor(NamedColor::orange);
    return faceButton(QStringLiteral("Exporteer"), QStringLiteral("square.and.arrow.up"), orange,
                      namedColor(NamedColor::orange, 0.1), 4, 8, 4, appFont(10, QFont::Medium), parent);
}

QPushButton *EditorButtons::tintedButton(const QString &text, const QString &symbol, const QColor &colour,
                                         int verticalPadding, double opacity, QWidget *parent)
{
    QColor fill = colour;
    // Here opacity replaces the colour's alpha outright rather than scaling it.
    fill.setAlphaF(opacity);
    return faceButton(text, symbol, Qt::white, fill, 6, 14, verticalPadding,
                      appFont(EditorStyle::captionSize, QFont::Medium), parent);
}

QPushButton *EditorButtons::solidButton(const QString &text, const QString &symbol, const QColor &colour,
                                        int horizontalPadding, int verticalPadding, QWidget *parent)
{
    return faceButton(text, symbol, Qt::black, colour, 6, horizontalPadding, verticalPadding,
                      appFont(EditorStyle::captionSize, QFont::DemiBold), parent);
}

QPushButton *EditorButtons::playActionButton(const QString &title, const QColor &colour, QWidget *parent)
{
    QPushButton *button = faceButton(title, QStringLiteral("play.fill"), colour, Qt::transparent, 0, 0, 0,
                                     appFont(10, QFont::Medium), parent);
    // Overrides the 12 by 12 icon size that faceButton derived from the size-10 font.
    button->setIconSize(QSize(8, 8));
    return button;
}

QPushButton *EditorButtons::browseThumbnailsButton(QWidget *parent)
{
    QPushButton *button =
        faceButton(QString(), QStringLiteral("photo.on.rectangle.angled"), namedColor(NamedColor::blue),
                   Qt::transparent, 0, 2, 2, appFont(EditorStyle::caption2Size), parent);
    button->setToolTip(QStringLiteral("Media Browser"));
    return button;
}

QPushButton *EditorButtons::styledButton(const QString &text, const QString &symbol, const QColor &textColour,
                                         const QColor &fillColour, int radius, int horizontalPadding,
                                         int verticalPadding, const QFont &font, QWidget *parent)
{
    return faceButton(text, symbol, textColour, fillColour, radius, horizontalPadding, verticalPadding, font,
                      parent);
}

DevicePicker::DevicePicker(const QString &placeholder, QWidget *parent)
    : QComboBox(parent), m_placeholder(placeholder)
{
    setFocusPolicy(Qt::StrongFocus);
    // Item 0 is the placeholder, so the device at position i of m_offered sits at index i + 1.
    addItem(m_placeholder);
    // activated fires only on the operator's choice, not on setCurrentIndex, so refresh never
    // emits picked.
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { emit picked(deviceAt(index)); });
}

void DevicePicker::refresh(const QList<Device> &devices, const std::optional<QUuid> &selected)
{
    // Keeps clear, addItem and setCurrentIndex from sending index-change signals to listeners.
    const QSignalBlocker blocker(this);
    QList<QPair<QUuid, QString>> offered;
    offered.reserve(devices.size());
    for (const Device &device : devices)
        offered.append({device.id, device.name});
    // Ids and names are both compared, so a renamed device refills the items; an unchanged list
    // leaves the pop-up as it is.
    if (offered != m_offered) {
        m_offered = offered;
        clear();
        addItem(m_placeholder);
        for (const auto &[id, name] : m_offered)
            addItem(name, QVariant::fromValue(id));
    }
    // Stays -1 when the selected id matches no item, which shows no selection; for example,
    // offered [A, B] with B selected gives index 2.
    int index = -1;
    if (!selected) {
        index = 0;
    } else {
        for (int i = 0; i < m_offered.size(); ++i) {
            if (m_offered.at(i).first == *selected) {
                index = i + 1;
                break;
            }
        }
    }
    if (currentIndex() != index)
        setCurrentIndex(index);
}

std::optional<QUuid> DevicePicker::deviceAt(int index) const
{
    // Index 0 (the placeholder), negative indexes and those past the last device give none.
    if (index <= 0 || index > m_offered.size())
        return std::nullopt;
    return m_offered.at(index - 1).first;
}

IntegerField::IntegerField(const QString &placeholder, QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    // 60 for the digits plus the 8 padding that styleInputBox puts on each side: 76 in all.
    setFixedWidth(60 + 2 * 8);
    EditorStyle::styleInputBox(this);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Only text that parses is sent, so a lone "-" or an emptied field emits nothing.
        if (const std::optional<qint64> value = parse(text))
            emit valueEdited(*value);
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // Unparsable text is put back to the last value refresh showed; before any refresh there
        // is nothing to restore, and the text stays.
        if (m_shown && !parse(text())) {
            const QSignalBlocker blocker(this);
            setText(QLocale().toString(*m_shown));
        }
    });
}

void IntegerField::refresh(qint64 value)
{
    // Taken from m_shown before it is overwritten. For example, shown 5, the operator empties the
    // field, refresh(5) leaves it empty, and refresh(6) replaces it even under the cursor.
    const bool typingOver = hasFocus() && m_shown == value;
    m_shown = value;
    // "007" parses to 7, so refresh(7) leaves the operator's text alone.
    if (typingOver || parse(text()) == value)
        return;
    const QSignalBlocker blocker(this);
    setText(QLocale().toString(value));
}

std::optional<qint64> IntegerField::parse(const QString &text)
{
    bool ok = false;
    // The current locale is tried first; the C locale is a second try for text the current locale
    // rejects.
    const qint64 value = QLocale().toLongLong(text.trimmed(), &ok);
    if (ok)
        return value;
    // Digits typed without the locale's group separators are whole numbers too.
    const qint64 plain = QLocale::c().toLongLong(text.trimmed(), &ok);
    return ok ? std::optional<qint64>(plain) : std::nullopt;
}

// The placeholder, then the names of the list, shared with it rather than copied.
class ServerNamesModel : public QAbstractListModel {
public:
    ServerNamesModel(const QString &placeholder, QObject *parent)
        : QAbstractListModel(parent), m_placeholder(placeholder)
    {
    }

    void setNames(const QStringList &names)
    {
        beginResetModel();
        m_names = names;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // One row more than the names, for the placeholder. It is capped because rowCount returns
        // int while the list's size is a qsizetype.
        return parent.isValid()
                   ? 0
                   : int(std::min<qsizetype>(m_names.size() + 1, std::numeric_limits<int>::max()));
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        // Row 0 is the placeholder, and row n is name n - 1.
        return index.row() == 0 ? m_placeholder : m_names.at(index.row() - 1);
    }

private:
    QString m_placeholder;
    QStringList m_names;
};

// A pop-up that drops down below its box with a few rows in view. The style's other way, a list laid over the
// box around the current row, measures every row to size itself, which a list of a million names turns into
// seconds.
class DropDownListStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        // Every hint other than the pop-up's goes unchanged to the base style.
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

ServerListPicker::ServerListPicker(const QString &placeholder, QWidget *parent)
    : QComboBox(parent), m_model(new ServerNamesModel(placeholder, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setModel(m_model);
    auto *dropDown = new DropDownListStyle;
    // QWidget::setStyle does not take ownership, so the parent ties the style's life to the
    // picker.
    dropDown->setParent(this);
    setStyle(dropDown);
    // Width comes from a minimum count of characters (the placeholder's length) rather than from
    // measuring the items.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(int(placeholder.size()));
    if (auto *list = qobject_cast<QListView *>(view()))
        list->setUniformItemSizes(true);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // The same offset as the model: index 0 or an index past the list is the empty name.
        emit picked(index <= 0 || index > m_names.size() ? QString() : m_names.at(index - 1));
    });
}

void ServerListPicker::refresh(const QStringList &names, const QString &current)
{
    const QSignalBlocker blocker(this);
    // A full comparison of the lists, so an unchanged list never resets the model and the pop-up's
    // view.
    const bool namesChanged = names != m_names;
    if (namesChanged) {
        m_names = names;
        m_model->setNames(m_names);
    }
    if (namesChanged || current != m_current) {
        m_current = current;
        // indexOf gives -1 for an unlisted name, which the + 1 turns into 0, the placeholder. With
        // names [a, b], "b" gives 2 and "c" gives 0.
        m_currentIndex = current.isEmpty() ? 0 : int(m_names.indexOf(current)) + 1;
    }
    if (currentIndex() != m_currentIndex)
        setCurrentIndex(m_currentIndex);
}

void setTextIfDifferent(QLineEdit *field, const QString &text)
{
    // Skipping the setText call is what keeps the cursor and selection; setText would reset them
    // even for equal text.
    if (field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

double roundedSeconds(double seconds)
{
    // std::round takes halves away from zero.
    return std::round(seconds);
}

bool isUsableDuration(double seconds)
{
    // Zero, negatives and values of 10^7 or above fail, and NaN fails every comparison as well as
    // isfinite.
    return std::isfinite(seconds) && seconds > 0 && seconds < 1e7;
}

KeyedRowList::KeyedRowList(int spacing, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
}

bool KeyedRowList::sync(const QList<QUuid> &ids, const std::function<QWidget *(const QUuid &)> &make)
{
    // Both forms are checked: given [a, b, a], m_given holds [a, b, a] and m_ids holds [a, b], so
    // either one repeated returns false at once.
    if (ids == m_ids || ids == m_given)
        return false;
    m_given = ids;
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    QHash<QUuid, QWidget *> kept;
    QList<QUuid> shown;
    for (const QUuid &id : ids) {
        // An id that a damaged file repeats gets one row.
        if (kept.contains(id))
            continue;
        shown.append(id);
        // take removes the kept row from m_rows, so once the loop ends m_rows holds only rows
        // whose ids are gone.
        if (QWidget *existing = m_rows.take(id))
            kept.insert(id, existing);
        else
            kept.insert(id, make(id));
    }
    // Later, not now: the row may be the one whose delete button is still being clicked.
    for (QWidget *gone : std::as_const(m_rows)) {
        // Taken out of the layout and hidden at once, so the row vanishes now even though it is
        // deleted later.
        layout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rows = kept;
    m_ids = shown;
    // Each row is taken out and reinserted at position i, in list order; the layout holds only
    // these rows, so position i is the row's place in the list.
    for (int i = 0; i < m_ids.size(); ++i) {
        QWidget *rowWidget = m_rows.value(m_ids.at(i));
        layout->removeWidget(rowWidget);
        layout->insertWidget(i, rowWidget);
    }
    return true;
}
