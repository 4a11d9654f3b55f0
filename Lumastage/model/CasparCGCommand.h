// One playout command that the device hub renders as an AMCP PLAY line.
#pragma once

#include <QString>
#include <QUuid>

struct CasparCGCommand {
    QUuid deviceID;
    qint64 channel = 1;
    qint64 layer = 10;
    QString mediaName;

    // The line without its line end; the media name is quoted as every AMCP argument is.
    QString amcpString() const;
};
