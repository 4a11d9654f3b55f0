/*
 * Builds the media line of one playlist clip in two forms, of which refresh shows only one. The
 * server form has a media-name field, a picker over the hub's media list and a thumbnail browser
 * button. The local form has a path field and a file chooser. Each edit goes straight into the
 * clip through the form's CueBinding by its id. refresh takes the cue and the clip's position,
 * picks the form by whether the clip's device is a local output, and copies the clip's values back
 * into the fields. A chosen file sets the path, the media name and possibly the display name, then
 * starts measuring the file's duration.
 */
#include "ClipMediaField.h"

#include "ClipDuration.h"
#include "CueDetailView.h"
#include "EditorControls.h"
#include "EditorFileChooser.h"
#include "devices/CasparCGClient.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel *caption(const QString &text)
{
    QLabel *label = plainLabel(text, appFont(EditorStyle::captionSize), EditorStyle::white(0.4));
    // The fixed width of 55 lines up the fields of both forms behind their captions.
    label->setFixedWidth(55);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

QLineEdit *entryField(const QString &placeholder)
{
    auto *field = new QLineEdit;
    // Files dropped on the card become clips of the block, not text in the field.
    field->setAcceptDrops(false);
    field->setPlaceholderText(placeholder);
    field->setFont(appFont(EditorStyle::captionSize, QFont::Normal, FontDesign::monospaced));
    EditorStyle::styleInputBox(field, 4, 6, 0.05, 0.0);
    return field;
}

// One line of the field: the blank lead that sets it under the row's name, then the controls 8 apart.
QHBoxLayout *fieldLine(QWidget *line)
{
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The 22-pixel lead sits before the caption, ahead of the 8-pixel spacing between controls.
    layout->addSpacing(22);
    return layout;
}

} // namespace

ClipMediaField::ClipMediaField(CueDetailView *form, const QUuid &clipID, QWidget *parent)
    : QWidget(parent), m_form(form), m_clipID(clipID)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_server = new QWidget;
    QHBoxLayout *server = fieldLine(m_server);
    server->addWidget(caption(QStringLiteral("Media")));
    m_mediaName = entryField(QStringLiteral("VIDEO_CLIP"));
    server->addWidget(m_mediaName, 1);
    // The picker stays hidden until refresh finds a non-empty media list for the device.
    m_mediaPicker = new ServerListPicker(QStringLiteral("--"));
    m_mediaPicker->setFixedWidth(150);
    m_mediaPicker->hide();
    server->addWidget(m_mediaPicker);
    m_browse = EditorButtons::browseThumbnailsButton();
    m_browse->setToolTip(QStringLiteral("Browse media met thumbnails"));
    server->addWidget(m_browse);
    stack->addWidget(m_server);

    m_local = new QWidget;
    QHBoxLayout *local = fieldLine(m_local);
    local->addWidget(caption(QStringLiteral("Bestand")));
    m_path = entryField(QStringLiteral("Pad naar bestand..."));
    local->addWidget(m_path, 1);
    m_choose = new QPushButton(QStringLiteral("Kies..."));
    m_choose->setObjectName(QStringLiteral("chooseClipFile"));
    m_choose->setFont(appFont(EditorStyle::bodySize));
    m_choose->setCursor(Qt::PointingHandCursor);
    m_choose->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 4px; "
                       "padding: 4px 8px; } QPushButton:pressed { background: %2; }")
            .arg(cssColor(namedColor(NamedColor::blue, 0.2)), cssColor(namedColor(NamedColor::blue, 0.35))));
    local->addWidget(m_choose);
    // The local form starts hidden, so the server form shows until the first refresh decides.
    m_local->hide();
    stack->addWidget(m_local);

    const CueBinding binding = form->cue();
    const QUuid id = clipID;
    // The binding and id are copied into the lambda, so each edit finds the clip by id wherever it
    // stands now, not by a stored position.
    const auto editClip = [binding, id](const std::function<void(MediaItem &)> &change) {
        binding.updateItem(id, change);
    };
    // textEdited fires only on user input, so the setTextIfDifferent calls in refresh never write
    // back into the clip.
    connect(m_mediaName, &QLineEdit::textEdited, this,
            [editClip](const QString &text) { editClip([&](MediaItem &clip) { clip.mediaName = text; }); });
    connect(m_mediaPicker, &ServerListPicker::picked, this,
            [editClip](const QString &name) { editClip([&](MediaItem &clip) { clip.mediaName = name; }); });
    connect(m_browse, &QPushButton::clicked, this, [this]() { m_form->openMediaBrowser(m_clipID); });
    connect(m_path, &QLineEdit::textEdited, this, [editClip](const QString &text) {
        editClip([&](MediaItem &clip) { clip.localMediaPath = text; });
    });
    connect(m_choose, &QPushButton::clicked, this, &ClipMediaField::chooseFile);
}

void ClipMediaField::refresh(const Cue &cue, qsizetype index)
{
    // A position outside the cue's clips is ignored, and the fields keep what they showed.
    if (index < 0 || index >= cue.mediaItems.size())
        return;
    const MediaItem &clip = cue.mediaItems.at(index);
    CasparCGClient *hub = m_form->casparClient();
    const std::optional<QUuid> deviceID = ClipDuration::device(cue, clip);
    const bool local = ClipDuration::isLocalOutput(hub, deviceID);
    // Visibility is changed only when it differs from the wanted state, so repeated refreshes do
    // not toggle the widgets.
    if (m_local->isHidden() == local)
        m_local->setVisible(local);
    if (m_server->isHidden() != local)
        m_server->setVisible(!local);
    // For a local clip only the path is refreshed, and the hidden server fields keep their last
    // text.
    if (local) {
        setTextIfDifferent(m_path, clip.localMediaPath);
        return;
    }
    setTextIfDifferent(m_mediaName, clip.mediaName);
    // Whatever list the hub last fetched for the device; the field fetches none itself.
    const QStringList names = hub ? hub->mediaList(deviceID) : QStringList();
    m_mediaPicker->refresh(names, clip.mediaName);
    // The picker shows only while the hub has names for this device, and the text field stays
    // usable either way.
    if (m_mediaPicker->isHidden() != names.isEmpty())
        m_mediaPicker->setVisible(!names.isEmpty());
}

void ClipMediaField::chooseFile()
{
    const EditorFileChooser::Answer path =
        EditorFileChooser::chooseFile(window(), QStringLiteral("Selecteer video"), QStringLiteral("Video"),
                                      EditorFileChooser::videoExtensions());
    // A cancelled dialog and an empty answer both leave the clip unchanged.
    if (!path || path->isEmpty())
        return;
    applyChosenFile(m_form, m_clipID, *path);
}

void ClipMediaField::applyChosenFile(CueDetailView *form, const QUuid &clipID, const QString &path)
{
    const CueBinding binding = form->cue();
    // The function returns early when the clip has gone, before any write or measurement starts.
    if (!indexOfId(binding.read().mediaItems, clipID))
        return;
    // "intro.final.mov" is named "intro.final".
    const QString baseName = QFileInfo(path).completeBaseName();
    // Two separate writes: the path, then the upper-cased base name, e.g. "/shows/intro.final.mov"
    // gives the media name "INTRO.FINAL".
    binding.updateItem(clipID, [&](MediaItem &clip) { clip.localMediaPath = path; });
    binding.updateItem(clipID, [&](MediaItem &clip) { clip.mediaName = baseName.toUpper(); });
    // Only a name "Clip toevoegen" gave, or none, gives way to the file's; a name of the operator's stays.
    const Cue cue = binding.read();
    if (const std::optional<qsizetype> index = indexOfId(cue.mediaItems, clipID)) {
        const QString &name = cue.mediaItems.at(*index).name;
        if (name.isEmpty() || name.startsWith(QLatin1String("Clip ")))
            binding.updateItem(clipID, [&](MediaItem &clip) { clip.name = baseName; });
    }
    // The file is measured with failures logged. This path sets no loading mark and passes no done
    // callback.
    ClipDuration::detect(form, clipID, path, true);
}
