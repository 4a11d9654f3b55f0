/*
 * Builds three lines for a server cue's media and keeps them in step with the form. Each edit goes
 * straight into the cue through the form's binding, or into the form's state. refresh then redraws
 * every control from the cue, that state and the CasparCG client's lists. The name line checks a
 * clip on the server, with the answer arriving on a later event-loop turn. The source line links a
 * local file, may name the clip after it, reads its duration and may auto-copy it. The server line
 * picks a name from the fetched media list and applies it with OK.
 */
#include "InstartServerMedia.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "EditorFileChooser.h"
#include "InstartVideoSection.h"
#include "devices/CasparCGClient.h"
#include "sync/MediaSyncManager.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/ElidedLabel.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/PlainText.h"
#include "views/style/SymbolLabel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Validation = CueDetailView::MediaValidation;

// isHidden() equal to shown means the widget is in the opposite state, so setVisible runs only on
// a real change. refresh can then call this on every update without repeated show or hide work.
void setShown(QWidget *widget, bool shown)
{
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

// A button in the colour on the colour at fillOpacity.
QPushButton *tintedTextButton(const QString &text, const QString &symbol, NamedColor colour,
                              double fillOpacity, int radius, int horizontalPadding, int verticalPadding)
{
    // The text and symbol take the full colour, the fill takes the same colour at fillOpacity, and
    // the font is the body size.
    return EditorButtons::styledButton(text, symbol, namedColor(colour), namedColor(colour, fillOpacity),
                                       radius, horizontalPadding, verticalPadding,
                                       appFont(EditorStyle::bodySize));
}

} // namespace

InstartServerMedia::InstartServerMedia(CueDetailView *form,
                                       std::function<void(const QString &)> detectDuration, QWidget *parent)
    : QWidget(parent), m_form(form), m_detectDuration(std::move(detectDuration))
{
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);

    // The media name line.
    QHBoxLayout *nameLine = EditorStyle::row(lines, 6);
    nameLine->addWidget(EditorStyle::rowLabel(QStringLiteral("Media")));
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(QStringLiteral("mediaNameField"));
    m_nameField->setPlaceholderText(QStringLiteral("VIDEO_001"));
    EditorStyle::styleInputBox(m_nameField);
    nameLine->addWidget(m_nameField, 1);
    // The icon starts on the unknown question mark; refresh swaps its symbol and colour by the
    // form's validation state.
    m_validationIcon = new SymbolLabel(QStringLiteral("questionmark.circle"), EditorStyle::bodySize,
                                       EditorStyle::white(0.3));
    m_validationIcon->setObjectName(QStringLiteral("mediaValidationIcon"));
    nameLine->addWidget(m_validationIcon);
    m_checkingSpinner = new ActivitySpinner(EditorStyle::white(0.7));
    m_checkingSpinner->setObjectName(QStringLiteral("mediaCheckSpinner"));
    // The checking spinner and the validation icon take turns in the same place: refresh shows the
    // spinner only while validation is checking.
    m_checkingSpinner->hide();
    nameLine->addWidget(m_checkingSpinner);
    m_check = tintedTextButton(QStringLiteral("Check"), QString(), NamedColor::orange, 0.15, 4, 8, 4);
    m_check->setObjectName(QStringLiteral("checkMediaButton"));
    nameLine->addWidget(m_check);
    m_browse = EditorButtons::styledButton(
        QStringLiteral("Browse"), QStringLiteral("photo.on.rectangle.angled"), namedColor(NamedColor::blue),
        namedColor(NamedColor::blue, 0.15), 4, 8, 4, appFont(EditorStyle::captionSize));
    m_browse->setObjectName(QStringLiteral("browseMediaButton"));
    nameLine->addWidget(m_browse);

    // A typed name forgets the last check, as every other change of the name does; "OK" and the browser
    // write a name they vouch for.
    connect(m_nameField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_form->cue().update([&](Cue &cue) { cue.mediaName = text; }); });
    connect(m_check, &QPushButton::clicked, this, &InstartServerMedia::checkMediaOnServer);
    // refresh enables Browse only while the cue has a target device.
    connect(m_browse, &QPushButton::clicked, this, [this] { m_form->openMediaBrowser(); });

    // The sync source line.
    QHBoxLayout *sourceLine = EditorStyle::row(lines, 8);
    sourceLine->addWidget(EditorStyle::rowLabel(QStringLiteral("Bronbestand")));
    // Either this label or m_linked is shown, chosen by whether the cue's localMediaPath is empty.
    m_notLinked = plainLabel(QStringLiteral("Niet gekoppeld"),
                             appFont(EditorStyle::captionSize, QFont::Normal, FontDesign::monospaced),
                             EditorStyle::white(0.3));
    m_notLinked->setObjectName(QStringLiteral("syncSourceNotLinked"));
    sourceLine->addWidget(m_notLinked, 1);
    m_linked = new QWidget;
    auto *linked = new QHBoxLayout(m_linked);
    linked->setContentsMargins(0, 0, 0, 0);
    linked->setSpacing(6);
    linked->addWidget(new SymbolLabel(QStringLiteral("film"), EditorStyle::caption2Size,
                                      namedColor(NamedColor::green, 0.8)));
    m_sourceName = new ElidedLabel(Qt::ElideMiddle);
    m_sourceName->setObjectName(QStringLiteral("syncSourceName"));
    m_sourceName->setFont(appFont(EditorStyle::captionSize, QFont::Normal, FontDesign::monospaced));
    setTextColor(m_sourceName, namedColor(NamedColor::green, 0.9));
    linked->addWidget(m_sourceName, 1);
    QPushButton *clear =
        EditorButtons::captionIconButton(QStringLiteral("xmark.circle.fill"), 0.3, Qt::white);
    clear->setObjectName(QStringLiteral("clearSyncSourceButton"));
    linked->addWidget(clear);
    m_linked->hide();
    sourceLine->addWidget(m_linked, 1);
    QPushButton *chooseSource = EditorButtons::styledButton(QStringLiteral("Kies..."), QString(), Qt::white,
                                                            namedColor(NamedColor::purple, 0.25), 6, 10, 6,
                                                            appFont(EditorStyle::bodySize));
    chooseSource->setObjectName(QStringLiteral("chooseSyncSourceButton"));
    sourceLine->addWidget(chooseSource);
    connect(clear, &QPushButton::clicked, this, &InstartServerMedia::clearSyncSourceFile);
    connect(chooseSource, &QPushButton::clicked, this, &InstartServerMedia::chooseSyncSourceFile);

    // The server media line.
    QHBoxLayout *serverLine = EditorStyle::row(lines, 8);
    serverLine->addSpacing(EditorStyle::rowLabelWidth);
    // The picker stays hidden until the client holds a non-empty media list for the cue's device.
    m_serverList = new ServerListPicker(QStringLiteral("-- Select from server --"));
    m_serverList->setObjectName(QStringLiteral("serverMediaPicker"));
    m_serverList->hide();
    serverLine->addWidget(m_serverList, 1);
    const QFont bold = appFont(EditorStyle::bodySize, QFont::Bold);
    m_apply = EditorButtons::styledButton(QStringLiteral("OK"), QString(), Qt::black,
                                          namedColor(NamedColor::green), 6, 12, 6, bold);
    m_apply->setObjectName(QStringLiteral("applyServerMediaButton"));
    m_apply->hide();
    serverLine->addWidget(m_apply);
    // This gray copy is disabled for good. refresh swaps between the two OK buttons instead of
    // restyling one, and hides both while no list is shown.
    m_applyDisabled = EditorButtons::styledButton(QStringLiteral("OK"), QString(), Qt::black,
                                                  namedColor(NamedColor::gray), 6, 12, 6, bold);
    m_applyDisabled->setEnabled(false);
    m_applyDisabled->hide();
    serverLine->addWidget(m_applyDisabled);
    m_durationSpinner = new ActivitySpinner(EditorStyle::white(0.7));
    m_durationSpinner->setObjectName(QStringLiteral("serverDurationSpinner"));
    m_durationSpinner->hide();
    serverLine->addWidget(m_durationSpinner);
    m_loadMedia = tintedTextButton(QStringLiteral("Load Media"), QStringLiteral("arrow.clockwise"),
                                   NamedColor::blue, 0.15, 6, 10, 6);
    m_loadMedia->setObjectName(QStringLiteral("loadMediaButton"));
    serverLine->addWidget(m_loadMedia);
    m_loadingSpinner = new ActivitySpinner(namedColor(NamedColor::blue));
    m_loadingSpinner->setObjectName(QStringLiteral("loadMediaSpinner"));
    m_loadingSpinner->hide();
    serverLine->addWidget(m_loadingSpinner);
    serverLine->addStretch();

    // A pick only records the name in the form's state; the cue's clip changes only when OK runs
    // applySelectedServerMedia.
    connect(m_serverList, &ServerListPicker::picked, this, [this](const QString &name) {
        m_form->updateState([&](CueDetailView::State &state) { state.selectedMedia = name; });
    });
    connect(m_apply, &QPushButton::clicked, this, &InstartServerMedia::applySelectedServerMedia);
    connect(m_loadMedia, &QPushButton::clicked, this, &InstartServerMedia::loadServerLists);
}

void InstartServerMedia::refresh(const Cue &cue)
{
    const CueDetailView::State &state = m_form->state();
    CasparCGClient *hub = m_form->casparClient();

    setTextIfDifferent(m_nameField, cue.mediaName);
    // While checking, the spinner replaces the icon. The icon symbol is still set below so it is
    // right once the check ends.
    const bool checking = state.mediaValidation == Validation::checking;
    setShown(m_checkingSpinner, checking);
    setShown(m_validationIcon, !checking);
    switch (state.mediaValidation) {
    case Validation::unknown:
    // The unknown and checking states share the question mark; during checking the icon is hidden
    // anyway.
    case Validation::checking:
        m_validationIcon->setSymbol(QStringLiteral("questionmark.circle"), EditorStyle::white(0.3));
        break;
    case Validation::valid:
        m_validationIcon->setSymbol(QStringLiteral("checkmark.circle.fill"), namedColor(NamedColor::green));
        break;
    case Validation::invalid:
        m_validationIcon->setSymbol(QStringLiteral("xmark.circle.fill"), namedColor(NamedColor::red));
        break;
    }
    // Check needs a name to ask for, and Browse needs a device to browse.
    m_check->setEnabled(!cue.mediaName.isEmpty());
    m_browse->setEnabled(cue.targetDeviceID.has_value());

    const bool linked = !cue.localMediaPath.isEmpty();
    setShown(m_notLinked, !linked);
    setShown(m_linked, linked);
    // For example, "/clips/intro.mov" shows as "intro.mov". The tooltip carries the full file name
    // for when the label elides it.
    m_sourceName->setFullText(InstartVideoSection::lastPathComponent(cue.localMediaPath));
    m_sourceName->setToolTip(plainToolTip(m_sourceName->fullText()));

    // With no client, or no list for the device, names is empty. That hides the picker, both OK
    // buttons and the duration spinner.
    const QStringList names = hub ? hub->mediaList(cue.targetDeviceID) : QStringList();
    const bool listed = !names.isEmpty();
    setShown(m_serverList, listed);
    if (listed)
        m_serverList->refresh(names, state.selectedMedia);
    // With a list shown and no pick, only the gray OK appears; once "CLIP" is picked, only the
    // green one appears; without a list, neither appears.
    setShown(m_apply, listed && !state.selectedMedia.isEmpty());
    setShown(m_applyDisabled, listed && state.selectedMedia.isEmpty());
    setShown(m_durationSpinner, listed && state.isLoadingDuration);
    // Load Media is swapped for its spinner while the client reports any media load in progress,
    // whatever device it is for.
    const bool loadingMedia = hub && hub->isLoadingMedia();
    setShown(m_loadMedia, !loadingMedia);
    setShown(m_loadingSpinner, loadingMedia);
    // A load cannot start without a target device, nor while one is already running.
    m_loadMedia->setEnabled(!loadingMedia && cue.targetDeviceID.has_value());
}

void InstartServerMedia::checkMediaOnServer()
{
    const Cue cue = m_form->cue().read();
    CasparCGClient *hub = m_form->casparClient();
    // Without a name, a device or a client, this returns without touching the validation state.
    if (cue.mediaName.isEmpty() || !cue.targetDeviceID || !hub)
        return;
    // The checked name is captured by value, so the answer can later be matched against the cue's
    // name at that time.
    const QString checked = cue.mediaName;
    // The validation is marked as checking for this name before the request goes out, so refresh
    // shows the spinner right away.
    m_form->setMediaValidation(Validation::checking, checked);
    // The queued answer holds only a guarded pointer, so it does nothing if the form has been
    // destroyed in the meantime.
    const QPointer<CueDetailView> form(m_form);
    // A link released with its request still open answers from the event loop, perhaps after the hub.
    const QPointer<CasparCGClient> context(hub);
    hub->checkMediaExists(checked, *cue.targetDeviceID, [form, context, checked](bool found) {
        // If the client itself is gone, nothing is queued, because the client also serves as the
        // invoke context.
        if (!context)
            return;
        // Always after the current turn, also when the hub answers inside the call from its cached list.
        QMetaObject::invokeMethod(
            context,
            [form, found, checked] {
                if (!form)
                    return;
                // An answer for a name the cue no longer has says nothing about the name it has now.
                const Cue now = form->cue().read();
                if (now.mediaName != checked)
                    return;
                // The result is tied to the checked name. Only a found clip on a video cue goes on
                // to fetch its duration from the server.
                form->setMediaValidation(found ? Validation::valid : Validation::invalid, checked);
                if (found && now.cueType == CueType::instart)
                    form->fetchDurationFromServer(now.mediaName);
            },
            Qt::QueuedConnection);
    });
}

void InstartServerMedia::applySelectedServerMedia()
{
    // The name is copied by value. An empty pick does nothing, matching the disabled gray OK.
    const QString selected = m_form->state().selectedMedia;
    if (selected.isEmpty())
        return;
    // The name came from the server's own list, so it is marked valid without asking the server
    // again.
    m_form->cue().update([&](Cue &cue) { cue.mediaName = selected; });
    m_form->setMediaValidation(Validation::valid, selected);
    // The cue type is read after the update; only video cues fetch a duration.
    if (m_form->cue().read().cueType == CueType::instart)
        m_form->fetchDurationFromServer(selected);
}

void InstartServerMedia::loadServerLists()
{
    const Cue cue = m_form->cue().read();
    CasparCGClient *hub = m_form->casparClient();
    // The two lists are fetched per device, so without a target device or a client there is
    // nothing to ask.
    if (!cue.targetDeviceID || !hub)
        return;
    hub->fetchMediaList(cue.targetDeviceID);
    hub->fetchTemplateList(cue.targetDeviceID);
}

void InstartServerMedia::chooseSyncSourceFile()
{
    const EditorFileChooser::Answer path =
        EditorFileChooser::chooseFile(this, QStringLiteral("Selecteer bronbestand voor sync"),
                                      QStringLiteral("Video"), EditorFileChooser::videoExtensions());
    // A cancel, or an empty path from a script, leaves the cue unchanged.
    if (!path || path->isEmpty())
        return;
    m_form->cue().update([&](Cue &cue) {
        cue.localMediaPath = *path;
        // An existing clip name is kept; only an empty one is derived from the file name.
        if (cue.mediaName.isEmpty()) {
            // Only the last extension goes: "intro.final.mov" names the clip "INTRO.FINAL".
            const QString fileName = QFileInfo(*path).fileName();
            const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
            // dot > 0 keeps a leading-dot name whole: ".mov" stays ".MOV", while "clip" (dot -1)
            // becomes "CLIP".
            cue.mediaName = (dot > 0 ? fileName.left(dot) : fileName).toUpper();
        }
    });
    // The duration read runs even when the cue has no device, so a local file alone still fills in
    // the duration.
    if (m_detectDuration)
        m_detectDuration(*path);

    // The cue is read again after the update, so the device check sees the stored values.
    const Cue cue = m_form->cue().read();
    MediaSyncManager *sync = m_form->mediaSyncManager();
    CasparCGClient *hub = m_form->casparClient();
    if (!cue.targetDeviceID || !sync || !hub)
        return;
    // The first device that MediaSyncManager accepts as an auto-copy target for the cue's device
    // gets the file. The loop stops there, so at most one copy starts per choice.
    for (const Device &device : hub->devices()) {
        if (MediaSyncManager::isAutoCopyTarget(device, *cue.targetDeviceID)) {
            sync->autoCopy(*path, device);
            return;
        }
    }
}

void InstartServerMedia::clearSyncSourceFile()
{
    // Only the link is cleared; the clip name derived from the file stays.
    m_form->cue().update([](Cue &cue) { cue.localMediaPath.clear(); });
}
