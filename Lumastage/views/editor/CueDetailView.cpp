/*
 * Builds the cue editor's form: the constructor stacks the sections in a fixed order and ties
 * refresh to the model's cuesChanged and to six of the hub's device and list signals. Each redraw
 * goes through refresh, which reads the cue anew through the binding and redraws only the sections
 * shown for it; a refresh asked for during a redraw is folded into a loop. Edits go through edit
 * or the binding, and view state goes through updateState, which also redraws. The media browser
 * callback and the duration fetch hold QPointer guards and a shared request counter, so an answer
 * that arrives after the form closes can still reach the show.
 */
#include "CueDetailView.h"

#include "CountdownSection.h"
#include "CueTypeSection.h"
#include "DeviceCommandsSection.h"
#include "DurationSection.h"
#include "EditorControls.h"
#include "InstartVideoSection.h"
#include "MediaItemsSection.h"
#include "NotesSection.h"
#include "PlaylistDefaultDeviceSection.h"
#include "PlaylistSection.h"
#include "PreloadSection.h"
#include "PrompterScriptSection.h"
#include "ScheduledStartSection.h"
#include "TitleSection.h"
#include "devices/CasparCGClient.h"
#include "engine/CueListViewModel.h"
#include "sync/MediaSyncManager.h"
#include "views/cuelist/MediaBrowserView.h"
#include "views/style/FormWheelRule.h"

#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>

// The binding is copied, so the form holds the cue's id and model, never a cue of its own.
CueDetailView::CueDetailView(const CueBinding &cue, CasparCGClient *hub, FileDropAction onFileDrop,
                             std::function<void()> onVerifyCue, MediaSyncManager *mediaSyncManager,
                             QWidget *parent)
    : QScrollArea(parent), m_cue(cue), m_hub(hub), m_onFileDrop(std::move(onFileDrop)),
      m_onVerifyCue(std::move(onVerifyCue)), m_mediaSyncManager(mediaSyncManager)
{
    setObjectName(QStringLiteral("cueDetailView"));
    FormWheelRule::install();
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setMinimumSize(500, 400);
    // Always showing the vertical bar keeps the column's width the same whether the sections fit
    // or not.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Black at 30 % over the window's own background, drawn through the palette so no style sheet reaches the
    // sections.
    QPalette look = viewport()->palette();
    // Example: a window colour of (200, 101, 50) becomes (140, 70, 35), because each channel is
    // scaled by 0.7 and then truncated by int.
    const QColor base = look.color(QPalette::Window);
    look.setColor(QPalette::Window,
                  QColor(int(base.red() * 0.7), int(base.green() * 0.7), int(base.blue() * 0.7)));
    viewport()->setPalette(look);
    // Without auto-fill the viewport would not paint its Window colour, and the darkened
    // background would not appear.
    viewport()->setAutoFillBackground(true);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cueForm"));
    // The content stays transparent so the viewport's darkened colour shows through between the
    // sections.
    content->setAutoFillBackground(false);
    // The column must exist before the first addSection, which appends to it.
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(28, 28, 28, 28);
    m_column->setSpacing(28);

    // The fixed order of the form, top to bottom; a section hides itself for the other cue types.
    addSection(new TitleSection(this));
    addSection(new CueTypeSection(this));
    addSection(new DurationSection(this));
    addSection(new ScheduledStartSection(this));
    addSection(new InstartVideoSection(this));
    addSection(new PlaylistDefaultDeviceSection(this));
    addSection(new CountdownSection(this));
    addSection(new MediaItemsSection(this));
    addSection(new PlaylistSection(this));
    addSection(new PreloadSection(this));
    addSection(new DeviceCommandsSection(this));
    addSection(new PrompterScriptSection(this));
    addSection(new NotesSection(this));
    // The trailing stretch takes up spare height, so the sections stay packed at the top of a tall
    // window.
    m_column->addStretch(1);
    setWidget(content);

    // Without a model (a default binding, or a show that has gone) nothing is connected; refresh
    // then draws the placeholder.
    if (CueListViewModel *model = m_cue.model())
        connect(model, &CueListViewModel::cuesChanged, this, &CueDetailView::refresh);
    if (m_hub) {
        // Any of these six hub signals redraws the whole form, because device pickers and media
        // lists in several sections depend on them.
        for (const auto signal :
             {&CasparCGClient::devicesChanged, &CasparCGClient::connectionStatesChanged,
              &CasparCGClient::mediaListsChanged, &CasparCGClient::templateListsChanged,
              &CasparCGClient::isLoadingMediaChanged, &CasparCGClient::isLoadingTemplatesChanged})
            connect(m_hub, signal, this, &CueDetailView::refresh);
    }
    // The first draw shows or hides each section for the cue's type before the form is shown.
    refresh();
}

CueDetailView::~CueDetailView()
{
    // The QPointer is null when the browser has already been closed and deleted, so only a live
    // browser is closed.
    if (m_mediaBrowser)
        m_mediaBrowser->close();
}

void CueDetailView::addSection(EditorSection *section)
{
    // m_sections keeps the layout order, and refresh and section() walk it in that order.
    m_sections.append(section);
    m_column->addWidget(section);
}

bool CueDetailView::edit(const std::function<void(Cue &)> &change)
{
    // On success no redraw happens here; on failure the redraw puts the placeholder's values back
    // in the controls.
    if (m_cue.update(change))
        return true;
    refresh();
    return false;
}

void CueDetailView::updateState(const std::function<void(State &)> &change)
{
    // The change is applied before the redraw; when this runs inside a refresh, the redraw is
    // deferred to that refresh's next pass.
    change(m_state);
    refresh();
}

void CueDetailView::setMediaValidation(MediaValidation validation, const QString &mediaName)
{
    // Capturing by reference is fine because updateState calls the lambda before returning.
    updateState([&](State &state) {
        state.mediaValidation = validation;
        state.mediaValidationName = mediaName;
    });
}

void CueDetailView::refresh()
{
    // A nested call, for example a section's edit made while it is being redrawn, only sets the
    // flag; the outer loop then makes another pass.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;
        // Each pass reads the cue again, so a second pass sees the edits made during the first.
        const Cue cue = m_cue.read();
        // A name written since the check (typed, dropped, picked, synced) has not been checked.
        if (cue.mediaName != m_state.mediaValidationName)
            m_state.mediaValidation = MediaValidation::unknown;
        for (EditorSection *section : std::as_const(m_sections)) {
            // Hidden sections are not refreshed, so they never draw a cue of a type they do not
            // handle.
            const bool shown = section->isShownFor(cue);
            if (shown)
                section->refresh(cue);
            // isHidden() equal to shown means the visibility is wrong, so setVisible runs only
            // when it actually changes.
            if (section->isHidden() == shown)
                section->setVisible(shown);
        }
    } while (m_refreshAgain);
    m_refreshing = false;
}

bool CueDetailView::isLocalOutputDevice() const
{
    const Cue cue = m_cue.read();
    // The result is false when there is no target device, no hub, a device the hub does not know,
    // or a device of any other type.
    if (!cue.targetDeviceID || !m_hub)
        return false;
    const std::optional<Device> device = m_hub->device(cue.targetDeviceID);
    return device && device->deviceType == DeviceType::localOutput;
}

std::optional<QUuid> CueDetailView::mediaBrowserDeviceID() const
{
    const Cue cue = m_cue.read();
    // Example: a playlist cue on device A, with the browser open for a clip that has no device,
    // gives A; the same clip with device B gives B; a deleted clip falls back to A.
    if (m_state.mediaBrowserForItem) {
        if (const std::optional<qsizetype> index = indexOfId(cue.mediaItems, *m_state.mediaBrowserForItem)) {
            const MediaItem &item = cue.mediaItems.at(*index);
            // A playlist clip without a device of its own plays on the cue's, so its browser shows that
            // device's media, as its media picker does.
            if (!item.targetDeviceID && cue.cueType == CueType::playlist)
                return cue.targetDeviceID;
            return item.targetDeviceID;
        }
    }
    return cue.targetDeviceID;
}

void CueDetailView::openMediaBrowser(const std::optional<QUuid> &itemID)
{
    // Stored before mediaBrowserDeviceID runs, because that lookup reads it.
    m_state.mediaBrowserForItem = itemID;
    // Only one browser stays open: reopening for another item first closes the current one.
    if (m_mediaBrowser)
        m_mediaBrowser->close();
    // The callback may outlive the form, so it reaches the form only through this guard.
    const QPointer<CueDetailView> self(this);
    m_mediaBrowser = MediaBrowserView::open(this, m_hub, mediaBrowserDeviceID(), [self](const QString &name) {
        if (self)
            self->onMediaBrowserSelect(name);
    });
}

void CueDetailView::onMediaBrowserSelect(const QString &name)
{
    // A pick for an item is written with write rather than update, and it neither sets the
    // validation nor fetches a duration.
    if (m_state.mediaBrowserForItem) {
        // The pick belongs to the item it was opened for; an item deleted meanwhile gets nothing, and the
        // cue's own media is not touched.
        Cue cue = m_cue.read();
        if (const std::optional<qsizetype> index = indexOfId(cue.mediaItems, *m_state.mediaBrowserForItem)) {
            cue.mediaItems[*index].mediaName = name;
            // When the cue has gone, write returns false and the pick is lost.
            m_cue.write(cue);
        }
        return;
    }
    // The name is written before the validation, so the check is recorded for the name now stored;
    // any redraw in between had reset it to unknown.
    m_cue.update([&](Cue &cue) { cue.mediaName = name; });
    setMediaValidation(MediaValidation::valid, name);
    // The type is read again after the write.
    if (m_cue.read().cueType == CueType::instart)
        fetchDurationFromServer(name);
}

void CueDetailView::fetchDurationFromServer(const QString &mediaName)
{
    const Cue cue = m_cue.read();
    if (!cue.targetDeviceID || !m_hub)
        return;
    // Pre-increment: the first request is number 1, and any completion still pending from an
    // earlier request now compares unequal.
    const quint64 request = ++*m_durationRequest;
    updateState([](State &state) { state.isLoadingDuration = true; });
    // The completion keeps its own copy of the binding, so it can write to the show without the
    // form.
    const CueBinding binding = m_cue;
    const std::shared_ptr<quint64> latest = m_durationRequest;
    const QPointer<CueDetailView> self(this);
    // Guarded: a query's connection is its own and may answer after the show (and the hub) have gone.
    const QPointer<QObject> context =
        m_cue.model() ? static_cast<QObject *>(m_cue.model()) : static_cast<QObject *>(m_hub);
    m_hub->fetchDuration(mediaName, *cue.targetDeviceID,
                         [binding, latest, request, mediaName, self, context](std::optional<double> seconds) {
                             // Moved onto the GUI thread, after the current turn, whichever thread answers.
                             if (!context)
                                 return;
                             QMetaObject::invokeMethod(
                                 context,
                                 [binding, latest, request, mediaName, self, seconds]() {
                                     // A stale answer neither clears the loading flag nor writes
                                     // anything, because the newer request still owns that flag.
                                     if (*latest != request)
                                         return;
                                     // The form may have closed; the loading flag is cleared only
                                     // on a live form, but the cue is still updated through the
                                     // binding.
                                     if (self)
                                         self->updateState(
                                             [](State &state) { state.isLoadingDuration = false; });
                                     // A failed or unusable answer only clears the loading flag
                                     // and leaves the stored duration as it is.
                                     if (!seconds || !isUsableDuration(*seconds))
                                         return;
                                     binding.update([&](Cue &cue) {
                                         // The name may have been changed while the server answered.
                                         if (cue.mediaName == mediaName)
                                             cue.duration = roundedSeconds(*seconds);
                                     });
                                 },
                                 Qt::QueuedConnection);
                         });
}

const QStringList &CueDetailView::videoExtensions()
{
    // Built once on first use and shared by every later call.
    static const QStringList extensions{QStringLiteral("mov"), QStringLiteral("mp4"),  QStringLiteral("mxf"),
                                        QStringLiteral("avi"), QStringLiteral("mkv"),  QStringLiteral("wmv"),
                                        QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("ts"),
                                        QStringLiteral("m4v")};
    return extensions;
}

QList<QUrl> CueDetailView::acceptedVideoFiles(const QList<QUrl> &urls)
{
    QList<QUrl> accepted;
    for (const QUrl &url : urls) {
        // Only files of this machine: a link dragged from a browser would otherwise become a media name.
        if (!url.isLocalFile())
            continue;
        // suffix() is the text after the last dot, so movie.tar.ts is judged by "ts".
        if (videoExtensions().contains(QFileInfo(url.toLocalFile()).suffix().toLower()))
            accepted.append(url);
    }
    return accepted;
}

bool CueDetailView::handleVideoDrop(const QList<QUrl> &urls)
{
    const QList<QUrl> accepted = acceptedVideoFiles(urls);
    // When nothing is accepted, the callback is not called.
    if (accepted.isEmpty())
        return false;
    if (m_onFileDrop)
        m_onFileDrop(accepted);
    // The result is true even without a callback, because the drop itself held usable files.
    return true;
}
