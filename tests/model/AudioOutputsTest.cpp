#include "model/AudioOutputs.h"
#include "sound/SoundServerLink.h"

#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

void PrintTo(const AudioDeviceInfo &info, std::ostream *out)
{
    *out << info.id.toStdString() << " (" << info.name.toStdString() << ")";
}

namespace {

// Names of the sound server's sinks or sources, as `pactl list short` gives them.
QSet<QString> pactlNames(const QString &kind)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), kind});
    pactl.waitForFinished(30000);
    QSet<QString> names;
    for (const QByteArray &line : pactl.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 1)
            names.insert(QString::fromUtf8(fields.at(1)));
    }
    return names;
}

} // namespace

// Runs against the test session's sound server: a null output sink and an input-only null source.
TEST(AudioOutputsTest, ListsEveryOutputSinkAndNoInputOnlySource)
{
    const QSet<QString> sinks = pactlNames(QStringLiteral("sinks"));
    const QSet<QString> sources = pactlNames(QStringLiteral("sources"));
    ASSERT_TRUE(sinks.contains(QStringLiteral("lumastage_null")))
        << "sound server of the test session missing";
    ASSERT_TRUE(sources.contains(QStringLiteral("lumastage_null_source")));

    // As the program does at its start: the sound server's outputs are known before anything asks.
    SoundServerLink::instance().waitForFirstOutcome(SoundServerLink::firstListBoundMs);
    const QList<AudioDeviceInfo> outputs = availableAudioOutputDevices();
    EXPECT_TRUE(outputs.contains(
        AudioDeviceInfo{QStringLiteral("lumastage_null"), QStringLiteral("Lumastage_Null_Output")}));
    QSet<QString> listedIds;
    for (const AudioDeviceInfo &output : outputs) {
        SCOPED_TRACE(output.id.toStdString());
        EXPECT_FALSE(output.name.isEmpty());
        EXPECT_FALSE(sources.contains(output.id));
        listedIds.insert(output.id);
    }
    EXPECT_EQ(listedIds, sinks);
    EXPECT_EQ(listedIds.size(), outputs.size());
}

// Whatever a sound server's description holds, the list shows one short line of it, markup as plain text.
TEST(AudioOutputsTest, ShowsADescriptionAsOneShortLine)
{
    const QString long10k = QString(10000, QLatin1Char('x'));
    struct Case {
        QString description;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("Studio HDMI"), QStringLiteral("Studio HDMI")},
        {QStringLiteral("Links\tRechts"), QStringLiteral("Links Rechts")},
        {QStringLiteral("Eerste\nTweede\r\nDerde"), QStringLiteral("Eerste Tweede  Derde")},
        {QStringLiteral("<b>vet</b> <img src=\"file:///dev/zero\">"),
         QStringLiteral("<b>vet</b> <img src=\"file:///dev/zero\">")},
        {long10k, QString(80, QLatin1Char('x')) + QStringLiteral("\u2026")},
    };
    for (const Case &test : cases)
        EXPECT_EQ(audioOutputShownName(test.description), test.shown)
            << test.description.left(40).toStdString();
}
