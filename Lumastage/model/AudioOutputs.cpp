/*
 * Lists the system's audio outputs as identifier and shown-name pairs. Each name comes from
 * outsideExcerpt and then has control characters and line or paragraph separators turned into
 * spaces, so it fits on one line.
 */
#include "AudioOutputs.h"

#include "OutsideText.h"

#include <QAudioDevice>
#include <QMediaDevices>

QList<AudioDeviceInfo> availableAudioOutputDevices()
{
    QList<AudioDeviceInfo> result;
    for (const QAudioDevice &device : QMediaDevices::audioOutputs()) {
        const QString id = QString::fromUtf8(device.id());
        const QString name = audioOutputShownName(device.description());
        // An entry is kept only with both a non-empty identifier (the device's id bytes read as
        // UTF-8) and a non-empty shown name.
        if (id.isEmpty() || name.isEmpty())
            continue;
        result.append({id, name});
    }
    return result;
}

QString audioOutputShownName(const QString &description)
{
    QString line = outsideExcerpt(description);
    for (QChar &character : line) {
        // Characters are replaced one for one, not removed, so the excerpt keeps its length; a tab
        // is a control character and becomes one space.
        if (character.category() == QChar::Other_Control || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = QLatin1Char(' ');
    }
    return line;
}
