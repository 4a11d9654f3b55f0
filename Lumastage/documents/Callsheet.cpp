/*
 * Builds the printable callsheet as one HTML string with an embedded style sheet. The parts come
 * in a fixed order: a header with the show name, planned span, version and stamp, then statistic
 * blocks, cards for enabled devices, and tables for the cue overview, instarts, playlists, media
 * items, speakers, prompter texts and device commands. Each table after the overview appears only
 * when some cue feeds it. The small helpers in the anonymous namespace produce cells, table
 * openings, badges and labels. Speakers come from lower-third templates through cueSpeakers and
 * are de-duplicated for the whole show by uniqueSpeakers. Planned clock times are the start plus a
 * running sum of cue durations.
 */
#include "Callsheet.h"

#include "model/TextRendering.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <cmath>

namespace {

// The placeholder for a cell with nothing to show: no speakers, no parameter, no target device, no
// template data. The spaced form separates parts inside one heading or cell.
const QString emDash = QStringLiteral("\u2014");
const QString spacedEmDash = QStringLiteral(" \u2014 ");

// The document is printed through a text renderer that draws a subset of CSS: no flex boxes (the
// statistics and device cards stack as short lists), no borders, padding, backgrounds that span margins
// or rounded corners around paragraphs, divisions and inline spans, no margins on a division that only
// holds divisions, no zebra rows, and a cell carrying an inline style loses the borders a rule gave it.
// The rules below stay inside what it draws: spacing sits on the innermost blocks, sections are set
// apart by large, spaced headings instead of rules, and the tables get a light grid from the table's
// own border settings, which the renderer draws around every cell whatever its inline style.
const char *const styleSheet = R"css(
* { margin: 0; padding: 0; box-sizing: border-box; }
body { font-family: -apple-system, "Helvetica Neue", Arial, sans-serif; font-size: 10px; color: #1a1a1a;
       padding: 30px; line-height: 1.4; }
.header { padding-bottom: 12px; margin-bottom: 16px; }
.header h1 { font-size: 24px; font-weight: 700; margin-bottom: 4px; }
.header-meta { font-size: 10px; color: #555; margin-bottom: 18px; }
.version-badge { color: #ffffff; background-color: #1a1a1a; font-weight: 600; font-size: 10px; }
.stats { margin-bottom: 16px; }
.stat { margin-bottom: 6px; }
.stat-value { font-size: 16px; font-weight: 700; line-height: 1.1; }
.stat-label { font-size: 8px; text-transform: uppercase; color: #888; letter-spacing: 0.5px; }
.section-title { font-size: 13px; font-weight: 700; text-transform: uppercase; letter-spacing: 1px;
                 padding: 6px 0; margin: 18px 0 8px 0; color: #333; }
table { width: 100%; border-collapse: collapse; border-width: 1px; border-style: solid; border-color: #dddddd;
        font-size: 9px; margin-bottom: 12px; }
th { color: #ffffff; background-color: #2a2a2a; padding: 5px 6px; text-align: left; font-weight: 600;
     font-size: 8px; text-transform: uppercase; letter-spacing: 0.5px; }
td { padding: 4px 6px; border: 1px solid #dddddd; vertical-align: top; }
.type-instart, .type-talk, .type-countdown, .type-playlist { color: #ffffff; font-size: 8px; font-weight: 600; }
.type-instart { background-color: #0ea5e9; }
.type-talk { background-color: #22c55e; }
.type-countdown { background-color: #f97316; }
.type-playlist { background-color: #6366f1; }
.mono { font-family: "SF Mono", Menlo, monospace; font-size: 8px; color: #666; }
.notes { font-size: 8px; color: #777; }
.prompter-text { font-size: 8px; color: #555; font-style: italic; white-space: pre-wrap; }
.template-data { font-size: 7px; color: #888; }
.check { color: #22c55e; font-weight: bold; }
.devices-grid { margin-bottom: 12px; }
.device-card { padding: 6px 10px; font-size: 9px; margin-top: 10px; }
.device-name { font-weight: 600; }
.device-type { font-size: 8px; color: #888; text-transform: uppercase; }
.device-ip { font-family: "SF Mono", monospace; font-size: 8px; color: #666; }
.footer { margin-top: 24px; padding-top: 8px; font-size: 8px; color: #aaa; text-align: center; }
)css";

// One-based and zero-padded to at least two digits: index 0 gives "01", index 11 gives "12", index
// 99 gives "100".
QString cueNumber(qsizetype index)
{
    // The cast to long long matches %lld whatever width qsizetype has on the platform.
    return QString::asprintf("%02lld", static_cast<long long>(index + 1));
}

// One-based without padding; used for playlist clips, speaker rows and cue headings.
QString plainNumber(qsizetype index)
{
    return QString::number(index + 1);
}

// Converted to local time before formatting, and seconds are dropped: 20:00:00 plus 95 seconds
// prints as 20:01.
QString timeOfDay(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// A planned time: the start moved on by a number of seconds (a sum of cue durations).
QDateTime plannedAt(const QDateTime &start, double offsetSeconds)
{
    // A non-finite or absurd sum cannot be placed on a clock; the start itself is the least wrong time.
    if (!std::isfinite(offsetSeconds) || std::abs(offsetSeconds) > 1e12)
        return start;
    // Milliseconds rounded to the nearest whole: an offset of 90.4 s moves the start by 90400 ms.
    // The 1e12 bound keeps the product near 1e15, well inside 64 bits.
    return start.addMSecs(std::llround(offsetSeconds * 1000.0));
}

// Cuts at grapheme boundaries rather than code units, so a letter or emoji built from several code
// points is never split. Each boundary found counts one grapheme. A text shorter than count,
// including an empty one, runs out of boundaries and comes back whole. With count 0 the loop never
// runs, the finder stays at position 0, and an empty string results.
QString firstGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        if (finder.toNextBoundary() < 0)
            return text;
        ++seen;
    }
    // position() is checked again so that a finder left without a valid position returns the whole
    // text instead of a negative cut.
    return finder.position() < 0 ? text : text.left(finder.position());
}

// Gives the device-type line printed on each device card. A value outside the listed cases falls
// through to an empty label.
QString deviceTypeLabel(DeviceType type)
{
    switch (type) {
    case DeviceType::casparCG:
        return QStringLiteral("CasparCG");
    case DeviceType::atem:
        return QStringLiteral("ATEM");
    case DeviceType::cerebrum:
        return QStringLiteral("Cerebrum");
    case DeviceType::kFrame:
        return QStringLiteral("K-Frame");
    case DeviceType::autoscript:
        return QStringLiteral("Autoscript");
    case DeviceType::localOutput:
        return QStringLiteral("Lokale Output");
    }
    return {};
}

// Pairs a class from the .type-* rules with the word printed in the badge. Both point at string
// literals, so the pointers stay valid after the function returns.
struct Badge {
    const char *cssClass;
    const char *text;
};

// Each cue type maps to its own coloured badge class. An unlisted value gets an empty class and
// text, which prints an unstyled, empty span.
Badge cueTypeBadge(CueType type)
{
    switch (type) {
    case CueType::instart:
        return {"type-instart", "INSTART"};
    case CueType::talk:
        return {"type-talk", "SPREEKTIJD"};
    case CueType::countdown:
        return {"type-countdown", "COUNTDOWN"};
    case CueType::playlist:
        return {"type-playlist", "PLAYLIST"};
    }
    return {"", ""};
}

// Only input-selecting actions and raw commands carry a parameter; the other actions print an em
// dash. For example, setAuxSource with outputIndex 2 and inputIndex 5 gives "AUX 2 → Input 5". The
// raw command is escaped here because the caller inserts the result into the mono cell unescaped.
QString commandParameter(const DeviceCommand &command)
{
    switch (command.action) {
    case DeviceCommandAction::setProgramInput:
    case DeviceCommandAction::setPreviewInput:
        return QStringLiteral("Input ") + QString::number(command.inputIndex);
    case DeviceCommandAction::setAuxSource:
        return QStringLiteral("AUX ") + QString::number(command.outputIndex) +
               QStringLiteral(" \u2192 Input ") + QString::number(command.inputIndex);
    case DeviceCommandAction::rawCommand:
        return htmlEscape(command.rawCommand);
    case DeviceCommandAction::cut:
    case DeviceCommandAction::autoTransition:
    case DeviceCommandAction::kFrameSetXPT:
    case DeviceCommandAction::kFrameRecall:
        break;
    }
    return emDash;
}

// Looks the target up by id in the full device list, disabled devices included, and the first
// match wins. A command without a target, or with an id that matches no device, prints an em dash.
QString commandDeviceName(const DeviceCommand &command, const QList<Device> &devices)
{
    if (!command.targetDeviceID)
        return emDash;
    for (const Device &device : devices) {
        if (device.id == *command.targetDeviceID)
            return htmlEscape(device.name);
    }
    return emDash;
}

// QMap iterates in key order, so the pairs print sorted by key: {text: A, subtitle: B} gives
// "subtitle=B, text=A". The joined string is escaped as a whole, so markup characters in keys and
// values print as text.
QString templateDataText(const QMap<QString, QString> &data)
{
    if (data.isEmpty())
        return emDash;
    QStringList pairs;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        pairs.append(it.key() + QLatin1Char('=') + it.value());
    return htmlEscape(pairs.join(QStringLiteral(", ")));
}

// The renderer shares out spare width evenly over the columns, so a running-number column is held narrow.
QString headerCell(const char *header)
{
    const QString text = QString::fromUtf8(header);
    // Only a header that is exactly "#" is narrowed to 8%; every other header takes an even share
    // of the width.
    return (text == QLatin1String("#") ? QStringLiteral("<th width=\"8%\">") : QStringLiteral("<th>")) +
           text + QStringLiteral("</th>");
}

// The opening of a table and its header row of th cells; the body rows follow, then tableEnd.
QString tableStart(std::initializer_list<const char *> headers)
{
    // The width attribute is given next to the CSS width: 100% rule.
    QString html = QStringLiteral("<table width=\"100%\">\n<tr>");
    for (const char *header : headers)
        html += headerCell(header);
    return html + QStringLiteral("</tr>\n");
}

const QString tableEnd = QStringLiteral("</table>\n");

QString cell(const QString &content)
{
    return QStringLiteral("<td>") + content + QStringLiteral("</td>");
}

QString boldCell(const QString &content)
{
    // Per the note on the style sheet, the inline style drops the rule's cell borders, but the
    // grid from the table's own border settings still shows.
    return QStringLiteral("<td style=\"font-weight:600\">") + content + QStringLiteral("</td>");
}

QString classCell(const char *cssClass, const QString &content)
{
    return QStringLiteral("<td class=\"") + QString::fromUtf8(cssClass) + QStringLiteral("\">") + content +
           QStringLiteral("</td>");
}

QString sectionTitle(const QString &title)
{
    return QStringLiteral("<div class=\"section-title\">") + title + QStringLiteral("</div>\n");
}

// The spacing sits inline on the paragraph, the innermost block, which the renderer does space.
QString cueHeading(const QString &content)
{
    return QStringLiteral("<p style=\"font-weight:600; margin: 8px 0 4px 0;\">") + content +
           QStringLiteral("</p>\n");
}

// A linear scan. It runs once per cue type for the statistics and again to decide whether the
// instart section appears.
qsizetype countOfType(const QList<Cue> &cues, CueType type)
{
    return std::count_if(cues.cbegin(), cues.cend(), [type](const Cue &cue) { return cue.cueType == type; });
}

// The value is stacked above its label. The label is a literal from this file and is inserted
// without escaping.
QString stat(const QString &value, const char *label)
{
    return QStringLiteral("<div class=\"stat\"><div class=\"stat-value\">") + value +
           QStringLiteral("</div><div class=\"stat-label\">") + QString::fromUtf8(label) +
           QStringLiteral("</div></div>\n");
}

} // namespace

// Counts only template items whose lower-cased media name contains a marker; containment means a
// name such as "LowerThird_Dubbel" matches. The name is the "text" entry and the subtitle is the
// "subtitle" entry. A missing key yields an empty string, so an item without a name is skipped,
// while an empty subtitle is kept.
QList<CallsheetSpeaker> cueSpeakers(const Cue &cue)
{
    static const QStringList lowerThirdMarkers{QStringLiteral("enkel"), QStringLiteral("single"),
                                               QStringLiteral("dubbel"), QStringLiteral("double")};
    QList<CallsheetSpeaker> speakers;
    for (const MediaItem &item : cue.mediaItems) {
        if (!item.isTemplate)
            continue;
        const QString template_ = item.mediaName.toLower();
        const bool isLowerThird =
            std::any_of(lowerThirdMarkers.cbegin(), lowerThirdMarkers.cend(),
                        [&](const QString &marker) { return template_.contains(marker); });
        if (!isLowerThird)
            continue;
        CallsheetSpeaker speaker{item.templateData.value(QStringLiteral("text")),
                                 item.templateData.value(QStringLiteral("subtitle"))};
        if (!speaker.name.isEmpty())
            speakers.append(speaker);
    }
    return speakers;
}

QList<CallsheetSpeaker> uniqueSpeakers(const QList<CallsheetSpeaker> &speakers)
{
    // Only spaces and tabs are trimmed; other whitespace such as a newline stays part of the key.
    // For example, " Anna " and "anna\t" share the key "anna", and the first keeps its own casing
    // and subtitle.
    const auto isBlank = [](QChar ch) { return ch == QLatin1Char(' ') || ch == QLatin1Char('\t'); };
    QSet<QString> seen;
    QList<CallsheetSpeaker> unique;
    for (const CallsheetSpeaker &speaker : speakers) {
        const QString lowered = speaker.name.toLower();
        qsizetype begin = 0;
        qsizetype end = lowered.size();
        while (begin < end && isBlank(lowered.at(begin)))
            ++begin;
        while (end > begin && isBlank(lowered.at(end - 1)))
            --end;
        const QString key = lowered.mid(begin, end - begin);
        // A name made only of spaces and tabs leaves an empty key and is dropped, like any repeat
        // of a key already seen.
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(speaker);
    }
    return unique;
}

// Builds the whole document as one string in a single pass.
QString buildCallsheetHTML(const QString &showName, qint64 callsheetVersion, const QList<Cue> &cues,
                           const QList<Device> &devices, const std::optional<QDateTime> &plannedShowStartTime,
                           const QDateTime &generatedAt)
{
    // Formatted once, so the header and the footer carry the same stamp.
    const QString stamp = generatedAt.toLocalTime().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
    const QString version = QString::number(callsheetVersion);

    // The sum of all cue durations drives the planned end time, the total-duration statistic and
    // the overview's end row.
    double totalSeconds = 0;
    for (const Cue &cue : cues)
        totalSeconds += cue.duration;

    QList<CallsheetSpeaker> allSpeakers;
    for (const Cue &cue : cues)
        allSpeakers += cueSpeakers(cue);
    // The speakers are de-duplicated across the whole show once; the count feeds the statistic and
    // the speaker section.
    const QList<CallsheetSpeaker> showSpeakers = uniqueSpeakers(allSpeakers);

    QString html;
    // Only a capacity hint: 16 KiB for the fixed parts plus 1 KiB per cue. A longer document
    // simply grows the string.
    html.reserve(16384 + cues.size() * 1024);

    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<style>");
    html += QString::fromUtf8(styleSheet);
    html += QStringLiteral("</style>\n</head>\n<body>\n");

    // Header
    html += QStringLiteral("<div class=\"header\">\n<h1>") + htmlEscape(showName) + QStringLiteral("</h1>\n");
    html += QStringLiteral("<div class=\"header-meta\"><span>Broadcast Callsheet / Draaiboek");
    if (plannedShowStartTime) {
        // The span runs from the start to the start plus the total duration: starting at 19:30
        // with cues of 600 s and 1200 s gives "19:30 – 20:00".
        html += QStringLiteral(" &nbsp;|&nbsp; Gepland: ") + timeOfDay(*plannedShowStartTime) +
                QStringLiteral(" \u2013 ") + timeOfDay(plannedAt(*plannedShowStartTime, totalSeconds));
    }
    html += QStringLiteral("</span>\n<span><span class=\"version-badge\">v") + version +
            QStringLiteral("</span> &nbsp; ") + stamp + QStringLiteral("</span></div>\n</div>\n");

    // Statistics
    html += QStringLiteral("<div class=\"stats\">\n");
    html += stat(QString::number(cues.size()), "Cues");
    html += stat(formatDuration(totalSeconds), "Totale Duur");
    html += stat(QString::number(countOfType(cues, CueType::instart)), "Instarts");
    html += stat(QString::number(countOfType(cues, CueType::talk)), "Spreektijd");
    html += stat(QString::number(countOfType(cues, CueType::countdown)), "Countdowns");
    html += stat(QString::number(countOfType(cues, CueType::playlist)), "Playlists");
    html += stat(QString::number(showSpeakers.size()), "Sprekers");
    html += QStringLiteral("</div>\n");

    // Devices
    if (!devices.isEmpty()) {
        html += QStringLiteral("<div class=\"devices-grid\">\n");
        for (const Device &device : devices) {
            if (!device.isEnabled)
                continue;
            html += QStringLiteral("<div class=\"device-card\"><div class=\"device-name\">") +
                    htmlEscape(device.name) + QStringLiteral("</div><div class=\"device-type\">") +
                    deviceTypeLabel(device.deviceType) + QStringLiteral("</div><div class=\"device-ip\">") +
                    htmlEscape(device.host) + QLatin1Char(':') + QString::number(device.port) +
                    QStringLiteral("</div></div>\n");
        }
        html += QStringLiteral("</div>\n");
    }

    // Cue overview
    html += sectionTitle(QStringLiteral("Cue Overzicht"));
    {
        // Built by hand instead of through tableStart because the Tijd column exists only with a
        // planned start.
        html += QStringLiteral("<table width=\"100%\">\n<tr>") + headerCell("#");
        if (plannedShowStartTime)
            html += QStringLiteral("<th>Tijd</th>");
        html += QStringLiteral("<th>Type</th><th>Titel</th><th>Spreker(s)</th><th>Notes</th></tr>\n");
        double offsetSeconds = 0;
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const Cue &cue = cues.at(i);
            html += QStringLiteral("<tr>") + boldCell(cueNumber(i));
            // The time is read before this cue's duration is added, so each row shows when the cue
            // begins: durations of 300 s and 600 s from 20:00 give 20:00 and 20:05, and the end
            // row shows 20:15.
            if (plannedShowStartTime) {
                html += QStringLiteral("<td class=\"mono\" style=\"font-weight:600\">") +
                        timeOfDay(plannedAt(*plannedShowStartTime, offsetSeconds)) + QStringLiteral("</td>");
            }
            offsetSeconds += cue.duration;
            const Badge badge = cueTypeBadge(cue.cueType);
            html += QStringLiteral("<td><span class=\"") + QString::fromUtf8(badge.cssClass) +
                    QStringLiteral("\">") + QString::fromUtf8(badge.text) + QStringLiteral("</span></td>");
            html += cell(htmlEscape(cue.title));
            QStringList names;
            for (const CallsheetSpeaker &speaker : cueSpeakers(cue))
                names.append(htmlEscape(speaker.name));
            html += cell(names.isEmpty() ? emDash : names.join(QStringLiteral(", ")));
            // Notes are cut to 100 graphemes before escaping, so the cut can never split an entity
            // such as &amp;.
            html += classCell("notes", htmlEscape(firstGraphemes(cue.notes, 100)));
            html += QStringLiteral("</tr>\n");
        }
        // The closing row appears only with a planned start and shows the start plus the total
        // duration.
        if (plannedShowStartTime) {
            html += QStringLiteral("<tr style=\"background:#f0f0f0; font-weight:600;\"><td></td>"
                                   "<td class=\"mono\">") +
                    timeOfDay(plannedAt(*plannedShowStartTime, totalSeconds)) +
                    QStringLiteral("</td><td colspan=\"3\">EINDE SHOW (gepland)</td></tr>\n");
        }
        html += tableEnd;
    }

    // Instarts
    if (countOfType(cues, CueType::instart) > 0) {
        html += sectionTitle(QStringLiteral("Instarts"));
        // Rows keep the overall cue index, so the numbers match the cue overview.
        html += tableStart({"#", "Titel", "Media File", "Duur", "Video End", "Preload"});
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const Cue &cue = cues.at(i);
            if (cue.cueType != CueType::instart)
                continue;
            // Any end action other than freeze prints "Stop". The preload cell holds a check mark
            // only when preloadNext is set.
            html += QStringLiteral("<tr>") + boldCell(cueNumber(i)) + cell(htmlEscape(cue.title)) +
                    classCell("mono", htmlEscape(cue.mediaName)) +
                    classCell("mono", formatDuration(cue.duration)) +
                    cell(cue.videoEndAction == VideoEndAction::freeze ? QStringLiteral("Freeze")
                                                                      : QStringLiteral("Stop")) +
                    QStringLiteral("<td style=\"text-align:center\"><span class=\"check\">") +
                    (cue.preloadNext ? QStringLiteral("\u2713") : QString()) +
                    QStringLiteral("</span></td></tr>\n");
        }
        html += tableEnd;
    }

    // Playlists
    const auto isFilledPlaylist = [](const Cue &cue) {
        return cue.cueType == CueType::playlist && !cue.mediaItems.isEmpty();
    };
    if (std::any_of(cues.cbegin(), cues.cend(), isFilledPlaylist)) {
        html += sectionTitle(QStringLiteral("Playlists"));
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const Cue &cue = cues.at(i);
            if (!isFilledPlaylist(cue))
                continue;
            html += cueHeading(QStringLiteral("Cue ") + plainNumber(i) + QStringLiteral(": ") +
                               htmlEscape(cue.title) + spacedEmDash + formatDuration(cue.duration));
            html += tableStart({"#", "Clip", "Media", "Duur", "Ch-Layer"});
            for (qsizetype j = 0; j < cue.mediaItems.size(); ++j) {
                const MediaItem &item = cue.mediaItems.at(j);
                // Falls back to the local file path when the item has no media name.
                const QString media = item.mediaName.isEmpty() ? item.localMediaPath : item.mediaName;
                html += QStringLiteral("<tr>") + boldCell(plainNumber(j)) + cell(htmlEscape(item.name)) +
                        classCell("mono", htmlEscape(media)) +
                        classCell("mono", formatDuration(item.duration)) +
                        classCell("mono", QString::number(item.channel) + QLatin1Char('-') +
                                              QString::number(item.layer)) +
                        QStringLiteral("</tr>\n");
            }
            html += tableEnd;
        }
    }

    // Media items
    const auto hasItems = [](const Cue &cue) { return !cue.mediaItems.isEmpty(); };
    if (std::any_of(cues.cbegin(), cues.cend(), hasItems)) {
        html += sectionTitle(QStringLiteral("Media Items / Lower Thirds"));
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const Cue &cue = cues.at(i);
            if (!hasItems(cue))
                continue;
            html += cueHeading(QStringLiteral("Cue ") + plainNumber(i) + QStringLiteral(": ") +
                               htmlEscape(cue.title));
            html += tableStart({"Item", "Media / Template", "Ch-Layer", "Type", "Template Data"});
            for (const MediaItem &item : cue.mediaItems) {
                html += QStringLiteral("<tr>") + cell(htmlEscape(item.name)) +
                        classCell("mono", htmlEscape(item.mediaName)) +
                        classCell("mono", QString::number(item.channel) + QLatin1Char('-') +
                                              QString::number(item.layer)) +
                        cell(item.isTemplate ? QStringLiteral("Template") : QStringLiteral("Media")) +
                        classCell("template-data", templateDataText(item.templateData)) +
                        QStringLiteral("</tr>\n");
            }
            html += tableEnd;
        }
    }

    // Speakers
    if (!showSpeakers.isEmpty()) {
        html += sectionTitle(QStringLiteral("Sprekers (") + QString::number(showSpeakers.size()) +
                             QLatin1Char(')'));
        html += tableStart({"#", "Naam", "Functie / Ondertitel"});
        for (qsizetype i = 0; i < showSpeakers.size(); ++i) {
            const CallsheetSpeaker &speaker = showSpeakers.at(i);
            html += QStringLiteral("<tr>") + boldCell(plainNumber(i)) + cell(htmlEscape(speaker.name)) +
                    cell(htmlEscape(speaker.subtitle)) + QStringLiteral("</tr>\n");
        }
        html += tableEnd;
    }

    // Prompter texts
    const auto hasScript = [](const Cue &cue) { return !cue.prompterScript.isEmpty(); };
    if (std::any_of(cues.cbegin(), cues.cend(), hasScript)) {
        html += sectionTitle(QStringLiteral("Prompter Teksten"));
        html += tableStart({"#", "Cue", "Prompter Tekst"});
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const Cue &cue = cues.at(i);
            if (!hasScript(cue))
                continue;
            html += QStringLiteral("<tr>") + boldCell(cueNumber(i)) + cell(htmlEscape(cue.title)) +
                    classCell("prompter-text", htmlEscape(cue.prompterScript)) + QStringLiteral("</tr>\n");
        }
        html += tableEnd;
    }

    // Device commands
    const auto hasCommands = [](const Cue &cue) { return !cue.deviceCommands.isEmpty(); };
    if (std::any_of(cues.cbegin(), cues.cend(), hasCommands)) {
        html += sectionTitle(QStringLiteral("Device Commands"));
        html += tableStart({"Cue", "Actie", "Input / Parameter", "Device"});
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const Cue &cue = cues.at(i);
            // One row per command. The cue number and title repeat for each command of the same
            // cue. The action label from toString is inserted without escaping.
            for (const DeviceCommand &command : cue.deviceCommands) {
                html += QStringLiteral("<tr>") +
                        boldCell(cueNumber(i) + spacedEmDash + htmlEscape(cue.title)) +
                        cell(toString(command.action)) + classCell("mono", commandParameter(command)) +
                        cell(commandDeviceName(command, devices)) + QStringLiteral("</tr>\n");
            }
        }
        html += tableEnd;
    }

    // Footer
    html += QStringLiteral("<div class=\"footer\">Gegenereerd door Lumastage \u2014 ") + stamp +
            spacedEmDash + QStringLiteral("versie ") + version + QStringLiteral("</div>\n</body>\n</html>\n");
    return html;
}
