/*
 * Builds the editor lines that read and write one media item's template data, its media or
 * template name, its countdown settings and a list of free key-value fields. Every write goes
 * through updateItem, which finds the item by id inside the cue's own update, so a line built for
 * an item that has since gone writes nothing. Each row builder connects its controls' user edits
 * to writes and appends to the caller's Refreshers a closure that brings the control back in line
 * with a given MediaItem; the caller runs these on each redraw. ItemServerNameRow and
 * CustomTemplateFields do the same through their own refresh methods, which also choose which
 * server pickers to show.
 */
#include "TemplateFields.h"

#include "CountdownTemplateExport.h"
#include "CueDetailView.h"
#include "EditorControls.h"
#include "ListRefreshButton.h"
#include "devices/CasparCGClient.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/PlainText.h"
#include "views/style/SymbolLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {

// Keys of the countdown template's data, shared by the duration, preset, background video and
// auto-start rows and by the readers below.
const QString minutesKey = QStringLiteral("minutes");
const QString secondsKey = QStringLiteral("seconds");
const QString bgVideoKey = QStringLiteral("bgVideo");
const QString autoStartKey = QStringLiteral("autoStart");

QColor cyan(double opacity)
{
    return namedColor(NamedColor::cyan, opacity);
}

QColor orange(double opacity)
{
    return namedColor(NamedColor::orange, opacity);
}

// Caption-size app font, used for the label of every line built here.
QFont caption(QFont::Weight weight = QFont::Normal, FontDesign design = FontDesign::standard)
{
    return appFont(EditorStyle::captionSize, weight, design);
}

// Changes the item with the id, if the cue still holds it, and writes the cue back.
void updateItem(const CueBinding &cue, const QUuid &itemID, const std::function<void(MediaItem &)> &change)
{
    // The index is searched in the cue as the update hands it over, not in a copy read earlier, so
    // an item that moved is still matched by id; with no match the change is skipped.
    cue.update([&](Cue &edited) {
        if (const std::optional<qsizetype> index = indexOfId(edited.mediaItems, itemID))
            change(edited.mediaItems[*index]);
    });
}

// Only tabs and characters of category Separator_Space count; '\n' is a control character and the
// line and paragraph separators are other categories, so trimming keeps all of them.
bool isBlank(QChar character)
{
    return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
}

// Free fields are rows of a list keyed by id: a key's id is the same on every redraw.
QUuid keyID(const QString &key)
{
    // A version-5 id is a hash of the namespace and the key, so equal keys give equal ids on every
    // call and every run, which is what lets a key's line be matched from one redraw to the next.
    static const QUuid space(QStringLiteral("{5b0d2f6e-8c1a-4f0e-9a53-2d7c4e1b9a10}"));
    return QUuid::createUuidV5(space, key);
}

} // namespace

QString TemplateFields::value(const MediaItem &item, const QString &key)
{
    // QMap::value gives an empty QString for a missing key, so an absent key and an empty one read
    // alike.
    return item.templateData.value(key);
}

void TemplateFields::setValue(const CueBinding &cue, const QUuid &itemID, const QString &key,
                              const QString &text)
{
    updateItem(cue, itemID, [&](MediaItem &item) {
        // Empty text removes the key rather than storing "", so clearing a free field's value
        // drops the key, and the next refresh of the free fields drops its line too.
        if (text.isEmpty())
            item.templateData.remove(key);
        else
            item.templateData.insert(key, text);
    });
}

bool TemplateFields::autoStart(const MediaItem &item)
{
    // Any other text, such as "True" or "1", reads as off, as does a missing key.
    return item.templateData.value(autoStartKey) == QStringLiteral("true");
}

void TemplateFields::setAutoStart(const CueBinding &cue, const QUuid &itemID, bool on)
{
    // Off is stored as "false" and not removed, because the text is not empty; once the box has
    // been clicked the key stays in the data.
    setValue(cue, itemID, autoStartKey, on ? QStringLiteral("true") : QStringLiteral("false"));
}

const QList<QPair<int, QString>> &TemplateFields::durationPresets()
{
    // Built once on first use; the returned reference stays valid for the program's life.
    static const QList<QPair<int, QString>> presets{
        {5, QStringLiteral("5 min")},   {10, QStringLiteral("10 min")}, {15, QStringLiteral("15 min")},
        {30, QStringLiteral("30 min")}, {45, QStringLiteral("45 min")}, {60, QStringLiteral("1 uur")}};
    return presets;
}

void TemplateFields::applyPreset(const CueBinding &cue, const QUuid &itemID, int minutes)
{
    // Two separate writes, each its own cue update: the 15 button stores minutes "15" and then
    // seconds "0", so between the two the cue holds the new minutes with the old seconds.
    setValue(cue, itemID, minutesKey, QString::number(minutes));
    setValue(cue, itemID, secondsKey, QStringLiteral("0"));
}

QStringList TemplateFields::sortedKeys(const QMap<QString, QString> &data)
{
    // Each key is paired with the code points of its NFC form, and the lists are compared element
    // by element. NFC makes an 'e' followed by a combining accent sort with the precomposed 'é'.
    // Code points rather than QString's UTF-16 units also put characters above U+FFFF after
    // U+E000–U+FFFF. Case is not folded: "B" (U+0042) comes before "a" (U+0061).
    QList<QPair<QList<uint>, QString>> keyed;
    keyed.reserve(data.size());
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        keyed.append({it.key().normalized(QString::NormalizationForm_C).toUcs4(), it.key()});
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList keys;
    keys.reserve(keyed.size());
    // std::as_const keeps the range-for from detaching the list's shared data.
    for (const auto &each : std::as_const(keyed))
        keys.append(each.second);
    return keys;
}

QString TemplateFields::trimmedBlanks(const QString &text)
{
    // Two indices close in from the ends; the second loop stops at start, so a text of blanks only
    // ends with start == end and yields the empty text. Worked: "\t ab \n" keeps "ab \n", because
    // the final '\n' is not a blank, which also shields the space before it.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool TemplateFields::addField(const CueBinding &cue, const QUuid &itemID, const QString &key,
                              const QString &value)
{
    const QString trimmed = trimmedBlanks(key);
    // Only the key is trimmed. The value goes in as given, and unlike setValue an empty value is
    // stored here, so a field added without a value keeps its line.
    if (trimmed.isEmpty())
        return false;
    // insert replaces the value of an existing key with the same trimmed name, so adding " x" when
    // "x" exists overwrites it; there is never a second line.
    updateItem(cue, itemID, [&](MediaItem &item) { item.templateData.insert(trimmed, value); });
    return true;
}

void TemplateFields::removeField(const CueBinding &cue, const QUuid &itemID, const QString &key)
{
    updateItem(cue, itemID, [&](MediaItem &item) { item.templateData.remove(key); });
}

QString TemplateFields::previewText(const MediaItem &item)
{
    // Worked: channel 1, layer 20 and name LOWER_THIRD give CG 1-20 ADD 1 "LOWER_THIRD" 1 "…",
    // with the item's template data JSON placed between the last pair of quotes.
    return QStringLiteral("CG ") + QString::number(item.channel) + QLatin1Char('-') +
           QString::number(item.layer) + QStringLiteral(" ADD 1 \"") + item.mediaName +
           QStringLiteral("\" 1 \"") + item.templateDataJSON() + QLatin1Char('"');
}

void TemplateFields::styleField(QLineEdit *field, const QColor &tint, FontDesign design, double fillOpacity,
                                double fontSize, QFont::Weight weight)
{
    // A line edit cuts its text at 32,767 characters unless told otherwise, without a word.
    field->setMaxLength(std::numeric_limits<int>::max());
    QColor fill = tint;
    // A copy of the tint with only its alpha replaced, so one named colour serves both as the
    // faint fill and, elsewhere, as the label colour.
    fill.setAlphaF(fillOpacity);
    field->setFont(appFont(fontSize, weight, design));
    // The sheet sets colour, fill, padding and radius but no font, so the font set just above is
    // the one shown.
    field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border: none; "
                                        "border-radius: 4px; padding: 6px; }")
                             .arg(cssColor(fill)));
}

TemplateFields::Line TemplateFields::newLine(const QString &label, const QFont &font, const QColor &colour,
                                             int spacing)
{
    Line line;
    line.widget = new QWidget;
    line.layout = new QHBoxLayout(line.widget);
    line.layout->setContentsMargins(0, 0, 0, 0);
    line.layout->setSpacing(spacing);
    // The spacer plus the layout's spacing after it always adds up to a 20-point indent: spacing 8
    // adds a 12-point spacer, and spacing 6 adds a 14-point one.
    line.layout->addSpacing(20 - spacing);
    if (!label.isEmpty()) {
        QLabel *caption = plainLabel(label, font, colour);
        // A fixed width keeps the fields of stacked lines starting at the same x whatever the
        // label's length.
        caption->setFixedWidth(55);
        caption->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        line.layout->addWidget(caption);
    }
    return line;
}

QWidget *TemplateFields::textRow(CueDetailView *form, const QUuid &itemID, const QString &label,
                                 const QString &key, const QString &prompt, int width, FontDesign design,
                                 Refreshers &refreshers)
{
    const Line line = newLine(label, caption(), cyan(0.6));
    auto *field = new QLineEdit;
    // Named "value:" plus the key, the scheme valueField uses to find a field's editor by key.
    field->setObjectName(QStringLiteral("value:") + key);
    field->setPlaceholderText(prompt);
    styleField(field, namedColor(NamedColor::cyan), design);
    // A positive width fixes the field and leaves the rest of the line to a stretch; width 0 gives
    // the field stretch factor 1 so it fills the line.
    if (width > 0) {
        field->setFixedWidth(width);
        line.layout->addWidget(field);
        line.layout->addStretch(1);
    } else {
        line.layout->addWidget(field, 1);
    }
    // The binding is captured by value, so the lambdas do not go back to form when they fire.
    const CueBinding cue = form->cue();
    // textEdited fires only for the user's typing, not for setText, so a refresher's update of the
    // field is never written back into the cue.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [cue, itemID, key](const QString &text) { setValue(cue, itemID, key, text); });
    refreshers.append([field, key](const MediaItem &item) { setTextIfDifferent(field, value(item, key)); });
    return line.widget;
}

QWidget *TemplateFields::durationRow(CueDetailView *form, const QUuid &itemID, Refreshers &refreshers)
{
    const Line line = newLine(QStringLiteral("Duur"), caption(), orange(0.7));
    auto *group = new QHBoxLayout;
    group->setSpacing(4);
    const CueBinding cue = form->cue();
    // Local builder that shadows TemplateFields::addField inside this function. It captures group,
    // cue and refreshers by reference, which holds because it is only called before the function
    // returns.
    const auto addField = [&](const QString &key, const QString &prompt, const QString &unit) {
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("value:") + key);
        field->setPlaceholderText(prompt);
        // Bold 15-point monospaced text on an 8% orange fill, larger than the 10-point default of
        // the other fields.
        styleField(field, namedColor(NamedColor::orange), FontDesign::monospaced, 0.08, 15, QFont::Bold);
        field->setFixedWidth(55);
        group->addWidget(field);
        group->addWidget(plainLabel(unit, caption(), EditorStyle::white(0.5)));
        QObject::connect(field, &QLineEdit::textEdited, field,
                         [cue, itemID, key](const QString &text) { setValue(cue, itemID, key, text); });
        refreshers.append(
            [field, key](const MediaItem &item) { setTextIfDifferent(field, value(item, key)); });
    };
    // The placeholders only show while the key is absent; they are never written into the data.
    addField(minutesKey, QStringLiteral("30"), QStringLiteral("min"));
    addField(secondsKey, QStringLiteral("00"), QStringLiteral("sec"));
    line.layout->addLayout(group);
    line.layout->addStretch(1);
    return line.widget;
}

QWidget *TemplateFields::presetRow(CueDetailView *form, const QUuid &itemID)
{
    const Line line = newLine(QStringLiteral("Preset"), caption(), orange(0.7));
    const CueBinding cue = form->cue();
    // Each button's lambda gets its own copy of the preset's minutes through the init-capture.
    for (const auto &[minutes, text] : durationPresets()) {
        QPushButton *button = EditorButtons::presetButton(text);
        line.layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, button,
                         [cue, itemID, minutes = minutes] { applyPreset(cue, itemID, minutes); });
    }
    line.layout->addStretch(1);
    return line.widget;
}

QWidget *TemplateFields::backgroundVideoRow(CueDetailView *form, const QUuid &itemID, Refreshers &refreshers)
{
    const Line line = newLine(QStringLiteral("BG Video"), caption(), orange(0.7));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("value:") + bgVideoKey);
    field->setPlaceholderText(QStringLiteral("MEDIA_NAME (optioneel)"));
    styleField(field, namedColor(NamedColor::orange), FontDesign::monospaced);
    line.layout->addWidget(field, 1);
    // Starts hidden; the refresher shows it only once the server's media list for the item's
    // device has names.
    auto *picker = new ServerListPicker(QStringLiteral("\u2014 Geen \u2014"));
    picker->setObjectName(QStringLiteral("bgVideoPicker"));
    picker->setFixedWidth(140);
    picker->hide();
    line.layout->addWidget(picker);
    const CueBinding cue = form->cue();
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [cue, itemID](const QString &text) { setValue(cue, itemID, bgVideoKey, text); });
    // The placeholder picks the empty name, which removes the key.
    QObject::connect(picker, &ServerListPicker::picked, picker,
                     [cue, itemID](const QString &name) { setValue(cue, itemID, bgVideoKey, name); });
    CasparCGClient *hub = form->casparClient();
    // The hub may be null: the list is then empty, the picker stays hidden and the text field is
    // the only input. The list is asked for again on every refresh, so a later-loaded list appears
    // on the next redraw.
    refreshers.append([field, picker, hub](const MediaItem &item) {
        const QString current = value(item, bgVideoKey);
        setTextIfDifferent(field, current);
        const QStringList names = hub ? hub->mediaList(item.targetDeviceID) : QStringList();
        picker->setVisible(!names.isEmpty());
        picker->refresh(names, current);
    });
    return line.widget;
}

QWidget *TemplateFields::autoStartRow(CueDetailView *form, const QUuid &itemID, Refreshers &refreshers)
{
    const Line line = newLine(QStringLiteral("Auto"), caption(), orange(0.7));
    auto *box = new QCheckBox(QStringLiteral("Start automatisch bij CG PLAY"));
    box->setObjectName(QStringLiteral("autoStart"));
    box->setFont(caption());
    setTextColor(box, EditorStyle::white(0.6));
    line.layout->addWidget(box);
    line.layout->addStretch(1);
    const CueBinding cue = form->cue();
    // clicked fires only on a user click, so the refresher's setChecked never writes back.
    QObject::connect(box, &QCheckBox::clicked, box,
                     [cue, itemID](bool on) { setAutoStart(cue, itemID, on); });
    refreshers.append([box](const MediaItem &item) {
        // The blocker also mutes toggled and stateChanged for the programmatic change.
        const QSignalBlocker blocker(box);
        if (box->isChecked() != autoStart(item))
            box->setChecked(autoStart(item));
    });
    return line.widget;
}

QWidget *TemplateFields::exportRow()
{
    // An empty label skips the caption, so the info symbol sits right after the 20-point indent.
    const Line line = newLine(QString(), caption(), EditorStyle::white(0.4));
    line.layout->addWidget(
        new SymbolLabel(QStringLiteral("info.circle"), EditorStyle::captionSize, orange(0.5)));
    line.layout->addWidget(plainLabel(QStringLiteral("Kopieer COUNTDOWN_TIMER.html naar de CasparCG server "
                                                     "template folder"),
                                      appFont(EditorStyle::caption2Size), EditorStyle::white(0.35)));
    line.layout->addStretch(1);
    QPushButton *button = EditorButtons::exportTemplateButton();
    button->setObjectName(QStringLiteral("exportTemplate"));
    button->setToolTip(QStringLiteral("Sla COUNTDOWN_TIMER.html op naar een locatie naar keuze"));
    line.layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, button,
                     [button] { CountdownTemplateExport::run(button); });
    return line.widget;
}

// Lays out the line as newLine would (20-point indent, 55-point label) but keeps the label in
// m_label so refresh can switch it between Template and Media. Both pickers and both buttons are
// built here; refresh shows only the template set or the media set.
ItemServerNameRow::ItemServerNameRow(CueDetailView *form, const QUuid &itemID, QWidget *parent)
    : QWidget(parent), m_form(form), m_itemID(itemID)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addSpacing(20 - 8);
    m_label = plainLabel(QStringLiteral("Media"), caption(), EditorStyle::white(0.4));
    m_label->setFixedWidth(55);
    layout->addWidget(m_label);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("itemMediaName"));
    TemplateFields::styleField(m_name, Qt::white, FontDesign::monospaced);
    layout->addWidget(m_name, 1);

    m_templatePicker = new ServerListPicker(QStringLiteral("-- Template --"));
    m_templatePicker->setFixedWidth(180);
    m_templatePicker->hide();
    layout->addWidget(m_templatePicker);
    m_reload = new ListRefreshButton(QStringLiteral("TLS"), namedColor(NamedColor::cyan));
    m_reload->setToolTip(QStringLiteral("Laad template lijst van server (TLS)"));
    layout->addWidget(m_reload);

    m_mediaPicker = new ServerListPicker(QStringLiteral("--"));
    m_mediaPicker->setFixedWidth(150);
    m_mediaPicker->hide();
    layout->addWidget(m_mediaPicker);
    m_browse = EditorButtons::browseThumbnailsButton();
    m_browse->setToolTip(QStringLiteral("Browse media met thumbnails"));
    layout->addWidget(m_browse);

    const CueBinding cue = form->cue();
    // Typing writes mediaName as typed, empty included; only the pickers' placeholder is kept from
    // emptying it.
    connect(m_name, &QLineEdit::textEdited, this, [cue, itemID](const QString &text) {
        updateItem(cue, itemID, [&](MediaItem &item) { item.mediaName = text; });
    });
    connect(m_templatePicker, &ServerListPicker::picked, this, &ItemServerNameRow::pick);
    connect(m_mediaPicker, &ServerListPicker::picked, this, &ItemServerNameRow::pick);
    connect(m_reload, &QPushButton::clicked, this, [this] {
        // The cue is read at click time. A removed item, an item without a target device, or no
        // client makes the click do nothing.
        const Cue current = m_form->cue().read();
        const std::optional<qsizetype> index = indexOfId(current.mediaItems, m_itemID);
        if (!index || !m_form->casparClient())
            return;
        if (const std::optional<QUuid> device = current.mediaItems.at(*index).targetDeviceID)
            m_form->casparClient()->fetchTemplateList(*device);
    });
    connect(m_browse, &QPushButton::clicked, this, [this] { m_form->openMediaBrowser(m_itemID); });
}

void ItemServerNameRow::pick(const QString &name)
{
    if (!name.isEmpty()) {
        updateItem(m_form->cue(), m_itemID, [&](MediaItem &item) { item.mediaName = name; });
        return;
    }
    // The placeholder never empties the name: the pop-up goes back to what the item holds.
    const Cue current = m_form->cue().read();
    // If the item is gone by now, nothing is refreshed.
    if (const std::optional<qsizetype> index = indexOfId(current.mediaItems, m_itemID))
        refresh(current.mediaItems.at(*index));
}

void ItemServerNameRow::refresh(const MediaItem &item)
{
    CasparCGClient *hub = m_form->casparClient();
    const bool isTemplate = item.isTemplate;
    const QString label = isTemplate ? QStringLiteral("Template") : QStringLiteral("Media");
    if (m_label->text() != label)
        m_label->setText(label);
    const QString prompt = isTemplate ? QStringLiteral("LOWER_THIRD") : QStringLiteral("MEDIA_NAME");
    if (m_name->placeholderText() != prompt)
        m_name->setPlaceholderText(prompt);
    setTextIfDifferent(m_name, item.mediaName);

    // A template item gets the template picker only when the server's list for its device is
    // non-empty, plus the reload button; a media item gets the media picker under the same rule,
    // plus the browse button.
    const QStringList templates = isTemplate && hub ? hub->templateList(item.targetDeviceID) : QStringList();
    m_templatePicker->setVisible(isTemplate && !templates.isEmpty());
    if (isTemplate)
        m_templatePicker->refresh(templates, item.mediaName);
    m_reload->setVisible(isTemplate);
    // While a template list loads, the button shows loading and is disabled; it is also disabled
    // for an item with no target device, whose click would do nothing.
    const bool loading = hub && hub->isLoadingTemplates();
    m_reload->setLoading(loading);
    m_reload->setEnabled(item.targetDeviceID.has_value() && !loading);

    const QStringList media = !isTemplate && hub ? hub->mediaList(item.targetDeviceID) : QStringList();
    m_mediaPicker->setVisible(!isTemplate && !media.isEmpty());
    if (!isTemplate)
        m_mediaPicker->refresh(media, item.mediaName);
    m_browse->setVisible(!isTemplate);
}

CustomTemplateFields::CustomTemplateFields(CueDetailView *form, const QUuid &itemID, QWidget *parent)
    : QWidget(parent), m_form(form), m_itemID(itemID)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_lines = new KeyedRowList(6);
    column->addWidget(m_lines);

    const TemplateFields::Line add = TemplateFields::newLine(QString(), caption(), Qt::white);
    add.layout->addWidget(
        new SymbolLabel(QStringLiteral("plus.circle.fill"), 11, namedColor(NamedColor::green, 0.6)));
    const QColor green = namedColor(NamedColor::green);
    m_newKey = new QLineEdit;
    m_newKey->setObjectName(QStringLiteral("newTemplateFieldKey"));
    m_newKey->setPlaceholderText(QStringLiteral("key"));
    TemplateFields::styleField(m_newKey, green, FontDesign::monospaced);
    m_newKey->setFixedWidth(80);
    add.layout->addWidget(m_newKey);
    m_newValue = new QLineEdit;
    m_newValue->setObjectName(QStringLiteral("newTemplateFieldValue"));
    m_newValue->setPlaceholderText(QStringLiteral("waarde"));
    TemplateFields::styleField(m_newValue, green, FontDesign::rounded);
    add.layout->addWidget(m_newValue, 1);
    m_add =
        EditorButtons::styledButton(QStringLiteral("Voeg toe"), QString(), green,
                                    namedColor(NamedColor::green, 0.1), 4, 8, 4, appFont(10, QFont::Medium));
    add.layout->addWidget(m_add);
    column->addWidget(add.widget);

    const TemplateFields::Line hint = TemplateFields::newLine(QString(), caption(), Qt::white, 6);
    hint.layout->addWidget(
        new SymbolLabel(QStringLiteral("info.circle"), EditorStyle::captionSize, EditorStyle::white(0.3)));
    QLabel *hintText = plainLabel(QStringLiteral("Voeg template velden toe (key-value paren die naar de HTML "
                                                 "template worden gestuurd)"),
                                  appFont(EditorStyle::caption2Size), EditorStyle::white(0.3));
    hintText->setWordWrap(true);
    hint.layout->addWidget(hintText, 1);
    m_hint = hint.widget;
    column->addWidget(m_hint);

    // The new key and value texts are kept in the form's State, not in this widget, and refresh
    // puts them back into the fields from there.
    connect(m_newKey, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form->updateState([&](CueDetailView::State &state) { state.newTemplateFieldKey = text; });
    });
    connect(m_newValue, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form->updateState([&](CueDetailView::State &state) { state.newTemplateFieldValue = text; });
    });
    connect(m_add, &QPushButton::clicked, this, [this] {
        // A key of blanks makes addField return false and leaves both texts as typed; on success
        // both are cleared in State, and the fields empty on the next refresh.
        const CueDetailView::State &state = m_form->state();
        if (!TemplateFields::addField(m_form->cue(), m_itemID, state.newTemplateFieldKey,
                                      state.newTemplateFieldValue))
            return;
        m_form->updateState([](CueDetailView::State &cleared) {
            cleared.newTemplateFieldKey.clear();
            cleared.newTemplateFieldValue.clear();
        });
    });
}

// The field and the remove button capture their key by value, so each line keeps writing its own
// key while other keys come and go.
QWidget *CustomTemplateFields::makeFieldLine(const QString &key)
{
    const TemplateFields::Line line = TemplateFields::newLine(QString(), caption(), Qt::white);
    QLabel *name = plainLabel(key, caption(QFont::Medium, FontDesign::monospaced), cyan(0.6));
    name->setFixedWidth(80);
    line.layout->addWidget(name);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("value:") + key);
    field->setPlaceholderText(QStringLiteral("Waarde..."));
    TemplateFields::styleField(field, namedColor(NamedColor::cyan), FontDesign::rounded);
    line.layout->addWidget(field, 1);
    QPushButton *remove = EditorButtons::captionIconButton(QStringLiteral("xmark.circle.fill"), 0.5,
                                                           namedColor(NamedColor::red));
    remove->setObjectName(QStringLiteral("removeField"));
    remove->setToolTip(plainToolTip(QStringLiteral("Verwijder veld '") + key + QLatin1Char('\'')));
    line.layout->addWidget(remove);
    const CueBinding cue = m_form->cue();
    const QUuid itemID = m_itemID;
    // Clearing the value removes the key through setValue, so the line itself goes on the next
    // refresh.
    connect(field, &QLineEdit::textEdited, field,
            [cue, itemID, key](const QString &text) { TemplateFields::setValue(cue, itemID, key, text); });
    connect(remove, &QPushButton::clicked, remove,
            [cue, itemID, key] { TemplateFields::removeField(cue, itemID, key); });
    return line.widget;
}

QLineEdit *CustomTemplateFields::valueField(const QString &key) const
{
    QWidget *line = m_lines->row(keyID(key));
    return line ? line->findChild<QLineEdit *>(QStringLiteral("value:") + key) : nullptr;
}

void CustomTemplateFields::refresh(const MediaItem &item)
{
    // Ids come from keys through keyID, so the same key always gives the same id to sync; keyOf
    // turns the id back into its key for makeFieldLine.
    const QStringList keys = TemplateFields::sortedKeys(item.templateData);
    QList<QUuid> ids;
    ids.reserve(keys.size());
    QHash<QUuid, QString> keyOf;
    for (const QString &key : keys) {
        ids.append(keyID(key));
        keyOf.insert(ids.last(), key);
    }
    m_lines->sync(ids, [&](const QUuid &id) { return makeFieldLine(keyOf.value(id)); });
    m_keys = keys;
    for (const QString &key : keys) {
        if (QLineEdit *field = valueField(key))
            setTextIfDifferent(field, item.templateData.value(key));
    }
    const CueDetailView::State &state = m_form->state();
    setTextIfDifferent(m_newKey, state.newTemplateFieldKey);
    setTextIfDifferent(m_newValue, state.newTemplateFieldValue);
    // Add is enabled by the same trim test that addField applies, so the button stays off for a
    // key of blanks.
    m_add->setEnabled(!TemplateFields::trimmedBlanks(state.newTemplateFieldKey).isEmpty());
    // The hint shows only while the item has no template data at all.
    m_hint->setVisible(keys.isEmpty());
}
