#include "AudioOutputs.h"

#include <QAudioDevice>
#include <QMediaDevices>

QList<AudioDeviceInfo> availableAudioOutputDevices()
{
    QList<AudioDeviceInfo> result;
    for (const QAudioDevice &device : QMediaDevices::audioOutputs()) {
        const QString id = QString::fromUtf8(device.id());
        const QString name = device.description();
        if (id.isEmpty() || name.isEmpty())
            continue;
        result.append({id, name});
    }
    return result;
}
