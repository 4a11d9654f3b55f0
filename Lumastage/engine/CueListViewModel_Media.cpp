// Row states, the next cue, the check of the media a show needs on its servers, and dropped clips.
#include "CueListViewModel.h"

#include "MediaDurationReader.h"
#include "model/Log.h"
#include "model/TimerScale.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <cmath>
#include <memory>

namespace {

// Derives each row's state and the next index from the current cue index alone, checks that cues'
// media exist on their servers, and fills in a cue from a dropped file. Only a cue with both a
// media name and a target device is checked: a countdown's name is looked up among the server's
// templates, any other among its clips. The hub answers asynchronously, and its callbacks hold the
// model only through a QPointer, so an answer that arrives after the model is gone changes
// nothing. A dropped clip's duration is read in the background and later written to the cue with
// the same id.
bool isCheckable(const Cue &cue)
{
    return !cue.mediaName.isEmpty() && cue.targetDeviceID.has_value();
}

// A countdown cue names a template of the server's; every other cue names a clip.
bool namesATemplate(const Cue &cue)
{
    return cue.cueType == CueType::countdown;
}

// A clip not found on a device that could not be asked is not known to be missing.
bool deviceAnswers(const CasparCGClient &hub, const QUuid &deviceID)
{
    return hub.connection(deviceID) && hub.connectionStates().value(deviceID, false);
}

} // namespace

// With no current cue, row 0 is standby and every other row is done. With cue 3 current, row 3 is
// live, row 4 is standby, and rows 0–2 and 5 onward are all done.
CueState CueListViewModel::cueState(qsizetype index) const
{
    if (!m_currentCueIndex)
        return index == 0 ? CueState::standby : CueState::done;
    if (index == *m_currentCueIndex)
        return CueState::live;
    if (index == *m_currentCueIndex + 1)
        return CueState::standby;
    return CueState::done;
}

std::optional<qsizetype> CueListViewModel::nextCueIndex() const
{
    if (!m_currentCueIndex)
        return m_cues.isEmpty() ? std::nullopt : std::optional<qsizetype>(0);
    // With 5 cues and cue 4 current, next is 5, which is past the list, so the result is nullopt.
    const qsizetype next = *m_currentCueIndex + 1;
    return next < m_cues.size() ? std::optional<qsizetype>(next) : std::nullopt;
}

void CueListViewModel::setMediaVerificationStatus(const QUuid &cueID, MediaVerificationStatus status)
{
    // Replaces any earlier status for the cue; the signal goes out even when the status has not
    // changed.
    m_mediaVerificationStatuses.insert(cueID, status);
    emit mediaVerificationStatusesChanged();
}

void CueListViewModel::setIsVerifyingAll(bool verifying)
{
    if (m_isVerifyingAll == verifying)
        return;
    m_isVerifyingAll = verifying;
    emit isVerifyingAllChanged();
}

void CueListViewModel::verifyMedia(const QUuid &cueID)
{
    const std::optional<qsizetype> index = indexOfCue(cueID);
    // A cue that cannot be checked is never marked checking, so whatever status it had stays.
    if (!index || !isCheckable(m_cues.at(*index)))
        return;
    const Cue &cue = m_cues.at(*index);
    setMediaVerificationStatus(cueID, MediaVerificationStatus::checking);
    QPointer<CueListViewModel> self(this);
    const QUuid deviceID = *cue.targetDeviceID;
    // A missing answer counts as missing only if the device has a connection that reports itself
    // connected; otherwise the cue is marked noConnection.
    const auto judge = [self, cueID, deviceID](bool exists) {
        if (!self)
            return;
        self->setMediaVerificationStatus(cueID, exists ? MediaVerificationStatus::verified
                                                : deviceAnswers(*self->m_casparClient, deviceID)
                                                    ? MediaVerificationStatus::missing
                                                    : MediaVerificationStatus::noConnection);
    };
    if (namesATemplate(cue))
        m_casparClient->checkTemplateExists(cue.mediaName, deviceID, judge);
    else
        m_casparClient->checkMediaExists(cue.mediaName, deviceID, judge);
}

// One clip listing per distinct device, and one template listing per device a countdown cue targets, all in
// flight at once; the cues are judged when the last has answered, against whatever lists the hub then holds
// for each device.
void CueListViewModel::verifyAllMedia()
{
    setIsVerifyingAll(true);
    QSet<QUuid> devices;
    QSet<QUuid> templateDevices;
    for (const Cue &cue : std::as_const(m_cues)) {
        if (cue.targetDeviceID) {
            devices.insert(*cue.targetDeviceID);
            if (namesATemplate(cue))
                templateDevices.insert(*cue.targetDeviceID);
        }
    }
    if (devices.isEmpty()) {
        setIsVerifyingAll(false);
        return;
    }

    QPointer<CueListViewModel> self(this);
    // One answer is awaited per listing. For example, cues on devices A and B plus a countdown on
    // B means 3 answers. The counter is shared by every copy of the callback.
    auto outstanding = std::make_shared<qsizetype>(devices.size() + templateDevices.size());
    const auto judge = [self]() {
        if (!self)
            return;
        // The judgement reads m_cues as they are when it runs, so cues added or retargeted while
        // the listings were in flight are judged too.
        for (const Cue &cue : std::as_const(self->m_cues)) {
            if (!isCheckable(cue))
                continue;
            const QStringList names = namesATemplate(cue)
                                          ? self->m_casparClient->templateList(cue.targetDeviceID)
                                          : self->m_casparClient->mediaList(cue.targetDeviceID);
            const bool present = CasparCGClient::isListed(names, cue.mediaName);
            self->setMediaVerificationStatus(cue.id,
                                             present ? MediaVerificationStatus::verified
                                             : deviceAnswers(*self->m_casparClient, *cue.targetDeviceID)
                                                 ? MediaVerificationStatus::missing
                                                 : MediaVerificationStatus::noConnection);
        }
        self->setIsVerifyingAll(false);
    };
    // The hub may answer at once (no link); the judgement must still wait for the others.
    const auto answered = [outstanding, judge]() {
        // The judgement is queued on the application's event loop, not run inline. Even if every
        // answer arrives synchronously inside the loops below, it runs only after verifyAllMedia
        // has returned.
        if (--*outstanding == 0)
            QMetaObject::invokeMethod(qApp, judge, Qt::QueuedConnection);
    };
    for (const QUuid &deviceID : devices)
        m_casparClient->fetchMediaList(deviceID, answered);
    for (const QUuid &deviceID : templateDevices)
        m_casparClient->fetchTemplateList(deviceID, answered);
}

CueListViewModel::MediaVerificationSummary CueListViewModel::mediaVerificationSummary() const
{
    MediaVerificationSummary summary;
    for (const Cue &cue : std::as_const(m_cues)) {
        if (!isCheckable(cue))
            continue;
        // Every checkable cue counts, but one with no status yet, or one still checking or
        // unverified, adds only to checkable.
        ++summary.checkable;
        const auto status = m_mediaVerificationStatuses.constFind(cue.id);
        if (status == m_mediaVerificationStatuses.cend())
            continue;
        if (*status == MediaVerificationStatus::verified)
            ++summary.verified;
        else if (*status == MediaVerificationStatus::missing)
            ++summary.missing;
        else if (*status == MediaVerificationStatus::noConnection)
            ++summary.noConnection;
    }
    return summary;
}

void CueListViewModel::assignDroppedMedia(const QList<QUrl> &urls, const QUuid &cueID)
{
    if (urls.isEmpty())
        return;
    const std::optional<qsizetype> index = indexOfCue(cueID);
    if (!index)
        return;
    // Only the first dropped URL is used; any others are ignored.
    const QUrl url = urls.first();
    QList<Cue> cues = m_cues;
    // For example, "/clips/show.final.mov" gives "show.final"; the name drops the folder and the
    // last extension only.
    cues[*index].mediaName = QFileInfo(url.path()).completeBaseName();
    const bool readDuration = cues.at(*index).cueType == CueType::instart;
    setCues(cues);
    // The new name has not been checked, so any earlier verdict is replaced.
    setMediaVerificationStatus(cueID, MediaVerificationStatus::unverified);
    if (readDuration)
        readDroppedClipDuration(url, cueID);
}

// The result goes to the cue that has the dropped cue's id when it arrives, wherever that cue has moved; a
// cue deleted meanwhile gets nothing.
void CueListViewModel::readDroppedClipDuration(const QUrl &url, const QUuid &cueID)
{
    const QString fileName = QFileInfo(url.path()).fileName();
    MediaDurationReader::read(url.toLocalFile(), this,
                              [this, cueID, fileName](std::optional<double> seconds, const QString &error) {
                                  if (!seconds) {
                                      logLine(QStringLiteral("Could not read duration from ") + fileName +
                                              QStringLiteral(": ") + error);
                                      return;
                                  }
                                  const std::optional<qsizetype> index = indexOfCue(cueID);
                                  if (!index)
                                      return;
                                  QList<Cue> cues = m_cues;
                                  // Cue durations hold whole seconds: 58.6 s becomes 59.
                                  cues[*index].duration = std::round(*seconds);
                                  setCues(cues);
                              });
}
