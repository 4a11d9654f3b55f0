/*
 * Turns a rundown JSON document into a ConvertedRundown. convertRundownJSON checks the top-level
 * shape, reads the show name and two optional local times, then hands each row to cueFromRow,
 * which gives no cue for a row without content. The row fields are read through lenient readers
 * (stringOr, firstString, durationPart, autoAdvanceOf), so a field of the wrong JSON type takes a
 * default instead of refusing the document. Each speaker becomes a lower-third item through
 * makeLowerThirdItem. The count of cues kept so far is passed along, so cues with no title and no
 * speaker get a running "Cue n" name.
 */
#include "ConvertedRundown.h"

#include "model/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

namespace {

// A tag equal to this counts as no chosen template, so makeLowerThirdItem picks the template by
// the function line instead.
const QString defaultTemplateTag = QStringLiteral("\u2014 LT");

// One speaker as read from a row, before it becomes a lower-third item; only speakers with a
// non-empty name are kept.
struct RowSpeaker {
    QString name;
    QString function;
    QString tag;
};

QString stringOr(const QJsonObject &object, const QString &key, const QString &fallback = {})
{
    // A number, null, array or missing key gives the fallback, not its text; "title": 5 reads as
    // empty.
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

// The first key that holds a string wins; an empty string counts as given.
QString firstString(const QJsonObject &object, const QString &first, const QString &second)
{
    const QJsonValue value = object.value(first);
    if (value.isString())
        return value.toString();
    return stringOr(object, second);
}

// Decimal digits with an optional sign, nothing else; a number that does not fit 64 bits gives nothing.
std::optional<qint64> integerText(const QString &text)
{
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        position = 1;
    }
    // An empty text or a lone sign has no digits and gives nothing.
    if (position == text.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range includes the smallest 64-bit value.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; position < text.size(); ++position) {
        const QChar c = text.at(position);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // value * 10 - digit stays at or above lowest exactly when value is at least (lowest +
        // digit) / 10; C++ rounds that negative quotient toward zero, which is upward, as the
        // integer bound needs.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // Only the smallest value has no positive counterpart: "9223372036854775808" reaches lowest
    // here and gives nothing, while "-9223372036854775808" returned it above.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

// Minutes or seconds: a text of decimal digits or a whole JSON number; anything else counts as 0.
qint64 durationPart(const QJsonValue &value)
{
    // Text such as "1.5", " 5" or "" has no integer reading and counts as 0.
    if (value.isString())
        return integerText(value.toString()).value_or(0);
    if (value.isDouble())
        return JsonReader::integerOf(value).value_or(0);
    return 0;
}

bool autoAdvanceOf(const QJsonValue &value)
{
    // Only JSON true or the number 1 turn it on; the text "1", the number 2 and null give false.
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() == 1;
    return false;
}

std::optional<QDateTime> localMoment(const QString &text)
{
    // The pattern is all digits and fixed separators, so the parse does not depend on the locale.
    const QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    // A text that does not match the pattern in full, or names an impossible date or time, gives
    // no value.
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

// Several speakers in "speakers" replace the row's own speaker fields; nameless ones are dropped.
QList<RowSpeaker> rowSpeakers(const QJsonObject &row, QString &rowSpeaker, const QString &rowFunction)
{
    QList<RowSpeaker> speakers;
    const QJsonValue list = row.value(QStringLiteral("speakers"));
    // The list counts only when it is a non-empty array whose elements are all objects; a single
    // non-object element makes the whole list ignored in favour of the row's own speaker.
    bool listOfObjects = list.isArray() && !list.toArray().isEmpty();
    if (listOfObjects) {
        for (const QJsonValue &element : list.toArray())
            listOfObjects = listOfObjects && element.isObject();
    }
    if (listOfObjects) {
        for (const QJsonValue &element : list.toArray()) {
            const QJsonObject object = element.toObject();
            RowSpeaker speaker{stringOr(object, QStringLiteral("name")),
                               stringOr(object, QStringLiteral("func")),
                               stringOr(object, QStringLiteral("ltTag"))};
            if (!speaker.name.isEmpty())
                speakers.append(speaker);
        }
        // The row's speaker is replaced by the first kept name, or emptied when every listed
        // speaker was nameless; cueFromRow's empty-row test and title choice then use this value.
        rowSpeaker = speakers.isEmpty() ? QString() : speakers.first().name;
        return speakers;
    }
    // The fallback speaker has no tag, so makeLowerThirdItem picks its default template.
    if (!rowSpeaker.isEmpty())
        speakers.append(RowSpeaker{rowSpeaker, rowFunction, QString()});
    return speakers;
}

CueType cueTypeOf(const QString &typeText)
{
    // Compared case-insensitively; any other text, the empty one included, gives a talk cue.
    const QString lower = typeText.toLower();
    if (lower == QStringLiteral("instart"))
        return CueType::instart;
    if (lower == QStringLiteral("countdown"))
        return CueType::countdown;
    return CueType::talk;
}

std::optional<Cue> cueFromRow(const QJsonObject &row, RundownSource source, qsizetype cuesMadeSoFar)
{
    const QString title = stringOr(row, QStringLiteral("title"));
    const qint64 minutes = durationPart(row.value(QStringLiteral("durationMin")));
    const qint64 seconds = durationPart(row.value(QStringLiteral("durationSec")));
    const QString prompter = stringOr(row, QStringLiteral("prompter"));
    const QString notes = stringOr(row, QStringLiteral("notes"));
    QString speaker = stringOr(row, QStringLiteral("speaker"));
    const QString function = firstString(row, QStringLiteral("speakerFunc"), QStringLiteral("subtitle"));
    // Must run before the empty-row test and the title choice, because a speakers list can replace
    // `speaker`.
    const QList<RowSpeaker> speakers = rowSpeakers(row, speaker, function);

    // A row holding only a media name, a local path, a type or auto-advance still counts as empty
    // and is skipped.
    if (title.isEmpty() && speaker.isEmpty() && prompter.isEmpty() && notes.isEmpty() && minutes == 0 &&
        seconds == 0)
        return std::nullopt;

    Cue cue;
    // No title but speaker "Anna" gives the title "Anna"; neither gives "Cue 3" when two cues were
    // kept before, whatever the number of rows skipped.
    if (!title.isEmpty())
        cue.title = title;
    else if (!speaker.isEmpty())
        cue.title = speaker;
    else
        cue.title = QStringLiteral("Cue ") + QString::number(cuesMadeSoFar + 1);
    // In floating point: minutes of any 64-bit size cannot overflow, they only grow large.
    cue.duration = double(minutes) * 60.0 + double(seconds);
    cue.notes = notes;
    cue.cueType = cueTypeOf(stringOr(row, QStringLiteral("type")));
    cue.autoAdvance = autoAdvanceOf(row.value(QStringLiteral("autoAdvance")));
    // The fields from here on are set to fixed values that do not depend on the row, whatever
    // Cue's own defaults are.
    cue.videoEndAction = VideoEndAction::freeze;
    cue.scheduledStartTime.reset();
    cue.targetDeviceID.reset();
    cue.channel = 1;
    cue.layer = 10;
    cue.mediaName = stringOr(row, QStringLiteral("mediaName"));
    // Each source prefers its own key and falls back to the other; an empty string under the
    // preferred key still wins.
    cue.localMediaPath =
        source == RundownSource::file
            ? firstString(row, QStringLiteral("localPath"), QStringLiteral("localMediaPath"))
            : firstString(row, QStringLiteral("localMediaPath"), QStringLiteral("localPath"));
    cue.localMediaLoop = false;
    // One lower-third item per kept speaker, in list order.
    for (const RowSpeaker &rowSpeaker : speakers)
        cue.mediaItems.append(makeLowerThirdItem(rowSpeaker.name, rowSpeaker.function, rowSpeaker.tag));
    cue.deviceCommands.clear();
    cue.prompterScript = prompter;
    cue.countdownBgVideo.clear();
    cue.countdownBgColor = QStringLiteral("#1a1a2e");
    cue.countdownAccentColor = QStringLiteral("#E91E63");
    cue.countdownMessage.clear();
    cue.countdownOverlay = 0.45;
    cue.preloadNext = false;
    cue.groupID.reset();
    cue.groupName.clear();
    cue.targetServer.reset();
    return cue;
}

} // namespace

MediaItem makeLowerThirdItem(const QString &name, const QString &function, const QString &tag)
{
    MediaItem item;
    item.name = name;
    // Tag "LT_CUSTOM" is used as written; an empty or default tag gives LT_DUBBEL when a function
    // line is given and LT_ENKEL when it is not.
    if (!tag.isEmpty() && tag != defaultTemplateTag)
        item.mediaName = tag;
    else
        item.mediaName = function.isEmpty() ? QStringLiteral("LT_ENKEL") : QStringLiteral("LT_DUBBEL");
    item.targetDeviceID.reset();
    item.channel = 1;
    item.layer = 20;
    item.duration = 0;
    item.isTemplate = true;
    item.templateData.insert(QStringLiteral("text"), name);
    // The subtitle key is left out entirely for a single-line item.
    if (!function.isEmpty())
        item.templateData.insert(QStringLiteral("subtitle"), function);
    item.localMediaPath.clear();
    item.localMediaLoop = false;
    item.targetServer.reset();
    return item;
}

std::optional<ConvertedRundown> convertRundownJSON(const QByteArray &bytes, RundownSource source)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // A parse error or a top-level array refuses the document.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();

    const QJsonValue rowsValue = root.value(QStringLiteral("rows"));
    if (!rowsValue.isArray())
        return std::nullopt;
    const QJsonArray rows = rowsValue.toArray();
    // One non-object row refuses the whole document, checked before any cue is built.
    for (const QJsonValue &row : rows) {
        if (!row.isObject())
            return std::nullopt;
    }

    ConvertedRundown result;
    // A missing or non-string show name takes the source's default name.
    result.showName = stringOr(root, QStringLiteral("showName"),
                               source == RundownSource::file ? QStringLiteral("Ge\u00efmporteerde Show")
                                                             : QStringLiteral("Imported Show"));

    const QString showDate = stringOr(root, QStringLiteral("showDate"));
    const QString startTime = stringOr(root, QStringLiteral("startTime"));
    // Both parts must be given; ":00" is appended, so a start time of "19:30" fits the pattern,
    // while one that already carries seconds fails it and leaves the planned start empty.
    if (!showDate.isEmpty() && !startTime.isEmpty())
        result.plannedShowStart =
            localMoment(showDate + QLatin1Char('T') + startTime + QStringLiteral(":00"));
    const QString firstCue = stringOr(root, QStringLiteral("scheduledFirstCue"));
    // This one must carry its seconds itself; nothing is appended.
    if (!firstCue.isEmpty())
        result.scheduledFirstCue = localMoment(firstCue);

    for (const QJsonValue &row : rows) {
        // The number of cues kept so far, not the row index, numbers the untitled cues.
        if (std::optional<Cue> cue = cueFromRow(row.toObject(), source, result.cues.size()))
            result.cues.append(std::move(*cue));
    }
    // A document whose rows are all empty is refused.
    if (result.cues.isEmpty())
        return std::nullopt;
    return result;
}
