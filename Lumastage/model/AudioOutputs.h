// The audio devices that can play sound, for choosing a local output's audio device.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

struct AudioDeviceInfo {
    QString id;   // the sound system's persistent identifier of the device
    QString name; // its description as the system shows it

    friend bool operator==(const AudioDeviceInfo &, const AudioDeviceInfo &) = default;
};

inline size_t qHash(const AudioDeviceInfo &info, size_t seed = 0)
{
    return qHashMulti(seed, info.id, info.name);
}

// A fresh list in the system's order, without any entry for "the default output"; devices without an
// identifier or a name are left out.
QList<AudioDeviceInfo> availableAudioOutputDevices();
