// The one show model and engine: the running order, the run state and every timer that runs a show.
#pragma once

#include "EngineClock.h"
#include "devices/CasparCGClient.h"
#include "model/Cue.h"
#include "model/LoopItem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <optional>

// Lives on the GUI thread; every operation is called there and returns without waiting for a device. The
// members startTimer and stopTimer hide QObject's timer functions inside this class.
class CueListViewModel : public QObject {
    Q_OBJECT
public:
    enum class MediaVerificationStatus { unverified, checking, verified, missing };

    // The nearest show or cue start within the next minute, as the displays announce it.
    struct NextScheduledInfo {
        QString title;
        double timeUntil = 0;
        QDateTime scheduledTime;
    };

    // Over the checkable cues (a media name and a target device): verified, missing, and all of them.
    struct MediaVerificationSummary {
        int verified = 0;
        int missing = 0;
        int checkable = 0;
    };

    // The hub is created here and loads the device list from settings; no link is opened. The clock
    // must outlive the model.
    CueListViewModel(QSettings *settings, EngineClock *clock, QObject *parent = nullptr);
    ~CueListViewModel() override;

    CasparCGClient *casparClient() const { return m_casparClient; }
    // The engine's clock, so the document operations stamp and compare times on the same clock.
    EngineClock *clock() const { return m_clock; }
    // Drops a preload waiting for its moment: a show that is replaced must not load the old show's next clip.
    void cancelPendingPreload() { cancelPreload(); }
    // Forgets the cue starts seen ahead so far and notes those of the current list still ahead: a show that
    // replaces another must not fire a start that passed while it was closed.
    void rearmCueSchedules()
    {
        m_armedCueStarts.clear();
        armCueSchedules();
    }

    // Published state (CueListViewModel.cpp).
    const QString &showName() const { return m_showName; }
    void setShowName(const QString &name);
    const QList<Cue> &cues() const { return m_cues; }
    // Every assignment marks the show as changed, also of an equal list. The cue on air stays the one with
    // its id wherever it moves; when it is gone the show becomes idle.
    void setCues(const QList<Cue> &cues);
    std::optional<qsizetype> currentCueIndex() const { return m_currentCueIndex; }
    // An index outside the running order changes nothing; none makes the show idle without stopping media.
    void setCurrentCueIndex(std::optional<qsizetype> index);
    double elapsedTime() const { return m_elapsedTime; }
    bool isRunning() const { return m_isRunning; }
    qsizetype currentPlaylistItemIndex() const { return m_currentPlaylistItemIndex; }
    const std::optional<QDateTime> &showStartTime() const { return m_showStartTime; }
    void setShowStartTime(const std::optional<QDateTime> &time);
    const std::optional<QDateTime> &showEndTime() const { return m_showEndTime; }
    void setShowEndTime(const std::optional<QDateTime> &time);
    int callsheetVersion() const { return m_callsheetVersion; }
    void setCallsheetVersion(int version);
    const std::optional<QDateTime> &plannedShowStartTime() const { return m_plannedShowStartTime; }
    void setPlannedShowStartTime(const std::optional<QDateTime> &time);
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    void setHasUnsavedChanges(bool changed);
    const std::optional<QDateTime> &scheduledStartTime() const { return m_scheduledStartTime; }
    bool isScheduleActive() const { return m_isScheduleActive; }
    const QList<LoopItem> &loopItems() const { return m_loopItems; }
    // Stores the list under "loopItems" (also while dirty marking is off), then marks.
    void setLoopItems(const QList<LoopItem> &items);
    const std::optional<QUrl> &currentProjectPath() const { return m_currentProjectPath; }
    void setCurrentProjectPath(const std::optional<QUrl> &path);
    const QHash<QUuid, MediaVerificationStatus> &mediaVerificationStatuses() const
    {
        return m_mediaVerificationStatuses;
    }
    bool isVerifyingAll() const { return m_isVerifyingAll; }
    // Off while a show file is applied, so that loading does not count as a change.
    bool isDirtyEnabled() const { return m_isDirtyEnabled; }
    void setDirtyEnabled(bool enabled) { m_isDirtyEnabled = enabled; }

    void saveLoopItems();

    // Timing figures (CueListViewModel_Figures.cpp): computed on every call, never stored.
    std::optional<Cue> currentCue() const;
    double remainingTime() const;
    bool isOvertime() const;
    bool isWarning() const;
    double showElapsedTime() const;
    std::optional<QDateTime> plannedStartTime(qsizetype index) const;
    // plannedStartTime of every position in one pass; empty while the show has no planned start.
    QList<QDateTime> plannedStartTimes() const;
    std::optional<double> scheduleDeviation() const;
    std::optional<double> showDuration() const;

    // Editing the running order (CueListViewModel_Editing.cpp). Every change is one assignment of the list;
    // the cue on air stays the same cue, and index sets with an invalid index change nothing.
    void addCue();
    void insertCue(qsizetype index);
    void createGroup(const QList<qsizetype> &indices, const QString &name);
    void renameGroup(qsizetype index, const QString &name);
    void removeFromGroup(qsizetype index);
    void groupWithNextCue(qsizetype index);
    QList<qsizetype> groupMemberIndices(qsizetype index) const;
    void duplicateCue(qsizetype index);
    // Puts a copy of the source cue's content at target, keeping target's id. False, and nothing changed,
    // when either position is out of range, they are the same, or target is the cue on air.
    bool replaceCue(qsizetype target, qsizetype source);
    void deleteCues(const QList<qsizetype> &indices);
    // The moved cues keep their order and land before the cue that stood at the destination offset.
    void moveCues(const QList<qsizetype> &indices, qsizetype destination);
    // One place down.
    void moveCue(qsizetype index);

    // Groups at run time (CueListViewModel_Groups.cpp).
    void startGroupedCues(qsizetype index);
    void stopGroupedCues(qsizetype index);
    // The other cues of the group of the cue at index, in list order.
    QList<Cue> groupMembers(qsizetype index) const;

    // The run road (CueListViewModel_Go.cpp).
    void go();
    void stop();
    bool isLocalOutputCue(const Cue &cue) const;
    bool isLocalOutputItem(const MediaItem &item) const;
    void startCue(const Cue &cue);
    void playCue(qsizetype index);
    void endShow();
    void resetPlayback();

    // Playlists and preload (CueListViewModel_Playlist.cpp).
    void updatePlaylist(const Cue &cue);
    void playPlaylistItem(const MediaItem &clip, const Cue &cue);
    void stopPlaylistItem(const MediaItem &clip, const Cue &cue);

    // Elapsed timer and scheduled starts (CueListViewModel_Timers.cpp).
    void startTimer();
    void stopTimer();
    // A moment that has already passed is not armed: a start fires only when it comes due while armed.
    void scheduleShowStart(const QDateTime &date);
    // The main window's cancel: the moment stays, the start no longer fires.
    void disarmShowStart();
    std::optional<double> timeUntilScheduledStart() const;
    void startCueScheduleTimer();
    // Starts the first cue whose own start came due while the show was open; at most one per call.
    void checkScheduledCues();
    std::optional<NextScheduledInfo> nextScheduledInfo() const;

    // Cue states and media verification (CueListViewModel_Media.cpp).
    CueState cueState(qsizetype index) const;
    std::optional<qsizetype> nextCueIndex() const;
    void verifyMedia(const QUuid &cueID);
    void verifyAllMedia();
    MediaVerificationSummary mediaVerificationSummary() const;
    // The first file names the cue's media; an Instart cue later gets the file's duration, read without
    // blocking and within a time limit.
    void assignDroppedMedia(const QList<QUrl> &urls, const QUuid &cueID);

signals:
    void showNameChanged();
    void cuesChanged();
    void currentCueIndexChanged();
    void elapsedTimeChanged();
    void isRunningChanged();
    void currentPlaylistItemIndexChanged();
    void showStartTimeChanged();
    void showEndTimeChanged();
    void callsheetVersionChanged();
    void plannedShowStartTimeChanged();
    void hasUnsavedChangesChanged();
    void scheduledStartTimeChanged();
    void isScheduleActiveChanged();
    void loopItemsChanged();
    void currentProjectPathChanged();
    void mediaVerificationStatusesChanged();
    void isVerifyingAllChanged();

private:
    // A LOADBG waiting for its moment; the next cue is a copy taken when it was armed, so later edits of that
    // cue do not reach it.
    struct PendingPreload {
        qint64 dueMs = 0;
        Cue nextCue;
        bool fired = false;
    };

    // State (CueListViewModel.cpp).
    void markDirty();
    void restoreLoopItems();
    void setElapsedTime(double seconds);
    void setIsRunning(bool running);
    void setCurrentPlaylistItemIndex(qsizetype index);
    // Makes the cue at index the one on air (by its id) or, with none, makes the show idle.
    void setCurrent(std::optional<qsizetype> index);
    void recordShowStart();

    // Run road (CueListViewModel_Go.cpp).
    void leaveByGo(const Cue &cue, const std::optional<Cue> &nextCue);
    void leaveByStop(const Cue &cue);
    void leaveByAutoAdvance(const Cue &cue);
    void stopMediaItems(const Cue &cue);
    void runDeviceCommands(const Cue &cue);
    // Everything GO and play do for the cue that becomes current, after it has become current.
    void startCurrent(qsizetype index);

    // Playlists and preload (CueListViewModel_Playlist.cpp).
    void stopClipOnAir(const Cue &cue);
    void armPreload(const Cue &cue);
    void cancelPreload();
    void checkPreload();

    // Elapsed timer and scheduled starts (CueListViewModel_Timers.cpp).
    void onElapsedTick();
    void checkShowStart();
    void setScheduledStartTime(const std::optional<QDateTime> &time);
    void setIsScheduleActive(bool active);
    // Notes the cues whose start lies ahead; only those may fire when their moment comes.
    void armCueSchedules();

    // Cue states and media verification (CueListViewModel_Media.cpp).
    void setMediaVerificationStatus(const QUuid &cueID, MediaVerificationStatus status);
    void setIsVerifyingAll(bool verifying);
    void readDroppedClipDuration(const QUrl &url, const QUuid &cueID);

    // Editing (CueListViewModel_Editing.cpp).
    std::optional<qsizetype> indexOfCue(const QUuid &id) const;

    EngineClock *m_clock = nullptr;
    QSettings *m_settings = nullptr;
    // A child of the model: created with it and never replaced.
    CasparCGClient *m_casparClient = nullptr;

    QString m_showName = QStringLiteral("Untitled Show");
    QList<Cue> m_cues;
    // The cue on air is known by its id; the index is kept in step with the list so reads are cheap.
    std::optional<QUuid> m_currentCueID;
    std::optional<qsizetype> m_currentCueIndex;
    double m_elapsedTime = 0;
    bool m_isRunning = false;
    qsizetype m_currentPlaylistItemIndex = 0;
    std::optional<QDateTime> m_showStartTime;
    std::optional<QDateTime> m_showEndTime;
    // Monotonic moment of the recorded show start, so the show's running time ignores changes of the system
    // time; none when the start came from outside (a show file).
    std::optional<qint64> m_showStartMs;
    int m_callsheetVersion = 1;
    std::optional<QDateTime> m_plannedShowStartTime;
    bool m_hasUnsavedChanges = false;
    std::optional<QDateTime> m_scheduledStartTime;
    bool m_isScheduleActive = false;
    QList<LoopItem> m_loopItems;
    std::optional<QUrl> m_currentProjectPath;
    QHash<QUuid, MediaVerificationStatus> m_mediaVerificationStatuses;
    bool m_isVerifyingAll = false;
    bool m_isDirtyEnabled = true;

    // Elapsed timer: the tick only reads the monotonic clock against the cue's start.
    QTimer *m_elapsedTimer = nullptr;
    qint64 m_cueStartMs = 0;

    QTimer *m_preloadTimer = nullptr;
    std::optional<PendingPreload> m_preload;

    QTimer *m_scheduleTimer = nullptr;
    QTimer *m_cueScheduleTimer = nullptr;
    // Cue id -> the scheduled start that was seen ahead while the show was open. A start read from an old
    // show file, or entered when already past, is never in here and so never fires.
    QHash<QUuid, QDateTime> m_armedCueStarts;
};
