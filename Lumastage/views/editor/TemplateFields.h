// The lines that fill in a media item of a Spreektijd cue: the binding of one key of its template data, the
// name line with the server's lists, the countdown lines, the free key-value fields and the AMCP preview.
// Every line finds its item by id, reads it from the cue on each refresh and writes the whole cue back.
#pragma once

#include "model/MediaItem.h"
#include "views/style/AppFont.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <functional>

class CueBinding;
class CueDetailView;
class KeyedRowList;
class ListRefreshButton;
class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class ServerListPicker;

namespace TemplateFields {

// What a line does on a redraw: brings its controls in line with the item, in place.
using Refresher = std::function<void(const MediaItem &)>;
using Refreshers = QList<Refresher>;

// The value under key, or the empty text when the key is absent.
QString value(const MediaItem &item, const QString &key);
// Stores text under key when it holds at least one character (nothing is trimmed), else removes the key.
void setValue(const CueBinding &cue, const QUuid &itemID, const QString &key, const QString &text);
// On only while "autoStart" holds exactly "true".
bool autoStart(const MediaItem &item);
void setAutoStart(const CueBinding &cue, const QUuid &itemID, bool on);

// The six countdown lengths, (minutes, button text), in button order.
const QList<QPair<int, QString>> &durationPresets();
// "minutes" as the preset's minutes and then "seconds" as "0", each written back on its own.
void applyPreset(const CueBinding &cue, const QUuid &itemID, int minutes);

// The keys in the order the free fields show them: by the code points of their canonically composed forms.
QStringList sortedKeys(const QMap<QString, QString> &data);
// The text without blanks (Unicode spaces and tabs; line breaks stay) at either end.
QString trimmedBlanks(const QString &text);
// Adds the free field: the key without blanks around it, the value as typed (possibly empty). False, and
// nothing written, for a key of blanks only.
bool addField(const CueBinding &cue, const QUuid &itemID, const QString &key, const QString &value);
void removeField(const CueBinding &cue, const QUuid &itemID, const QString &key);

// What playing the template item sends, shown as text: the data as its JSON, not escaped for AMCP.
QString previewText(const MediaItem &item);

// A data field's look: caption-size text in the design, white, inset 6, on the tint at fillOpacity, radius 4;
// and no length bound of the field's own, so a long value pasted or stored is taken and shown whole.
void styleField(QLineEdit *field, const QColor &tint, FontDesign design, double fillOpacity = 0.05,
                double fontSize = 10, QFont::Weight weight = QFont::Normal);

// A line of the data editor: the 20-point indent and, when label is not empty, the 55-point label; the
// caller adds the rest to layout.
struct Line {
    QWidget *widget = nullptr;
    QHBoxLayout *layout = nullptr;
};
Line newLine(const QString &label, const QFont &font, const QColor &colour, int spacing = 8);

// One text field on one key of the item's data; width 0 means it takes the rest of the line.
QWidget *textRow(CueDetailView *form, const QUuid &itemID, const QString &label, const QString &key,
                 const QString &prompt, int width, FontDesign design, Refreshers &refreshers);
// The countdown lines.
QWidget *durationRow(CueDetailView *form, const QUuid &itemID, Refreshers &refreshers);
QWidget *presetRow(CueDetailView *form, const QUuid &itemID);
QWidget *backgroundVideoRow(CueDetailView *form, const QUuid &itemID, Refreshers &refreshers);
QWidget *autoStartRow(CueDetailView *form, const QUuid &itemID, Refreshers &refreshers);
QWidget *exportRow();

} // namespace TemplateFields

// The name line of an item: its template or media name typed or picked from the server's list, with the
// template list reload ("TLS") or the media browser.
class ItemServerNameRow : public QWidget {
    Q_OBJECT
public:
    ItemServerNameRow(CueDetailView *form, const QUuid &itemID, QWidget *parent = nullptr);
    void refresh(const MediaItem &item);

    QLineEdit *nameField() const { return m_name; }
    ServerListPicker *templatePicker() const { return m_templatePicker; }
    ServerListPicker *mediaPicker() const { return m_mediaPicker; }
    ListRefreshButton *reloadTemplatesButton() const { return m_reload; }
    QPushButton *browseButton() const { return m_browse; }

private:
    // The picked name; the placeholder (empty) leaves the name as it was.
    void pick(const QString &name);

    CueDetailView *m_form;
    QUuid m_itemID;
    QLabel *m_label;
    QLineEdit *m_name;
    ServerListPicker *m_templatePicker;
    ListRefreshButton *m_reload;
    ServerListPicker *m_mediaPicker;
    QPushButton *m_browse;
};

// The free fields of a template of no known kind: one line per key (kept while its key stays), the line
// that adds a key, whose texts the whole form shares, and a hint while there is no key.
class CustomTemplateFields : public QWidget {
    Q_OBJECT
public:
    CustomTemplateFields(CueDetailView *form, const QUuid &itemID, QWidget *parent = nullptr);
    void refresh(const MediaItem &item);

    // The value field of the key's line, or nullptr.
    QLineEdit *valueField(const QString &key) const;
    QStringList shownKeys() const { return m_keys; }
    QLineEdit *newKeyField() const { return m_newKey; }
    QLineEdit *newValueField() const { return m_newValue; }
    QPushButton *addButton() const { return m_add; }
    QWidget *hintLine() const { return m_hint; }

private:
    QWidget *makeFieldLine(const QString &key);

    CueDetailView *m_form;
    QUuid m_itemID;
    KeyedRowList *m_lines;
    QStringList m_keys;
    QLineEdit *m_newKey;
    QLineEdit *m_newValue;
    QPushButton *m_add;
    QWidget *m_hint;
};
