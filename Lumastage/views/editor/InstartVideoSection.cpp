/*
 * Builds the video section of the cue editor as two pages: one for a CasparCG target and one for a
 * local output. It shows one of them, chosen by whether the form reports a local output device.
 * Each control writes its edit into the cue through the form's binding. refresh pushes the cue and
 * the form's state back into the visible page without sending change signals. Local duration reads
 * run asynchronously and are counted through shared counters. Only the newest read stores a
 * duration, and the spinner stays up while any read is still running. File drops anywhere on the
 * section go to the form.
 */
#include "InstartVideoSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "EditorFileChooser.h"
#include "InstartServerMedia.h"
#include "TestPlaybackControls.h"
#include "devices/CasparCGClient.h"
#include "engine/MediaDurationReader.h"
#include "model/CasparCGCommand.h"
#include "model/Log.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/ElidedLabel.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/PlainText.h"
#include "views/style/SymbolLabel.h"
#include "views/style/ToggleSwitch.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The framed box of both layouts: white at 3 % inside a 1-point line of white at 10 %.
QWidget *framedBox(const QString &name, QVBoxLayout *&content)
{
    // The content layout is handed back through the reference parameter so the caller can fill the
    // box; spacing between its rows is 12.
    auto *box = new QWidget;
    box->setObjectName(name);
    content = new QVBoxLayout(box);
    content->setSpacing(12);
    EditorStyle::styleFramedBlock(box, Qt::white, 0.03, 0.10);
    return box;
}

// A field of the section leaves file drops to the section, so a clip dropped on it is not typed in as text.
template <class Field> Field *noDrops(Field *field)
{
    // A field with drops off lets the drop fall through to the section's own drop handlers.
    field->setAcceptDrops(false);
    return field;
}

// One segment of the end-behaviour picker.
QPushButton *segment(const QString &text)
{
    // Each segment is checkable on its own. The exclusive QButtonGroup built with the end row
    // makes one checked button uncheck the other.
    auto *button = new QPushButton(text);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(EditorStyle::captionSize, QFont::Medium));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                                         "border-radius: 6px; padding: 5px 10px; }"
                                         "QPushButton:checked { color: white; background: %4; }")
                              .arg(cssColor(EditorStyle::white(0.7)), cssColor(EditorStyle::white(0.05)),
                                   cssColor(EditorStyle::white(0.15)), cssColor(EditorStyle::white(0.22))));
    return button;
}

} // namespace

InstartVideoSection::InstartVideoSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
    setObjectName(QStringLiteral("instartVideoSection"));
    // The section takes drops itself, which is why the fields inside it turn theirs off.
    setAcceptDrops(true);
    m_casparPage = buildCasparPage();
    m_localPage = buildLocalPage();
    rows()->addWidget(m_casparPage);
    rows()->addWidget(m_localPage);
    // The CasparCG page shows until the first refresh decides which page fits the device.
    m_localPage->hide();
}

QWidget *InstartVideoSection::buildCasparPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("casparLayout"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        EditorStyle::sectionHeader(QStringLiteral("CasparCG — Video"), QStringLiteral("play.tv")));

    QVBoxLayout *box = nullptr;
    column->addWidget(framedBox(QStringLiteral("instartDeviceBox"), box));

    QHBoxLayout *deviceRow = EditorStyle::row(box);
    deviceRow->addWidget(EditorStyle::rowLabel(QStringLiteral("Device")));
    m_casparDevice = new DevicePicker(QStringLiteral("– Geen –"));
    m_casparDevice->setObjectName(QStringLiteral("casparDevicePicker"));
    deviceRow->addWidget(m_casparDevice, 1);

    // A pointer to a Cue member lets one helper serve both rows: with &Cue::channel, an edited 2
    // stores cue.channel = 2.
    const auto integerRow = [&](const QString &label, const QString &placeholder, qint64 Cue::*field) {
        QHBoxLayout *line = EditorStyle::row(box);
        line->addWidget(EditorStyle::rowLabel(label));
        auto *edit = noDrops(new IntegerField(placeholder));
        line->addWidget(edit);
        line->addStretch();
        connect(edit, &IntegerField::valueEdited, this,
                [this, field](qint64 value) { form()->cue().update([&](Cue &cue) { cue.*field = value; }); });
        return edit;
    };
    m_channel = integerRow(QStringLiteral("Channel"), QStringLiteral("1"), &Cue::channel);
    m_channel->setObjectName(QStringLiteral("channelField"));
    m_layer = integerRow(QStringLiteral("Layer"), QStringLiteral("10"), &Cue::layer);
    m_layer->setObjectName(QStringLiteral("layerField"));

    m_serverMedia =
        new InstartServerMedia(form(), [this](const QString &path) { detectLocalDuration(path); });
    // The server media block builds its own line edits, so their drops can only be turned off
    // after it is constructed.
    for (QLineEdit *field : m_serverMedia->findChildren<QLineEdit *>())
        field->setAcceptDrops(false);
    box->addWidget(m_serverMedia);

    m_preview = new QWidget;
    auto *preview = new QVBoxLayout(m_preview);
    preview->setContentsMargins(0, 0, 0, 0);
    preview->setSpacing(4);
    preview->addWidget(plainLabel(QStringLiteral("AMCP Command:"), appFont(EditorStyle::captionSize),
                                  EditorStyle::white(0.5)));
    m_previewLine =
        plainLabel(QString(), appFont(EditorStyle::captionSize, QFont::Normal, FontDesign::monospaced),
                   namedColor(NamedColor::green));
    m_previewLine->setObjectName(QStringLiteral("amcpPreview"));
    // The command is selectable so the operator can copy it.
    m_previewLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_previewLine->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 8px; }")
            .arg(cssColor(namedColor(NamedColor::black, 0.3))));
    preview->addWidget(m_previewLine);
    box->addWidget(m_preview);

    m_testPlayback = new TestPlaybackControls(form());
    column->addWidget(m_testPlayback);

    auto *dropHint = new QWidget;
    auto *hint = new QHBoxLayout(dropHint);
    hint->setContentsMargins(0, 2, 0, 0);
    hint->setSpacing(4);
    hint->addStretch();
    hint->addWidget(new SymbolLabel(QStringLiteral("arrow.down.doc"), EditorStyle::caption2Size,
                                    EditorStyle::white(0.25)));
    hint->addWidget(
        plainLabel(QStringLiteral("Sleep een videobestand hierheen om de naam en duur in te vullen"),
                   appFont(EditorStyle::caption2Size), EditorStyle::white(0.25)));
    hint->addStretch();
    column->addWidget(dropHint);

    // Both pages write the same targetDeviceID, so switching between them keeps the chosen device.
    connect(m_casparDevice, &DevicePicker::picked, this, [this](const std::optional<QUuid> &id) {
        form()->cue().update([&](Cue &cue) { cue.targetDeviceID = id; });
    });
    return page;
}

QWidget *InstartVideoSection::buildLocalPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("localOutputLayout"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        EditorStyle::sectionHeader(QStringLiteral("Lokale Output — Video"), QStringLiteral("display")));

    QVBoxLayout *box = nullptr;
    column->addWidget(framedBox(QStringLiteral("localOutputBox"), box));

    QHBoxLayout *deviceRow = EditorStyle::row(box);
    deviceRow->addWidget(EditorStyle::rowLabel(QStringLiteral("Device")));
    m_localDevice = new DevicePicker(QStringLiteral("– Geen –"));
    m_localDevice->setObjectName(QStringLiteral("localDevicePicker"));
    deviceRow->addWidget(m_localDevice, 1);
    connect(m_localDevice, &DevicePicker::picked, this, [this](const std::optional<QUuid> &id) {
        form()->cue().update([&](Cue &cue) { cue.targetDeviceID = id; });
    });

    QHBoxLayout *fileRow = EditorStyle::row(box);
    fileRow->addWidget(EditorStyle::rowLabel(QStringLiteral("Bestand")));
    m_pathField = noDrops(new QLineEdit);
    m_pathField->setObjectName(QStringLiteral("localPathField"));
    m_pathField->setPlaceholderText(QStringLiteral("Selecteer een bestand..."));
    EditorStyle::styleInputBox(m_pathField);
    fileRow->addWidget(m_pathField, 1);
    auto *choose = EditorButtons::styledButton(QStringLiteral("Kies..."), QString(), Qt::white,
                                               namedColor(NamedColor::blue, 0.3), 6, 10, 6,
                                               appFont(EditorStyle::bodySize));
    choose->setObjectName(QStringLiteral("chooseLocalFileButton"));
    fileRow->addWidget(choose);
    // Typing a path stores it as typed and reads no duration.
    connect(m_pathField, &QLineEdit::textEdited, this, [this](const QString &text) {
        form()->cue().update([&](Cue &cue) { cue.localMediaPath = text; });
    });
    connect(choose, &QPushButton::clicked, this, &InstartVideoSection::chooseLocalVideoFile);

    m_fileNameRow = new QWidget;
    auto *nameRow = new QHBoxLayout(m_fileNameRow);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    nameRow->addWidget(new SymbolLabel(QStringLiteral("film"), EditorStyle::caption2Size,
                                       namedColor(NamedColor::green, 0.8)));
    m_fileName = new ElidedLabel(Qt::ElideMiddle);
    m_fileName->setObjectName(QStringLiteral("localFileName"));
    m_fileName->setFont(appFont(EditorStyle::captionSize, QFont::Normal, FontDesign::monospaced));
    setTextColor(m_fileName, namedColor(NamedColor::green, 0.8));
    nameRow->addWidget(m_fileName, 1);
    m_fileSpinner = new ActivitySpinner(EditorStyle::white(0.7));
    m_fileSpinner->setObjectName(QStringLiteral("localDurationSpinner"));
    m_fileSpinner->hide();
    nameRow->addWidget(m_fileSpinner);
    box->addWidget(m_fileNameRow);

    QHBoxLayout *loopRow = EditorStyle::row(box);
    loopRow->addWidget(EditorStyle::rowLabel(QStringLiteral("Loop")));
    m_loop = new ToggleSwitch;
    m_loop->setObjectName(QStringLiteral("localLoopSwitch"));
    loopRow->addWidget(m_loop);
    loopRow->addStretch();
    // clicked fires only on the operator's action, so refresh's setChecked never writes back into
    // the cue.
    connect(m_loop, &ToggleSwitch::clicked, this,
            [this](bool checked) { form()->cue().update([&](Cue &cue) { cue.localMediaLoop = checked; }); });

    QHBoxLayout *endRow = EditorStyle::row(box);
    endRow->addWidget(EditorStyle::rowLabel(QStringLiteral("Einde")));
    m_freeze = segment(QStringLiteral("Freeze (laatste frame)"));
    m_freeze->setObjectName(QStringLiteral("endFreezeSegment"));
    m_stop = segment(QStringLiteral("Stop (zwart scherm)"));
    m_stop->setObjectName(QStringLiteral("endStopSegment"));
    // The group is parented to the section, which owns it; exclusive means one end action is
    // checked at a time.
    m_endAction = new QButtonGroup(this);
    m_endAction->setExclusive(true);
    m_endAction->addButton(m_freeze);
    m_endAction->addButton(m_stop);
    // Zero spacing makes the two segments sit edge to edge.
    endRow->setSpacing(0);
    endRow->addWidget(m_freeze);
    endRow->addWidget(m_stop);
    endRow->addStretch();
    // Both segments share one writer, which stores the end action they stand for.
    const auto pick = [this](VideoEndAction action) {
        form()->cue().update([&](Cue &cue) { cue.videoEndAction = action; });
    };
    connect(m_freeze, &QPushButton::clicked, this, [pick] { pick(VideoEndAction::freeze); });
    connect(m_stop, &QPushButton::clicked, this, [pick] { pick(VideoEndAction::stop); });
    return page;
}

bool InstartVideoSection::isShownFor(const Cue &cue) const
{
    return cue.cueType == CueType::instart;
}

// Reports what the last refresh chose, read from which page is visible.
bool InstartVideoSection::showsLocalOutputLayout() const
{
    return !m_localPage->isHidden();
}

void InstartVideoSection::refresh(const Cue &cue)
{
    const bool local = form()->isLocalOutputDevice();
    // The pages swap only when the visible one disagrees: for a local device with the local page
    // still hidden, both flip.
    if (m_localPage->isHidden() == local) {
        m_casparPage->setVisible(!local);
        m_localPage->setVisible(local);
    }
    // Only the visible page is refreshed; the hidden page is brought up to date when a later
    // refresh shows it.
    if (local)
        refreshLocalPage(cue);
    else
        refreshCasparPage(cue);
}

void InstartVideoSection::refreshCasparPage(const Cue &cue)
{
    // Without a client, both device pickers get an empty list.
    const QList<Device> devices =
        form()->casparClient() ? form()->casparClient()->playoutDevices() : QList<Device>();
    m_casparDevice->refresh(devices, cue.targetDeviceID);
    m_channel->refresh(cue.channel);
    m_layer->refresh(cue.layer);
    m_serverMedia->refresh(cue);

    const bool named = !cue.mediaName.isEmpty();
    // The command preview shows only when the cue has a clip name.
    if (m_preview->isHidden() == named)
        m_preview->setVisible(named);
    if (named) {
        // The hub's own line for the cue, so the preview is what GO sends.
        const QString line = CasparCGCommand{QUuid(), cue.channel, cue.layer, cue.mediaName}.amcpString();
        // The label is set only when its text differs, keeping an unchanged label (and any
        // selection in it) as it was.
        if (m_previewLine->text() != line)
            m_previewLine->setText(line);
    }

    // Test playback needs both a clip name and a device; otherwise its controls are hidden and not
    // refreshed.
    const bool testable = named && cue.targetDeviceID.has_value();
    if (m_testPlayback->isHidden() == testable)
        m_testPlayback->setVisible(testable);
    if (testable)
        m_testPlayback->refresh(cue);
}

void InstartVideoSection::refreshLocalPage(const Cue &cue)
{
    const QList<Device> devices =
        form()->casparClient() ? form()->casparClient()->playoutDevices() : QList<Device>();
    m_localDevice->refresh(devices, cue.targetDeviceID);
    setTextIfDifferent(m_pathField, cue.localMediaPath);

    const bool linked = !cue.localMediaPath.isEmpty();
    if (m_fileNameRow->isHidden() == linked)
        m_fileNameRow->setVisible(linked);
    m_fileName->setFullText(lastPathComponent(cue.localMediaPath));
    m_fileName->setToolTip(plainToolTip(m_fileName->fullText()));
    // The spinner follows the form's isLoadingDuration, which detectLocalDuration keeps up while
    // any read is running.
    const bool loading = form()->state().isLoadingDuration;
    if (m_fileSpinner->isHidden() == loading)
        m_fileSpinner->setVisible(loading);

    // The blocker stays active until the end of the function, so setting the switch sends no
    // signal.
    const QSignalBlocker loopBlocker(m_loop);
    if (m_loop->isChecked() != cue.localMediaLoop)
        m_loop->setChecked(cue.localMediaLoop);
    // Any end action other than stop shows as Freeze.
    QPushButton *chosen = cue.videoEndAction == VideoEndAction::stop ? m_stop : m_freeze;
    // Checking one button of the exclusive group unchecks the other; both the group and the button
    // are blocked so no click handler writes back.
    if (!chosen->isChecked()) {
        const QSignalBlocker groupBlocker(m_endAction);
        const QSignalBlocker buttonBlocker(chosen);
        chosen->setChecked(true);
    }
}

// Trailing slashes are dropped before the last part is taken: "/a/clip.mov/" gives "clip.mov",
// "///" shrinks to "/" and returns "/", "clip.mov" returns itself, and "" returns "".
QString InstartVideoSection::lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

void InstartVideoSection::chooseLocalVideoFile()
{
    const EditorFileChooser::Answer path = EditorFileChooser::chooseFile(
        this, QStringLiteral("Selecteer video- of audiobestand"), QStringLiteral("Video en audio"),
        EditorFileChooser::videoAndAudioExtensions());
    // A cancel, or an empty scripted answer, leaves the cue unchanged.
    if (!path || path->isEmpty())
        return;
    // The path is stored before the read starts, so the cue links the file even if the duration
    // read fails.
    form()->cue().update([&](Cue &cue) { cue.localMediaPath = *path; });
    detectLocalDuration(*path);
}

void InstartVideoSection::detectLocalDuration(const QString &path)
{
    // Each read gets the next number. If read 1 finishes after read 2 has started, it finds latest
    // at 2 and stores nothing.
    const quint64 detection = ++*m_latestDetection;
    // The running count covers every read started, superseded or not, and decides when the spinner
    // may go.
    ++*m_detectionsRunning;
    form()->updateState([](CueDetailView::State &state) { state.isLoadingDuration = true; });

    // The binding and both counters are copied into the callback, so it can still write into the
    // cue after the section or form has gone.
    const CueBinding binding = form()->cue();
    const QPointer<CueDetailView> self(form());
    const std::shared_ptr<quint64> latest = m_latestDetection;
    const std::shared_ptr<int> running = m_detectionsRunning;
    // The show, not the form, keeps the read alive: a read outlives the editor and still stores its result.
    QObject *context = binding.model() ? static_cast<QObject *>(binding.model())
                                       : static_cast<QObject *>(form()->casparClient());
    MediaDurationReader::read(
        path, context,
        [binding, self, latest, running, detection](std::optional<double> seconds, const QString &error) {
            // The count drops on every answer, failures included, so a failed read cannot keep the
            // spinner up.
            --*running;
            // A failure is only logged. A success stores its duration only if it is still the
            // newest read and isUsableDuration accepts the value.
            if (!seconds)
                logLine(QStringLiteral("[LOCAL MEDIA] Failed to detect duration: ") + error);
            else if (*latest == detection && isUsableDuration(*seconds))
                binding.update([&](Cue &cue) { cue.duration = *seconds; });
            // If the form is gone, no state is touched. Otherwise the spinner stays up while
            // another read is still running.
            if (self) {
                const bool stillRunning = *running > 0;
                self->updateState(
                    [stillRunning](CueDetailView::State &state) { state.isLoadingDuration = stillRunning; });
            }
        });
}

// The drag is accepted only when the form finds at least one acceptable video file among its URLs.
void InstartVideoSection::dragEnterEvent(QDragEnterEvent *event)
{
    // No highlight: the drag is only told whether a drop would be taken.
    if (!CueDetailView::acceptedVideoFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

// The same test runs on every move, so the drop stays accepted while the drag moves across the
// section.
void InstartVideoSection::dragMoveEvent(QDragMoveEvent *event)
{
    if (!CueDetailView::acceptedVideoFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void InstartVideoSection::dropEvent(QDropEvent *event)
{
    // The form decides whether to take the drop; a refused drop is ignored so the source sees it
    // was not taken.
    if (form()->handleVideoDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}
