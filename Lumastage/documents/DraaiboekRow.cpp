#include "DraaiboekRow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace {

// The duration's whole seconds, truncated toward zero. A duration the model never holds (not finite, or
// beyond the 64-bit range) is written as 0 or the nearest representable value rather than overflowing.
qint64 wholeSeconds(double duration)
{
    if (!std::isfinite(duration))
        return 0;
    const double truncated = std::trunc(duration);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (truncated >= limit)
        return std::numeric_limits<qint64>::max();
    if (truncated < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(truncated);
}

QString rowType(CueType type, DraaiboekRowTarget target)
{
    switch (type) {
    case CueType::instart:
        return QStringLiteral("Instart");
    case CueType::talk:
        return QStringLiteral("Spreektijd");
    case CueType::countdown:
        return QStringLiteral("Countdown");
    case CueType::playlist:
        return target == DraaiboekRowTarget::server ? QStringLiteral("Overig") : QStringLiteral("Playlist");
    }
    return QStringLiteral("Spreektijd");
}

bool isLowerThird(const MediaItem &item, DraaiboekRowTarget target)
{
    if (!item.isTemplate)
        return false;
    if (target == DraaiboekRowTarget::server)
        return item.mediaName == QLatin1String("LT_ENKEL") || item.mediaName == QLatin1String("LT_DUBBEL");
    return item.mediaName.contains(QLatin1String("enkel"), Qt::CaseInsensitive) ||
           item.mediaName.contains(QLatin1String("dubbel"), Qt::CaseInsensitive);
}

} // namespace

DraaiboekRow makeDraaiboekRow(const Cue &cue, DraaiboekRowTarget target)
{
    const qint64 seconds = wholeSeconds(cue.duration);
    DraaiboekRow row;
    row.type = rowType(cue.cueType, target);
    row.title = cue.title;
    // C++ division truncates toward zero and the remainder takes the dividend's sign, as the row wants.
    row.durationMin = QString::number(seconds / 60);
    row.durationSec = QString::number(seconds % 60);
    // A row carries one speaker: later lower thirds of the cue are not written.
    for (const MediaItem &item : cue.mediaItems) {
        if (!isLowerThird(item, target))
            continue;
        row.speaker = item.templateData.value(QStringLiteral("text"));
        row.subtitle = item.templateData.value(QStringLiteral("subtitle"));
        break;
    }
    row.prompter = cue.prompterScript;
    row.notes = cue.notes;
    row.autoAdvance = cue.autoAdvance;
    return row;
}

QJsonObject draaiboekRowJson(const DraaiboekRow &row)
{
    return QJsonObject{
        {QStringLiteral("type"), row.type},
        {QStringLiteral("title"), row.title},
        {QStringLiteral("durationMin"), row.durationMin},
        {QStringLiteral("durationSec"), row.durationSec},
        {QStringLiteral("speaker"), row.speaker},
        {QStringLiteral("subtitle"), row.subtitle},
        {QStringLiteral("prompter"), row.prompter},
        {QStringLiteral("notes"), row.notes},
        {QStringLiteral("autoAdvance"), row.autoAdvance},
    };
}

QByteArray draaiboekDocumentJson(const QString &showName, const QList<Cue> &cues)
{
    QJsonArray rows;
    for (const Cue &cue : cues)
        rows.append(draaiboekRowJson(makeDraaiboekRow(cue, DraaiboekRowTarget::server)));
    const QJsonObject document{{QStringLiteral("showName"), showName}, {QStringLiteral("rows"), rows}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}
