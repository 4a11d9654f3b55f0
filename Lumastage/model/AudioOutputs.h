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
// identifier or a name are left out. Names are as audioOutputShownName gives them.
QList<AudioDeviceInfo> availableAudioOutputDevices();

// A sound output's description as a list shows it: one line of at most 80 characters. Any module or user of
// the sound server may set a description, of any length and with tabs or line breaks in it, and a picker that
// widens to its longest entry would push the rest of its form out of sight.
QString audioOutputShownName(const QString &description);
