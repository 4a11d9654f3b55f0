// The small controls and faces every section of the cue editor shares, so the form has one look and one rule
// for each kind of field: device pickers, whole-number fields, server-list pickers, headers, hints, buttons.
#pragma once

#include "model/Device.h"
#include "views/style/AppFont.h"

#include <QColor>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;

namespace EditorStyle {
// Text sizes of the form, in the view's pixels.
constexpr double headlineSize = 13;
constexpr double bodySize = 13;
constexpr double captionSize = 10;
constexpr double caption2Size = 9;
constexpr double title3Size = 15;
constexpr double titleSize = 22;
constexpr double largeTitleSize = 26;
// Width of the caption in front of a row's control.
constexpr int rowLabelWidth = 80;

QColor white(double opacity);
// A section's header: the symbol and the title in the headline font, white at 60 %.
QWidget *sectionHeader(const QString &title, const QString &symbol, QWidget *parent = nullptr);
// A row's caption: 80 wide, leading, white at 70 %.
QLabel *rowLabel(const QString &text, QWidget *parent = nullptr);
// A hint line: "info.circle" and caption text in white at the given opacity (25 % to 30 %).
QWidget *hint(const QString &text, double opacity = 0.3, QWidget *parent = nullptr);
// The entry box of every free-text input: no bezel, the given padding, a rounded rectangle filled white at 5
// % and outlined white at 15 % (unless other opacities are given), white text. Set on the field itself, never
// on a container.
void styleInputBox(QWidget *field, int radius = 6, int padding = 8, double fillOpacity = 0.05,
                   double strokeOpacity = 0.15);
// A framed block: padding 12, radius 8 (or the given one), filled with the tint at fillOpacity, outlined at
// strokeOpacity.
void styleFramedBlock(QWidget *block, const QColor &tint, double fillOpacity, double strokeOpacity,
                      int radius = 8);
// A horizontal row of widgets with the given spacing, the row's layout returned for further additions.
QHBoxLayout *row(QBoxLayout *into, int spacing = 8);
// A plain rule tinted white at the opacity: horizontal (1 high, as wide as its row) or vertical (1 wide, the
// given height).
QWidget *divider(double opacity, Qt::Orientation orientation = Qt::Horizontal, int length = 0,
                 QWidget *parent = nullptr);
} // namespace EditorStyle

// Button faces: each returns a flat push button whose look is given by the arguments.
namespace EditorButtons {
// "plus.circle.fill" and the title in caption size, semibold, in the colour of the caller.
QPushButton *addButton(const QString &title, FontDesign design, const QColor &colour,
                       QWidget *parent = nullptr);
// The symbol "trash" at caption size, red at 70 %.
QPushButton *deleteButton(QWidget *parent = nullptr);
// A symbol alone at caption size in the colour at the opacity (move and delete icons of rows).
QPushButton *captionIconButton(const QString &symbol, double opacity, const QColor &colour,
                               QWidget *parent = nullptr);
// The content centred, drawn in the colour, padded 12 by 6, on the colour at 10 %, radius 6.
QPushButton *actionChip(const QString &text, const QString &symbol, const QColor &colour,
                        QWidget *parent = nullptr);
// Size 10, medium, rounded design, orange, padded 8 by 4, on orange at 10 %, radius 4.
QPushButton *presetButton(const QString &text, QWidget *parent = nullptr);
// "square.and.arrow.up" and "Exporteer" in the preset's look.
QPushButton *exportTemplateButton(QWidget *parent = nullptr);
// White content padded 14 across and verticalPadding up and down, on the colour at the opacity, radius 6.
QPushButton *tintedButton(const QString &text, const QString &symbol, const QColor &colour,
                          int verticalPadding, double opacity, QWidget *parent = nullptr);
// Black content with the given padding on the colour at full strength, radius 6.
QPushButton *solidButton(const QString &text, const QString &symbol, const QColor &colour,
                         int horizontalPadding, int verticalPadding, QWidget *parent = nullptr);
// "play.fill" at size 8 and the title at size 10, medium.
QPushButton *playActionButton(const QString &title, const QColor &colour, QWidget *parent = nullptr);
// "photo.on.rectangle.angled" in the caption2 font: the face of the media browser buttons.
QPushButton *browseThumbnailsButton(QWidget *parent = nullptr);
// Any other face of the form: the text and symbol in textColour on fillColour, with the radius and padding.
QPushButton *styledButton(const QString &text, const QString &symbol, const QColor &textColour,
                          const QColor &fillColour, int radius, int horizontalPadding, int verticalPadding,
                          const QFont &font, QWidget *parent = nullptr);
} // namespace EditorButtons

// A pop-up of devices whose items carry the device id; the first item stands for no device. The stored id is
// never written back by the picker itself: only the operator's pick (activated) reaches the caller, and a
// stored id that no item matches shows no selection and stays stored.
class DevicePicker : public QComboBox {
    Q_OBJECT
public:
    DevicePicker(const QString &placeholder, QWidget *parent = nullptr);

    // Refills the items only when the offered devices changed, then shows selected without signals.
    void refresh(const QList<Device> &devices, const std::optional<QUuid> &selected);
    // The id of the item at index (none for the placeholder or an unknown index).
    std::optional<QUuid> deviceAt(int index) const;

signals:
    // The operator chose an item: the device id, or none for the placeholder.
    void picked(const std::optional<QUuid> &deviceID);

private:
    QString m_placeholder;
    // What the items show now, as (id, name), so a redraw that changes nothing leaves the pop-up alone.
    QList<QPair<QUuid, QString>> m_offered;
};

// A whole-number field: shown and parsed in the current locale; a typed value is stored as it parses, with no
// range check; text that does not parse changes nothing.
class IntegerField : public QLineEdit {
    Q_OBJECT
public:
    IntegerField(const QString &placeholder, QWidget *parent = nullptr);

    // Shows value unless the field holds text that already means it (so the operator's "007" is not
    // rewritten), or, while the operator types in it, value is the one shown before (a half-typed "-" or an
    // emptied field stays under the cursor). Text that does not parse shows the value again once editing
    // ends.
    void refresh(qint64 value);

    // The number typed, in the current locale; none when it does not parse.
    static std::optional<qint64> parse(const QString &text);

signals:
    // The operator's text parses to value.
    void valueEdited(qint64 value);

private:
    std::optional<qint64> m_shown;
};

class ServerNamesModel;

// A pop-up of names from a server's list with a first item that stands for the empty name. The names sit in
// a model over the list itself, and the pop-up lays out equal rows and is sized by its placeholder, so a list
// of any length is shown without an item made or a name measured per entry.
class ServerListPicker : public QComboBox {
    Q_OBJECT
public:
    ServerListPicker(const QString &placeholder, QWidget *parent = nullptr);

    // Hands the names over only when they changed; shows current when listed, else the placeholder item.
    void refresh(const QStringList &names, const QString &current);

signals:
    // The operator's pick: the name, or empty for the placeholder.
    void picked(const QString &name);

private:
    ServerNamesModel *m_model = nullptr;
    QStringList m_names;
    // The name last shown and its item, so that a refresh that changes neither searches nothing.
    QString m_current;
    int m_currentIndex = 0;
};

// What a field that applies its edit when editing ends (Return or leaving it) last showed of the stored
// value. Its commit writes only a value the operator changed since then, so tabbing through a field writes
// nothing; and once another writer changes the stored value (the engine clearing a start time it has just
// run), the field shows that and drops what it held, so a later commit cannot write the old edit back.
template <class T> class ShownValue {
public:
    // Whether the field is to show stored now: while the operator edits, only when stored differs from what
    // was last shown. Records stored as shown when it returns true.
    bool show(const T &stored, bool editing)
    {
        if (editing && m_shown == stored)
            return false;
        m_shown = stored;
        return true;
    }
    // Whether the field's value at its commit is a change the operator made.
    bool changed(const T &value) const { return !m_shown || *m_shown != value; }

private:
    std::optional<T> m_shown;
};

// Sets the text of a field only when it differs, so the cursor and the selection survive a redraw.
void setTextIfDifferent(QLineEdit *field, const QString &text);

// The largest whole number of seconds a duration (a double) holds exactly: a typed duration beyond it would
// be stored as another number than the one typed, so the duration fields refuse it.
constexpr qint64 maxExactSeconds = qint64(1) << 53;

// Rounds a duration in seconds to whole seconds, halves away from zero.
double roundedSeconds(double seconds);
// A duration measured or served counts only when finite, above 0 and below 10^7 s.
bool isUsableDuration(double seconds);

// The position of the item with id in a list of elements that carry an `id`, or none when it has gone.
template <class List> std::optional<qsizetype> indexOfId(const List &list, const QUuid &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

// Rows of a list keyed by element id: rows of ids that stay are kept (with their focus and cursor), rows of
// new ids are made, rows of gone ids are deleted, and the layout follows the list's order.
class KeyedRowList : public QWidget {
    Q_OBJECT
public:
    explicit KeyedRowList(int spacing, QWidget *parent = nullptr);

    // Returns whether any row was made, deleted or moved.
    bool sync(const QList<QUuid> &ids, const std::function<QWidget *(const QUuid &)> &make);
    QWidget *row(const QUuid &id) const { return m_rows.value(id); }
    const QList<QUuid> &ids() const { return m_ids; }

    // Syncs the rows with the ids of list (elements that carry an `id`), then calls refresh(row, element,
    // position) once per row, with the first element of its id (a damaged file may repeat one).
    template <class List, class Refresh>
    void syncWith(const List &list, const std::function<QWidget *(const QUuid &)> &make, Refresh refresh)
    {
        QList<QUuid> listed;
        listed.reserve(list.size());
        for (const auto &element : list)
            listed.append(element.id);
        sync(listed, make);
        QSet<QUuid> drawn;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const auto &element = list.at(i);
            if (drawn.contains(element.id))
                continue;
            drawn.insert(element.id);
            if (QWidget *shown = row(element.id))
                refresh(shown, element, i);
        }
    }

private:
    QList<QUuid> m_ids;
    // The list last given, repeats included, so an unchanged list with a repeated id costs nothing.
    QList<QUuid> m_given;
    QHash<QUuid, QWidget *> m_rows;
};
