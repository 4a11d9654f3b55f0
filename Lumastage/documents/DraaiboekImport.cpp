/*
 * Reads an exported HTML rundown page by plain text search, not by parsing the HTML. Each helper
 * finds a fixed marker such as name="x" value=" and takes the text up to the next double quote,
 * then decodes the entities. parseDraaiboekHTML cuts out the cue table body, splits it at each
 * "<tr>" and builds one cue per row that has content, with makeLowerThirdItem for the speaker.
 * loadDraaiboekHTML adds the open panel, the file read and failure reporting through the hooks.
 * importDraaiboekHTML hands the result to replaceCuesFromRundown, which halts the model's running
 * state before swapping the cues in. Because the matching is on exact text, attribute order,
 * quoting and spacing must match the markers here.
 */
#include "DraaiboekImport.h"

#include "ConvertedRundown.h"
#include "engine/CueListViewModel.h"
#include "model/Log.h"
#include "model/TextFiles.h"

namespace {

// The text from `from` up to the next double quote; none without that quote.
std::optional<QString> untilQuote(const QString &html, qsizetype from)
{
    // The value ends at the first raw quote, so it is read whole only when quotes inside it are
    // written as &quot;.
    const qsizetype end = html.indexOf(QLatin1Char('"'), from);
    if (end < 0)
        return std::nullopt;
    return html.mid(from, end - from);
}

std::optional<QString> valueAfterMarker(const QString &marker, const QString &html)
{
    // Only the first occurrence of the marker counts; decoding happens after the cut at the quote,
    // so a decoded quote cannot end the value early.
    const qsizetype at = html.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const std::optional<QString> value = untilQuote(html, at + marker.size());
    if (!value)
        return std::nullopt;
    return htmlUnescape(*value);
}

// The decoded attribute value after `name="<name>" value="` in a row; empty when it cannot be read.
QString rowField(const QString &name, const QString &row)
{
    // Called on a single row piece, so the first match is that row's own field.
    return valueAfterMarker(QStringLiteral("name=\"") + name + QStringLiteral("\" value=\""), row)
        .value_or(QString());
}

// A decimal integer with an optional sign and nothing else; anything else counts as 0.
qint64 wholeNumber(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))) {
        negative = text.at(0) == QLatin1Char('-');
        i = 1;
    }
    // An empty field or a lone sign gives 0, so blank duration fields count as zero seconds.
    if (i == text.size())
        return 0;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        const int digit = c.unicode() - '0';
        // Beyond the 64-bit range the text is no number it can hold.
        if (__builtin_mul_overflow(value, 10, &value) ||
            (negative ? __builtin_sub_overflow(value, digit, &value)
                      : __builtin_add_overflow(value, digit, &value)))
            return 0;
    }
    return value;
}

CueType rowCueType(const std::optional<QString> &selected)
{
    // No selected option, or an unknown value, gives a talk cue; the comparison ignores case.
    const QString type = selected.value_or(QString()).toLower();
    if (type == QLatin1String("instart"))
        return CueType::instart;
    if (type == QLatin1String("countdown"))
        return CueType::countdown;
    return CueType::talk;
}

} // namespace

std::optional<QString> htmlMetaContent(const QString &name, const QString &html)
{
    return valueAfterMarker(QStringLiteral("name=\"") + name + QStringLiteral("\" content=\""), html);
}

std::optional<QString> htmlInputValue(const QString &id, const QString &html)
{
    return valueAfterMarker(QStringLiteral("id=\"") + id + QStringLiteral("\" value=\""), html);
}

std::optional<QString> htmlSelectedOption(const QString &name, const QString &html)
{
    const QString nameAttribute = QStringLiteral("name=\"") + name + QLatin1Char('"');
    const qsizetype nameAt = html.indexOf(nameAttribute);
    if (nameAt < 0)
        return std::nullopt;
    const qsizetype afterName = nameAt + nameAttribute.size();
    // The first "selected" after the name attribute marks the chosen option.
    const qsizetype selectedAt = html.indexOf(QLatin1String("selected"), afterName);
    if (selectedAt < 0)
        return std::nullopt;
    const QString between = html.mid(afterName, selectedAt - afterName);
    const QLatin1String valueMarker("value=\"");
    // The last value=" before that word belongs to the option carrying it: for options "Talk" and
    // then "Countdown" selected, the text in between ends just after the "Countdown" option's
    // value, which is the last one found.
    const qsizetype valueAt = between.lastIndexOf(valueMarker);
    if (valueAt < 0)
        return std::nullopt;
    const qsizetype from = valueAt + valueMarker.size();
    const qsizetype quote = between.indexOf(QLatin1Char('"'), from);
    if (quote < 0)
        return std::nullopt;
    return between.mid(from, quote - from);
}

QString htmlTextareaContent(const QString &name, const QString &html)
{
    const QString nameAttribute = QStringLiteral("name=\"") + name + QLatin1Char('"');
    const qsizetype nameAt = html.indexOf(nameAttribute);
    if (nameAt < 0)
        return {};
    // The first '>' after the name ends the textarea's start tag; the content runs from there to
    // the closing tag.
    const qsizetype open = html.indexOf(QLatin1Char('>'), nameAt + nameAttribute.size());
    if (open < 0)
        return {};
    const qsizetype close = html.indexOf(QLatin1String("</textarea>"), open + 1);
    if (close < 0)
        return {};
    return htmlUnescape(html.mid(open + 1, close - open - 1));
}

QString htmlUnescape(const QString &text)
{
    QString decoded = text;
    decoded.replace(QLatin1String("&lt;"), QLatin1String("<"));
    decoded.replace(QLatin1String("&gt;"), QLatin1String(">"));
    decoded.replace(QLatin1String("&quot;"), QLatin1String("\""));
    decoded.replace(QLatin1String("&#39;"), QLatin1String("'"));
    // Last, so that an encoded ampersand never becomes the start of another reference.
    decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return decoded;
}

std::optional<ImportedDraaiboek> parseDraaiboekHTML(const QString &html)
{
    ImportedDraaiboek result;
    // The meta tag is tried first, then the input with id showName, then the fixed name; a missing
    // name never refuses the page.
    result.showName =
        htmlMetaContent(QStringLiteral("show-name"), html)
            .value_or(
                htmlInputValue(QStringLiteral("showName"), html).value_or(QStringLiteral("Imported Show")));

    const QLatin1String bodyStart("<tbody id=\"cueBody\">");
    const qsizetype startAt = html.indexOf(bodyStart);
    // Without the cue body, or without its closing tag, there are no rows and the page is refused.
    if (startAt < 0)
        return std::nullopt;
    const qsizetype regionStart = startAt + bodyStart.size();
    const qsizetype regionEnd = html.indexOf(QLatin1String("</tbody>"), regionStart);
    if (regionEnd < 0)
        return std::nullopt;
    QStringList pieces = html.mid(regionStart, regionEnd - regionStart).split(QStringLiteral("<tr>"));
    // Text before the first "<tr>" is not a row; an empty body leaves no pieces at all.
    pieces.removeFirst();

    for (const QString &row : std::as_const(pieces)) {
        const QString title = rowField(QStringLiteral("title"), row);
        const QString minutesText = rowField(QStringLiteral("dur_min"), row);
        const QString secondsText = rowField(QStringLiteral("dur_sec"), row);
        const QString speaker = rowField(QStringLiteral("speaker"), row);
        const QString function = rowField(QStringLiteral("subtitle"), row);
        const QString notes = rowField(QStringLiteral("notes"), row);
        const QString prompter = htmlTextareaContent(QStringLiteral("prompter"), row);
        // Emptiness is judged on the raw text, so a row with only "0" in a duration field is
        // filled and becomes a zero-length "Cue n".
        if (title.isEmpty() && speaker.isEmpty() && prompter.isEmpty() && notes.isEmpty() &&
            minutesText.isEmpty() && secondsText.isEmpty())
            continue;

        Cue cue;
        if (!title.isEmpty())
            cue.title = title;
        else if (!speaker.isEmpty())
            cue.title = speaker;
        else
            cue.title = QStringLiteral("Cue ") + QString::number(result.cues.size() + 1);
        // Counted in floating point, so that no pair of numbers can overflow.
        cue.duration = double(wholeNumber(minutesText)) * 60.0 + double(wholeNumber(secondsText));
        cue.notes = notes;
        cue.cueType = rowCueType(htmlSelectedOption(QStringLiteral("type"), row));
        // "checked" must follow name="auto" directly, after one or two spaces; any other spacing
        // or attribute order reads as off.
        cue.autoAdvance = row.contains(QLatin1String("name=\"auto\" checked")) ||
                          row.contains(QLatin1String("name=\"auto\"  checked"));
        cue.videoEndAction = VideoEndAction::freeze;
        cue.channel = 1;
        cue.layer = 10;
        cue.prompterScript = prompter;
        if (!speaker.isEmpty())
            cue.mediaItems.append(makeLowerThirdItem(speaker, function, QString()));
        result.cues.append(cue);
    }
    if (result.cues.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<ImportedDraaiboek> readDraaiboekHTMLFile(const QString &path, QString *errorText)
{
    const std::optional<QString> html = readUtf8File(path, errorText);
    // A file that reads but yields no cue leaves *errorText untouched, which is how
    // loadDraaiboekHTML tells the two failures apart.
    return html ? parseDraaiboekHTML(*html) : std::nullopt;
}

std::optional<ImportedDraaiboek> loadDraaiboekHTML(const DraaiboekImportHooks &hooks)
{
    if (!hooks.chooseOpenPath)
        return std::nullopt;
    const std::optional<QString> path = hooks.chooseOpenPath();
    if (!path)
        return std::nullopt;
    // Starts empty, so only a read failure is logged and reported; a readable page without cues
    // returns nothing silently.
    QString errorText;
    std::optional<ImportedDraaiboek> rundown = readDraaiboekHTMLFile(*path, &errorText);
    if (!rundown && !errorText.isEmpty()) {
        logLine(QStringLiteral("Rundown: could not read ") + *path + QStringLiteral(": ") + errorText);
        if (hooks.reportReadFailure)
            hooks.reportReadFailure(*path, errorText);
    }
    return rundown;
}

void replaceCuesFromRundown(CueListViewModel &model, const QString &showName, const QList<Cue> &cues)
{
    // The timer and any pending preload are halted before the cues change, so neither runs against
    // the new list.
    model.stopTimer();
    model.cancelPendingPreload();
    model.setShowName(showName);
    model.setCues(cues);
    // Cleared after the new list is in place, so no index from the old list is left pointing into
    // the new one.
    model.setCurrentCueIndex(std::nullopt);
}

void importDraaiboekHTML(CueListViewModel &model, const DraaiboekImportHooks &hooks)
{
    const std::optional<ImportedDraaiboek> rundown = loadDraaiboekHTML(hooks);
    // A cancelled panel, an unreadable file or a page without cues leaves the show as it was.
    if (!rundown)
        return;
    replaceCuesFromRundown(model, rundown->showName, rundown->cues);
}
