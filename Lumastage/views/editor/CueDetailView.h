// The form of the cue editor: one scrolling column of sections bound to one cue by its id. Every edit is
// written into the show at once; the form keeps no copy of the cue, only the view state its sections share.
#pragma once

#include "CueBinding.h"
#include "model/Cue.h"
#include "sync/MediaSyncManager.h"
#include "views/cuelist/MediaBrowserView.h"

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class CasparCGClient;
class EditorSection;
class QVBoxLayout;

class CueDetailView : public QScrollArea {
    Q_OBJECT
public:
    // The result of checking the cue's media name on its server.
    enum class MediaValidation { unknown, checking, valid, invalid };

    // What the sections share while the form is open; never stored with the cue.
    struct State {
        MediaValidation mediaValidation = MediaValidation::unknown;
        // The media name the check (or the pick that vouched for it) was made for: the check holds only
        // while the cue's name is this one, whoever changes the name.
        QString mediaValidationName;
        QString selectedMedia;
        bool isLoadingDuration = false;
        bool isFetchingAllPlaylistDurations = false;
        // The media item the browser picks for, by id (none: the cue's own media).
        std::optional<QUuid> mediaBrowserForItem;
        bool isPreviewPlaying = false;
        bool isPreviewPaused = false;
        double previewSeekPosition = 0;
        bool isScrubbing = false;
        bool wasPlayingBeforeScrub = false;
        QString newTemplateFieldKey;
        QString newTemplateFieldValue;
        bool countdownMessageVisible = false;
        // The clip whose "Duur ophalen" runs, by id.
        std::optional<QUuid> playlistItemLoading;
    };

    using FileDropAction = std::function<void(const QList<QUrl> &)>;

    // The hub must outlive the form; the sync manager may be null.
    CueDetailView(const CueBinding &cue, CasparCGClient *hub, FileDropAction onFileDrop,
                  std::function<void()> onVerifyCue, MediaSyncManager *mediaSyncManager,
                  QWidget *parent = nullptr);
    ~CueDetailView() override;

    const CueBinding &cue() const { return m_cue; }
    CasparCGClient *casparClient() const { return m_hub; }
    MediaSyncManager *mediaSyncManager() const { return m_mediaSyncManager; }
    const FileDropAction &onFileDrop() const { return m_onFileDrop; }
    const std::function<void()> &onVerifyCue() const { return m_onVerifyCue; }

    // An edit of a control: through the binding; when the cue has gone the edit is dropped and the form is
    // redrawn, so the control shows the placeholder's value again instead of what was typed or picked.
    bool edit(const std::function<void(Cue &)> &change);

    const State &state() const { return m_state; }
    // The outcome of a check of the media name, or of a pick that vouches for it, for the name it was made
    // for.
    void setMediaValidation(MediaValidation validation, const QString &mediaName);
    // Changes the shared view state, then redraws the sections.
    void updateState(const std::function<void(State &)> &change);

    // Redraws every section from the cue and the state; sections of other cue types are hidden.
    void refresh();

    // Whether the cue's target device is a local video output the hub knows.
    bool isLocalOutputDevice() const;
    // The device whose media the browser shows: the item's own device (which may be none; a playlist clip
    // without one takes the cue's) while the browser picks for an item that still exists, else the cue's.
    std::optional<QUuid> mediaBrowserDeviceID() const;
    // Opens the media browser for the cue's own media (no item) or for the media item with the id.
    void openMediaBrowser(const std::optional<QUuid> &itemID = std::nullopt);
    // Applies a name picked in the browser: to the item it was opened for (nothing when that item has gone
    // meanwhile), else to the cue, which then counts as checked and, for an Instart cue, asks for the
    // duration.
    void onMediaBrowserSelect(const QString &name);
    MediaBrowserView *mediaBrowser() const { return m_mediaBrowser; }

    // Asks the cue's device for the clip's duration and stores it in whole seconds. Only the latest request
    // counts: an earlier answer, or one for another name, is dropped. Without a target device nothing
    // happens.
    void fetchDurationFromServer(const QString &mediaName);

    // Keeps the local files among urls whose extension is one of the video extensions (any letter case).
    static QList<QUrl> acceptedVideoFiles(const QList<QUrl> &urls);
    static const QStringList &videoExtensions();
    // The drop on the Instart video block: the accepted files go to onFileDrop; false when none remained.
    bool handleVideoDrop(const QList<QUrl> &urls);

    const QList<EditorSection *> &sections() const { return m_sections; }
    template <class T> T *section() const
    {
        for (EditorSection *each : m_sections) {
            if (auto *found = qobject_cast<T *>(each))
                return found;
        }
        return nullptr;
    }

private:
    void addSection(EditorSection *section);
    // A refresh asked for while one runs (a section's edit inside a redraw) runs once the current one ends.
    bool m_refreshing = false;
    bool m_refreshAgain = false;

    CueBinding m_cue;
    CasparCGClient *m_hub;
    FileDropAction m_onFileDrop;
    std::function<void()> m_onVerifyCue;
    QPointer<MediaSyncManager> m_mediaSyncManager;
    State m_state;
    QVBoxLayout *m_column = nullptr;
    QList<EditorSection *> m_sections;
    QPointer<MediaBrowserView> m_mediaBrowser;
    // Numbers the duration requests; shared with their completions, which may outlive the form.
    std::shared_ptr<quint64> m_durationRequest = std::make_shared<quint64>(0);
};
