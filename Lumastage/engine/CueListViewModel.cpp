// Construction, the published state, unsaved-change marking and the stored looping-media list.
#include "CueListViewModel.h"

#include "model/TimerScale.h"

namespace {

const QString loopItemsKey = QStringLiteral("loopItems");

template <typename T, typename Signal>
void assignIfChanged(CueListViewModel *model, T &field, const T &value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(model->*signal)();
}

} // namespace

CueListViewModel::CueListViewModel(QSettings *settings, EngineClock *clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_settings(settings),
      m_casparClient(new CasparCGClient(settings, this)), m_elapsedTimer(new QTimer(this)),
      m_preloadTimer(new QTimer(this)), m_scheduleTimer(new QTimer(this)),
      m_cueScheduleTimer(new QTimer(this))
{
    m_elapsedTimer->setInterval(scaledMs(100));
    // A coarse timer may fire a few milliseconds early and so show the previous tenth for another tick.
    m_elapsedTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_elapsedTimer, &QTimer::timeout, this, &CueListViewModel::onElapsedTick);
    // Over a minute, a coarse timer's 5% leeway would be seconds.
    m_preloadTimer->setSingleShot(true);
    m_preloadTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_preloadTimer, &QTimer::timeout, this, &CueListViewModel::checkPreload);

    m_scheduleTimer->setInterval(scaledMs(500));
    QObject::connect(m_scheduleTimer, &QTimer::timeout, this, &CueListViewModel::checkShowStart);
    m_cueScheduleTimer->setInterval(scaledMs(500));
    QObject::connect(m_cueScheduleTimer, &QTimer::timeout, this, &CueListViewModel::checkScheduledCues);
    QObject::connect(m_casparClient, &CasparCGClient::commandNotSent, this,
                     &CueListViewModel::noteCommandNotSent);

    m_isDirtyEnabled = true;
    setCues({});
    restoreLoopItems();
    startCueScheduleTimer();
}

// The timers are children and die with the model, so a pending preload never fires for a model that is
// gone.
CueListViewModel::~CueListViewModel() = default;

void CueListViewModel::setShowName(const QString &name)
{
    if (m_showName == name)
        return;
    m_showName = name;
    emit showNameChanged();
    markDirty();
}

// The index is brought in step before any signal goes out, so an observer of the list never sees the live
// mark on another cue.
void CueListViewModel::setCues(const QList<Cue> &cues)
{
    m_cues = cues;
    armCueSchedules();
    const std::optional<qsizetype> previousIndex = m_currentCueIndex;
    bool liveCueGone = false;
    if (m_currentCueID) {
        const bool inPlace = m_currentCueIndex && *m_currentCueIndex < m_cues.size() &&
                             m_cues.at(*m_currentCueIndex).id == *m_currentCueID;
        if (!inPlace) {
            m_currentCueIndex.reset();
            for (qsizetype i = 0; i < m_cues.size(); ++i) {
                if (m_cues.at(i).id == *m_currentCueID) {
                    m_currentCueIndex = i;
                    break;
                }
            }
        }
        if (!m_currentCueIndex) {
            m_currentCueID.reset();
            liveCueGone = true;
        }
    }
    emit cuesChanged();
    if (m_currentCueIndex != previousIndex)
        emit currentCueIndexChanged();
    // Nothing is current any more, so nothing may go on counting; its media stay on their layers.
    if (liveCueGone)
        stopTimer();
    markDirty();
}

void CueListViewModel::setCurrentCueIndex(std::optional<qsizetype> index)
{
    if (index && (*index < 0 || *index >= m_cues.size()))
        return;
    setCurrent(index);
}

void CueListViewModel::setCurrent(std::optional<qsizetype> index)
{
    m_currentCueID = index ? std::optional<QUuid>(m_cues.at(*index).id) : std::nullopt;
    assignIfChanged(this, m_currentCueIndex, index, &CueListViewModel::currentCueIndexChanged);
}

void CueListViewModel::setElapsedTime(double seconds)
{
    assignIfChanged(this, m_elapsedTime, seconds, &CueListViewModel::elapsedTimeChanged);
}

void CueListViewModel::setIsRunning(bool running)
{
    assignIfChanged(this, m_isRunning, running, &CueListViewModel::isRunningChanged);
}

void CueListViewModel::setCurrentPlaylistItemIndex(qsizetype index)
{
    assignIfChanged(this, m_currentPlaylistItemIndex, index,
                    &CueListViewModel::currentPlaylistItemIndexChanged);
}

void CueListViewModel::setShowStartTime(const std::optional<QDateTime> &time)
{
    m_showStartMs.reset();
    assignIfChanged(this, m_showStartTime, time, &CueListViewModel::showStartTimeChanged);
}

void CueListViewModel::recordShowStart()
{
    if (m_showStartTime)
        return;
    m_showStartTime = m_clock->wallNow();
    m_showStartMs = m_clock->monotonicMs();
    emit showStartTimeChanged();
}

void CueListViewModel::setShowEndTime(const std::optional<QDateTime> &time)
{
    assignIfChanged(this, m_showEndTime, time, &CueListViewModel::showEndTimeChanged);
}

void CueListViewModel::setCallsheetVersion(int version)
{
    if (m_callsheetVersion == version)
        return;
    m_callsheetVersion = version;
    emit callsheetVersionChanged();
    markDirty();
}

void CueListViewModel::setPlannedShowStartTime(const std::optional<QDateTime> &time)
{
    m_plannedShowStartTime = time;
    emit plannedShowStartTimeChanged();
    markDirty();
}

void CueListViewModel::setHasUnsavedChanges(bool changed)
{
    m_hasUnsavedChanges = changed;
    emit hasUnsavedChangesChanged();
}

void CueListViewModel::markDirty()
{
    if (m_isDirtyEnabled)
        setHasUnsavedChanges(true);
}

void CueListViewModel::setLoopItems(const QList<LoopItem> &items)
{
    m_loopItems = items;
    emit loopItemsChanged();
    saveLoopItems();
    markDirty();
}

void CueListViewModel::saveLoopItems()
{
    m_settings->setValue(loopItemsKey, loopItemsToJson(m_loopItems));
    m_settings->sync();
}

void CueListViewModel::restoreLoopItems()
{
    const QVariant value = m_settings->value(loopItemsKey);
    if (!value.isValid())
        return;
    std::optional<QList<LoopItem>> items = loopItemsFromJson(value.toByteArray());
    if (!items)
        return;
    // Nothing of the looping list plays when the program starts, whatever was stored.
    for (LoopItem &item : *items)
        item.isPlaying = false;
    setLoopItems(*items);
}

void CueListViewModel::setCurrentProjectPath(const std::optional<QUrl> &path)
{
    assignIfChanged(this, m_currentProjectPath, path, &CueListViewModel::currentProjectPathChanged);
}
