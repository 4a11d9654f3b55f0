// Why a device's share could not be reached; its description is the Dutch text shown in the sync list.
#pragma once

#include <QString>

struct SyncError {
    enum class Kind { noShareConfigured, invalidSharePath, mountFailed, mountTimeout };

    Kind kind = Kind::mountFailed;
    // The device name, the share address or the system's failure text, depending on the kind.
    QString text;

    static SyncError noShareConfigured(const QString &deviceName)
    {
        return {Kind::noShareConfigured, deviceName};
    }
    static SyncError invalidSharePath(const QString &sharePath)
    {
        return {Kind::invalidSharePath, sharePath};
    }
    static SyncError mountFailed(const QString &reason) { return {Kind::mountFailed, reason}; }
    static SyncError mountTimeout(const QString &deviceName) { return {Kind::mountTimeout, deviceName}; }

    QString description() const;
};
