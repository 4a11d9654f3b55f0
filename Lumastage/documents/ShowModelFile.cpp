/*
 * Converts between the cue model and ShowFile. makeShowFile takes a snapshot of the model for
 * saving, and applyShowFile loads one back with dirty tracking off and timers and preloads
 * stopped. showFileFromRundown builds a show from a converted rundown, and newShow resets the
 * model. Callsheet versions are clamped by modelCallsheetVersion whenever they enter the model.
 */
#include "ShowModelFile.h"

#include <algorithm>
#include <limits>

namespace {

// The legacy show files named a video and a graphics server instead of a device list.
Device migratedDevice(const QString &name, const ServerSettings &settings)
{
    Device device;
    // Each migrated device gets a fresh id, so loading the same legacy file twice gives different
    // ids.
    device.id = QUuid::createUuid();
    device.name = name;
    device.deviceType = DeviceType::casparCG;
    device.host = settings.host;
    device.port = settings.port;
    device.connectionType = settings.connectionType;
    device.isEnabled = true;
    // The old settings named an interface of the machine that wrote the file, not of this one.
    device.networkInterface.clear();
    device.screenIndex = 0;
    device.scalingMode = ScalingMode::aspectFit;
    device.smbSharePath.clear();
    device.smbUsername.clear();
    device.smbMediaSubfolder.clear();
    device.audioOutputDeviceID.clear();
    return device;
}

// The model counts callsheet versions in an int; a larger stored number stays at the largest one.
int modelCallsheetVersion(qint64 version)
{
    // Example: a stored 3,000,000,000 becomes 2,147,483,647, and a value below the int range
    // becomes the int minimum.
    return int(std::clamp<qint64>(version, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

ShowFile makeShowFile(const CueListViewModel &model)
{
    ShowFile show;
    show.version = 1;
    show.showName = model.showName();
    // Both timestamps take the model clock's current time, so a saved file's createdAt is the
    // moment of that save.
    show.createdAt = model.clock()->wallNow();
    show.modifiedAt = model.clock()->wallNow();
    show.cues = model.cues();
    show.devices = model.casparClient()->devices();
    show.showStartTime = model.showStartTime();
    show.showEndTime = model.showEndTime();
    show.scheduledStartTime = model.scheduledStartTime();
    show.callsheetVersion = model.callsheetVersion();
    show.plannedShowStartTime = model.plannedShowStartTime();
    show.loopItems = model.loopItems();
    // A file never says that something plays: opening it starts nothing.
    for (LoopItem &item : show.loopItems)
        item.isPlaying = false;
    return show;
}

void applyShowFile(CueListViewModel &model, const ShowFile &show)
{
    // The old show's timer, armed start and preload are stopped before its cues are replaced, so
    // nothing of it fires into the new show.
    model.stopTimer();
    model.disarmShowStart();
    model.cancelPendingPreload();
    // The setters below run with dirty tracking off; the unsaved flag is cleared explicitly just
    // before tracking is turned back on.
    model.setDirtyEnabled(false);

    model.setShowName(show.showName);
    model.setCues(show.cues);
    model.rearmCueSchedules();
    model.setCurrentCueIndex(std::nullopt);
    model.setShowStartTime(show.showStartTime);
    model.setShowEndTime(show.showEndTime);
    model.setCallsheetVersion(modelCallsheetVersion(show.callsheetVersion));
    model.setPlannedShowStartTime(show.plannedShowStartTime);
    model.setLoopItems(show.loopItems);

    CasparCGClient *hub = model.casparClient();
    // A file with no devices but both legacy server settings gets two migrated devices; when
    // either setting is missing, the current devices stay.
    if (!show.devices.isEmpty()) {
        hub->setDevices(show.devices);
    } else if (show.serverASettings && show.serverBSettings) {
        hub->setDevices({migratedDevice(QStringLiteral("CasparCG Video"), *show.serverASettings),
                         migratedDevice(QStringLiteral("CasparCG GFX"), *show.serverBSettings)});
    }

    // A start that passed while the show was closed never fires.
    if (show.scheduledStartTime && *show.scheduledStartTime > model.clock()->wallNow())
        model.scheduleShowStart(*show.scheduledStartTime);

    model.setHasUnsavedChanges(false);
    model.setDirtyEnabled(true);
}

ShowFile showFileFromRundown(const ConvertedRundown &rundown, const QDateTime &now)
{
    ShowFile show;
    show.version = 1;
    show.showName = rundown.showName;
    show.cues = rundown.cues;
    show.createdAt = now;
    show.modifiedAt = now;
    show.callsheetVersion = 1;
    show.plannedShowStartTime = rundown.plannedShowStart;
    show.scheduledStartTime = rundown.scheduledFirstCue;
    return show;
}

void newShow(CueListViewModel &model)
{
    model.stopTimer();
    model.disarmShowStart();
    model.cancelPendingPreload();
    model.setShowName(QStringLiteral("Untitled Show"));
    model.setCues({});
    model.rearmCueSchedules();
    model.setCurrentCueIndex(std::nullopt);
    model.setShowStartTime(std::nullopt);
    model.setShowEndTime(std::nullopt);
    // Unlike applyShowFile, a new show also clears the project path, and it leaves the devices as
    // they are.
    model.setCurrentProjectPath(std::nullopt);
    model.setCallsheetVersion(1);
    model.setPlannedShowStartTime(std::nullopt);
    model.setLoopItems({});
    model.setHasUnsavedChanges(false);
}

void exportCallsheet(CueListViewModel &model, const CallsheetExportHooks &hooks)
{
    // The returned version is clamped like a loaded one before it goes back into the model.
    const qint64 next = exportCallsheet(model.showName(), model.callsheetVersion(), model.cues(),
                                        model.casparClient()->devices(), model.plannedShowStartTime(), hooks);
    model.setCallsheetVersion(modelCallsheetVersion(next));
}
