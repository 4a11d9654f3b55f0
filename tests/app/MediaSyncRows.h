// Rows of the media sync manager's list as a check or a copy leaves them, for the sheet's tests.
#pragma once

#include "model/Device.h"
#include "sync/MediaSyncManager.h"

inline SyncFileStatus syncRow(const QString &fileName, const Device &device, const SyncState &state)
{
    SyncFileStatus status;
    status.fileName = fileName;
    status.deviceID = device.id;
    status.deviceName = device.name;
    status.state = state;
    return status;
}
