/*
 * Builds one horizontal row of controls for a single playlist clip and writes every edit to that
 * clip through the form's cue binding, finding it by id rather than by position. Name, device,
 * channel and layer are written on each edit. Minutes and seconds are held until the field is
 * left, then converted through ClipDuration and shown again as stored. refresh takes the clip's
 * current index from the caller, renumbers the badge, swaps the fetch button for a spinner while
 * that clip is loading, and enables the move buttons by position. Moves and deletes read the whole
 * cue, change the list and write it back.
 */
#include "PlaylistClipRow.h"

#include "ClipDuration.h"
#include "CueDetailView.h"
#include "EditorControls.h"
#include "devices/CasparCGClient.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The channel and layer fields: the form's entry box without its outline, padding 4, radius 4.
void styleSmallField(IntegerField *field, int textWidth)
{
    // The width is the text width plus 4 px padding on each side plus 2 px, so a 28 px text gives
    // 38 px.
    field->setFixedWidth(textWidth + 2 * 4 + 2);
    EditorStyle::styleInputBox(field, 4, 4, 0.05, 0.0);
}

// The minutes and seconds: as the small fields, on indigo at 10 %.
void styleDurationField(IntegerField *field)
{
    // This is the same sum with a 30 px text width: 30 + 8 + 2 = 40 px.
    field->setFixedWidth(30 + 2 * 4 + 2);
    field->setStyleSheet(
        QStringLiteral("IntegerField { color: white; background: %1; border: none; border-radius: 4px; "
                       "padding: 4px; }")
            .arg(cssColor(namedColor(NamedColor::indigo, 0.1))));
}

} // namespace

PlaylistClipRow::PlaylistClipRow(CueDetailView *form, const QUuid &clipID, QWidget *parent)
    : QWidget(parent), m_form(form), m_clipID(clipID)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_badge = plainLabel(QString(), appFont(EditorStyle::captionSize, QFont::Bold, FontDesign::monospaced),
                         Qt::white);
    m_badge->setObjectName(QStringLiteral("clipNumber"));
    // A 22 px square with an 11 px border radius draws as a circle holding the clip's one-based
    // number.
    m_badge->setFixedSize(22, 22);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 11px; }")
                               .arg(cssColor(namedColor(NamedColor::indigo, 0.5))));
    layout->addWidget(m_badge);
    layout->addWidget(new SymbolLabel(QStringLiteral("film"), EditorStyle::captionSize,
                                      namedColor(NamedColor::indigo, 0.8)));

    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("Clip naam"));
    m_name->setFont(appFont(EditorStyle::bodySize, QFont::Medium, FontDesign::rounded));
    m_name->setMaximumWidth(200);
    m_name->setMinimumWidth(60);
    m_name->setFrame(false);
    m_name->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: transparent; border: none; }"));
    // Stretch factor 1 gives the name the spare width, within its 60 to 200 px limits.
    layout->addWidget(m_name, 1);
    layout->addWidget(EditorStyle::divider(0.15, Qt::Vertical, 20));

    auto *duration = new QHBoxLayout;
    duration->setContentsMargins(0, 0, 0, 0);
    duration->setSpacing(4);
    duration->addWidget(
        new SymbolLabel(QStringLiteral("clock"), EditorStyle::caption2Size, EditorStyle::white(0.4)));
    const QFont durationFont = appFont(EditorStyle::bodySize, QFont::DemiBold, FontDesign::monospaced);
    m_minutes = new IntegerField(QStringLiteral("0"));
    m_seconds = new IntegerField(QStringLiteral("0"));
    for (IntegerField *field : {m_minutes, m_seconds}) {
        field->setFont(durationFont);
        field->setAlignment(Qt::AlignCenter);
        styleDurationField(field);
    }
    duration->addWidget(m_minutes);
    duration->addWidget(plainLabel(QStringLiteral(":"),
                                   appFont(EditorStyle::bodySize, QFont::Normal, FontDesign::monospaced),
                                   EditorStyle::white(0.3)));
    duration->addWidget(m_seconds);
    m_fetch = EditorButtons::captionIconButton(QStringLiteral("arrow.down.circle"), 1.0,
                                               namedColor(NamedColor::cyan));
    m_fetch->setObjectName(QStringLiteral("fetchClipDuration"));
    m_fetch->setToolTip(QStringLiteral("Duur ophalen"));
    duration->addWidget(m_fetch);
    m_spinner = new ActivitySpinner(namedColor(NamedColor::cyan));
    // The spinner starts hidden; refresh shows it in the fetch button's place while this clip's
    // duration is loading.
    m_spinner->hide();
    duration->addWidget(m_spinner);
    layout->addLayout(duration);
    layout->addWidget(EditorStyle::divider(0.15, Qt::Vertical, 20));

    m_device = new DevicePicker(QStringLiteral("\u2013"));
    m_device->setFixedWidth(110);
    layout->addWidget(m_device);
    const QFont captionTwo = appFont(EditorStyle::caption2Size);
    layout->addWidget(plainLabel(QStringLiteral("CH"), captionTwo, EditorStyle::white(0.4)));
    m_channel = new IntegerField(QStringLiteral("1"));
    styleSmallField(m_channel, 28);
    layout->addWidget(m_channel);
    layout->addWidget(plainLabel(QStringLiteral("L"), captionTwo, EditorStyle::white(0.4)));
    m_layer = new IntegerField(QStringLiteral("10"));
    styleSmallField(m_layer, 28);
    layout->addWidget(m_layer);
    layout->addStretch(0);

    m_up = EditorButtons::captionIconButton(QStringLiteral("chevron.up"), 0.5, Qt::white);
    m_down = EditorButtons::captionIconButton(QStringLiteral("chevron.down"), 0.5, Qt::white);
    m_delete = EditorButtons::deleteButton();
    m_up->setObjectName(QStringLiteral("moveClipUp"));
    m_down->setObjectName(QStringLiteral("moveClipDown"));
    m_delete->setObjectName(QStringLiteral("deleteClip"));
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    layout->addWidget(m_delete);

    // The binding and the id are captured by value, so the edit handlers need no pointer to this
    // row; each edit reaches the clip by id through updateItem.
    const CueBinding binding = form->cue();
    const QUuid id = clipID;
    const auto editClip = [binding, id](const std::function<void(MediaItem &)> &change) {
        binding.updateItem(id, change);
    };
    connect(m_name, &QLineEdit::textEdited, this,
            [editClip](const QString &text) { editClip([&](MediaItem &clip) { clip.name = text; }); });
    // Minutes and seconds are committed on editingFinished, when focus is lost or Return is
    // pressed, and not on every keystroke.
    connect(m_minutes, &QLineEdit::editingFinished, this, [this]() { commitDuration(m_minutes); });
    connect(m_seconds, &QLineEdit::editingFinished, this, [this]() { commitDuration(m_seconds); });
    // A single clip's fetch goes through ClipDuration with the form and the clip id. The spinner
    // shown meanwhile follows the form's playlistItemLoading state, which refresh reads.
    connect(m_fetch, &QPushButton::clicked, this, [this]() { ClipDuration::fetch(m_form, m_clipID); });
    connect(m_device, &DevicePicker::picked, this, [editClip](const std::optional<QUuid> &deviceID) {
        editClip([&](MediaItem &clip) { clip.targetDeviceID = deviceID; });
    });
    connect(m_channel, &IntegerField::valueEdited, this,
            [editClip](qint64 value) { editClip([&](MediaItem &clip) { clip.channel = value; }); });
    connect(m_layer, &IntegerField::valueEdited, this,
            [editClip](qint64 value) { editClip([&](MediaItem &clip) { clip.layer = value; }); });
    // Files dropped on the card become clips of the block, not text in a field.
    for (QLineEdit *field :
         std::initializer_list<QLineEdit *>{m_name, m_minutes, m_seconds, m_channel, m_layer})
        field->setAcceptDrops(false);
    connect(m_up, &QPushButton::clicked, this, &PlaylistClipRow::moveUp);
    connect(m_down, &QPushButton::clicked, this, &PlaylistClipRow::moveDown);
    connect(m_delete, &QPushButton::clicked, this, &PlaylistClipRow::remove);
}

void PlaylistClipRow::refresh(const Cue &cue, qsizetype index)
{
    // An index outside the list leaves every control as it was.
    if (index < 0 || index >= cue.mediaItems.size())
        return;
    const MediaItem &clip = cue.mediaItems.at(index);
    // The badge shows the one-based position, so index 0 reads "1".
    const QString number = QString::number(index + 1);
    if (m_badge->text() != number)
        m_badge->setText(number);
    if (m_name->text() != clip.name) {
        setTextIfDifferent(m_name, clip.name);
        // A name longer than the field shows its start, not its end, until the operator edits it.
        if (!m_name->hasFocus())
            m_name->setCursorPosition(0);
    }
    refreshDurationFields(clip.duration);

    // Only the row whose clip id equals the form's playlistItemLoading shows the spinner; every
    // other row shows its fetch button.
    const bool loading = m_form->state().playlistItemLoading == m_clipID;
    // isHidden() differing from loading means the visibility is already right, so setVisible runs
    // only on a real change.
    if (m_fetch->isHidden() != loading)
        m_fetch->setVisible(!loading);
    if (m_spinner->isHidden() == loading)
        m_spinner->setVisible(loading);

    // Without a CasparCG client, the device picker keeps its last list and selection.
    if (CasparCGClient *hub = m_form->casparClient())
        m_device->refresh(hub->playoutDevices(), clip.targetDeviceID);
    m_channel->refresh(clip.channel);
    m_layer->refresh(clip.layer);
    // The first clip cannot move up and the last cannot move down; with a single clip, both
    // buttons are disabled.
    const bool canMoveUp = index > 0;
    const bool canMoveDown = index < cue.mediaItems.size() - 1;
    if (m_up->isEnabled() != canMoveUp)
        m_up->setEnabled(canMoveUp);
    if (m_down->isEnabled() != canMoveDown)
        m_down->setEnabled(canMoveDown);
}

// Each field is checked on its own, so a typed but uncommitted minutes value survives while the
// seconds still follow the model.
void PlaylistClipRow::refreshDurationFields(double duration)
{
    // A number the operator is typing stays until it is committed.
    if (!m_minutes->isModified())
        m_minutes->refresh(ClipDuration::minutes(duration));
    if (!m_seconds->isModified())
        m_seconds->refresh(ClipDuration::seconds(duration));
}

void PlaylistClipRow::commitDuration(IntegerField *field)
{
    // Leaving a field the operator did not change writes nothing.
    if (!field->isModified())
        return;
    // The flag is cleared first, so refreshDurationFields no longer skips this field once the
    // write triggers a redraw.
    field->setModified(false);
    const CueBinding &binding = m_form->cue();
    const Cue cue = binding.read();
    // The clip is looked up by id in a fresh read; if it has been deleted meanwhile, nothing is
    // written and the field is not redrawn.
    const std::optional<qsizetype> index = indexOfId(cue.mediaItems, m_clipID);
    if (!index)
        return;
    const double duration = cue.mediaItems.at(*index).duration;
    const std::optional<qint64> typed = IntegerField::parse(field->text());
    const bool minutes = field == m_minutes;
    // A value equal to the stored one is not written. For example, typing 2 minutes when the
    // stored duration already gives 2 minutes changes nothing.
    if (typed && *typed != (minutes ? ClipDuration::minutes(duration) : ClipDuration::seconds(duration))) {
        if (minutes)
            ClipDuration::setMinutes(binding, m_clipID, *typed);
        else
            ClipDuration::setSeconds(binding, m_clipID, *typed);
    }
    // Text that does not parse, or seconds that carried, show the stored duration again.
    const Cue stored = binding.read();
    // The field is redrawn from a second read, so it shows what was actually stored, also when
    // nothing was written.
    if (const std::optional<qsizetype> now = indexOfId(stored.mediaItems, m_clipID)) {
        const double storedDuration = stored.mediaItems.at(*now).duration;
        field->refresh(minutes ? ClipDuration::minutes(storedDuration)
                               : ClipDuration::seconds(storedDuration));
    }
}

void PlaylistClipRow::move(int offset)
{
    const CueBinding &binding = m_form->cue();
    Cue cue = binding.read();
    const std::optional<qsizetype> index = indexOfId(cue.mediaItems, m_clipID);
    if (!index)
        return;
    // The offset comes from the buttons as -1 or +1. A target outside the list, such as the first
    // clip moving up, writes nothing.
    const qsizetype target = *index + offset;
    if (target < 0 || target >= cue.mediaItems.size())
        return;
    // Swapping the two neighbours and writing the whole cue makes the move a single change.
    cue.mediaItems.swapItemsAt(*index, target);
    binding.write(cue);
}

void PlaylistClipRow::moveUp()
{
    move(-1);
}

void PlaylistClipRow::moveDown()
{
    move(1);
}

void PlaylistClipRow::remove()
{
    const CueBinding &binding = m_form->cue();
    Cue cue = binding.read();
    const std::optional<qsizetype> index = indexOfId(cue.mediaItems, m_clipID);
    if (!index)
        return;
    cue.mediaItems.removeAt(*index);
    // The total is recomputed, as a second update, only when the write of the shortened list
    // succeeded.
    if (binding.write(cue))
        binding.update([](Cue &edited) { edited.updatePlaylistDuration(); });
}
