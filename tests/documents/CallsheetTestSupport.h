// Builds shows for the callsheet tests and reads documents back through real parsers and tools.
#pragma once

#include "model/Cue.h"
#include "model/Device.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Readable QString values in GoogleTest failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace callsheet_test {

inline Cue makeCue(const QString &title, CueType type, double durationSeconds = 0)
{
    Cue cue;
    cue.title = title;
    cue.cueType = type;
    cue.duration = durationSeconds;
    return cue;
}

inline MediaItem lowerThird(const QString &templateName, const QString &name, const QString &subtitle)
{
    MediaItem item;
    item.name = QStringLiteral("LT ") + name;
    item.mediaName = templateName;
    item.isTemplate = true;
    item.templateData = {{QStringLiteral("text"), name}, {QStringLiteral("subtitle"), subtitle}};
    return item;
}

inline Device makeDevice(const QString &name, DeviceType type, const QString &host, qint64 port,
                         bool enabled = true)
{
    Device device;
    device.name = name;
    device.deviceType = type;
    device.host = host;
    device.port = port;
    device.isEnabled = enabled;
    return device;
}

// Runs a tool to its end; a missing tool or a failed run fails the test loudly.
inline QByteArray runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << program.toStdString() << " did not start: " << process.errorString().toStdString();
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// The document's structure as Python's HTML parser reads it (see callsheet_structure.py).
QJsonObject parseCallsheet(const QString &html);

// The section whose title is `title`; an empty object when there is none.
QJsonObject section(const QJsonObject &document, const QString &title);
QStringList sectionTitles(const QJsonObject &document);

// The texts of a table's cells, row by row (the header row first).
QList<QStringList> rowTexts(const QJsonObject &block);

// The blocks (an optional paragraph and its table) of a section.
inline QJsonArray blocks(const QJsonObject &section)
{
    return section.value(QStringLiteral("blocks")).toArray();
}

} // namespace callsheet_test
