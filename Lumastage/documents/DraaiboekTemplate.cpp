/*
 * Builds a self-contained, editable HTML rundown page from a show's cues and exports it through
 * hooks supplied by the window. buildDraaiboekHTML turns each cue into a DraaiboekRow, or makes
 * blank rows when there are no cues. It then writes the head, the inline stylesheet, the header,
 * the instructions and the table, with appendRow producing one table row per DraaiboekRow, and
 * ends with the page script. exportDraaiboekTemplate builds the page first and then asks
 * chooseSavePath for a path, which may arrive later. Its callback writes the file with
 * writeDraaiboekHTML and opens it only when the write succeeded.
 */
#include "DraaiboekTemplate.h"

#include "DraaiboekRow.h"
#include "model/TextFiles.h"
#include "model/TextRendering.h"

#include <QDesktopServices>
#include <QUrl>
#include <memory>

namespace {

// Embedded in the page so that a saved copy needs no other file. The print block hides the
// toolbar, the info bar and the delete buttons, so a printed rundown shows only the header and the
// table, in a smaller font.
const char *const styleSheet = R"CSS(<style>
* { box-sizing: border-box; margin: 0; padding: 0; }
body { font-family: -apple-system, "Segoe UI", "Helvetica Neue", Arial, sans-serif; background: #f0f2f5; color: #1a1a1a; padding: 24px; }
.container { max-width: 1400px; margin: 0 auto; }
.header { background: linear-gradient(135deg, #1a1a2e 0%, #16213e 100%); color: #fff; padding: 20px 24px; border-radius: 10px; margin-bottom: 16px; }
.header input { width: 400px; background: rgba(255, 255, 255, 0.12); border: 1px solid rgba(255, 255, 255, 0.25); border-radius: 6px; color: #fff; font-size: 20px; font-weight: bold; padding: 6px 10px; }
.header input::placeholder { color: rgba(255, 255, 255, 0.5); }
.header-meta { margin-top: 10px; font-size: 13px; opacity: 0.8; }
.header-meta span { margin-right: 20px; }
.info-bar { background: #e8f4fd; border: 1px solid #b6d4fe; color: #0c5dab; border-radius: 8px; padding: 12px 16px; margin-bottom: 16px; font-size: 13px; line-height: 1.6; }
.toolbar { margin-bottom: 12px; }
.toolbar button { border: none; border-radius: 6px; color: #fff; cursor: pointer; font-size: 14px; padding: 8px 16px; margin-right: 8px; }
.btn-add { background: #198754; }
.btn-add:hover { background: #157347; }
.btn-export { background: #0d6efd; }
.btn-export:hover { background: #0b5ed7; }
table { width: 100%; border-collapse: collapse; background: #fff; border-radius: 8px; overflow: hidden; box-shadow: 0 1px 4px rgba(0, 0, 0, 0.08); }
thead th { background: #2a2a2a; color: #fff; font-size: 11px; text-transform: uppercase; letter-spacing: 0.5px; text-align: left; padding: 10px 8px; }
tbody td { border-bottom: 1px solid #eee; padding: 6px 8px; vertical-align: top; }
tbody tr:hover { background: #f8f9fa; }
td.num { width: 36px; text-align: center; font-weight: bold; color: #888; }
td.dur { white-space: nowrap; }
td.center { text-align: center; }
input[type="number"] { width: 40px; text-align: center; }
input[type="text"], input[type="number"], select, textarea { border: 1px solid #ddd; border-radius: 4px; font: inherit; font-size: 13px; padding: 5px 6px; }
input[type="text"], textarea { width: 100%; }
select { width: 110px; }
textarea { resize: vertical; min-height: 36px; }
input:focus, select:focus, textarea:focus { outline: none; border-color: #0d6efd; box-shadow: 0 0 0 3px rgba(13, 110, 253, 0.15); }
.del-btn { background: none; border: none; color: #dc3545; cursor: pointer; font-size: 18px; line-height: 1; padding: 2px 6px; border-radius: 4px; }
.del-btn:hover { background: #dc3545; color: #fff; }
.footer { margin-top: 16px; text-align: center; font-size: 12px; color: #888; }
@media print {
  .toolbar, .info-bar, .del-btn, .toolbar button { display: none; }
  body { padding: 0; background: none; }
  table { box-shadow: none; font-size: 10px; }
  input, select, textarea { border: none; box-shadow: none; padding: 2px; font-size: 10px; }
}
</style>
)CSS";

// Besides adding, deleting and numbering rows, the script copies every edit into the markup (value and
// checked attributes, the selected option, the text area's text): a browser that saves the page as HTML
// writes the markup and would otherwise drop everything the producer typed.
const char *const pageScript = R"JS(<script>
function rowMarkup(number) {
    return '<td class="num">' + number + '</td>\n'
        + '    <td>\n'
        + '        <select name="type">\n'
        + '            <option value="Instart">Instart</option>\n'
        + '            <option value="Spreektijd" selected>Spreektijd</option>\n'
        + '            <option value="Countdown">Countdown</option>\n'
        + '        </select>\n'
        + '    </td>\n'
        + '    <td><input type="text" name="title" value="" placeholder="Titel van deze cue"></td>\n'
        + '    <td class="dur"><input type="number" name="dur_min" value="" min="0" placeholder="0"> : <input type="number" name="dur_sec" value="" min="0" max="59" placeholder="00"></td>\n'
        + '    <td><input type="text" name="speaker" value="" placeholder="Naam spreker"></td>\n'
        + '    <td><input type="text" name="subtitle" value="" placeholder="Functie / ondertitel"></td>\n'
        + '    <td><textarea name="prompter" rows="2" placeholder="Autocue / prompter tekst..."></textarea></td>\n'
        + '    <td><input type="text" name="notes" value="" placeholder="Notities"></td>\n'
        + '    <td class="center"><input type="checkbox" name="auto"></td>\n'
        + '    <td class="center"><button type="button" class="del-btn" onclick="deleteRow(this)" title="Verwijder">&times;</button></td>\n';
}
function addRow() {
    var body = document.getElementById('cueBody');
    var row = document.createElement('tr');
    row.innerHTML = rowMarkup(body.rows.length + 1);
    body.appendChild(row);
    renumber();
}
function deleteRow(btn) {
    var row = btn.closest('tr');
    if (row) row.parentNode.removeChild(row);
    renumber();
}
function renumber() {
    var rows = document.getElementById('cueBody').rows;
    for (var i = 0; i < rows.length; i++) {
        var cell = rows[i].querySelector('.num');
        if (cell) cell.textContent = i + 1;
    }
}
function keepInMarkup(field) {
    if (field.tagName === 'TEXTAREA') {
        field.textContent = field.value;
    } else if (field.tagName === 'SELECT') {
        for (var i = 0; i < field.options.length; i++) {
            if (field.options[i].selected) field.options[i].setAttribute('selected', '');
            else field.options[i].removeAttribute('selected');
        }
    } else if (field.tagName === 'INPUT' && field.type === 'checkbox') {
        if (field.checked) field.setAttribute('checked', '');
        else field.removeAttribute('checked');
    } else if (field.tagName === 'INPUT') {
        field.setAttribute('value', field.value);
        if (field.id === 'showName') {
            var meta = document.querySelector('meta[name="show-name"]');
            if (meta) meta.setAttribute('content', field.value);
        }
    }
}
document.addEventListener('input', function (event) { keepInMarkup(event.target); });
document.addEventListener('change', function (event) { keepInMarkup(event.target); });
</script>
)JS";

// Adds " selected" only when rowType equals value exactly. For rowType "Countdown", only the third
// option is marked. A type other than the three offered leaves none marked, and the browser then
// shows the first option. The value is inserted unescaped; the callers here pass only the three
// fixed names.
QString optionLine(const QString &value, const QString &rowType)
{
    return QStringLiteral("            <option value=\"") + value + QLatin1Char('"') +
           (rowType == value ? QStringLiteral(" selected") : QString()) + QLatin1Char('>') + value +
           QStringLiteral("</option>\n");
}

// `index` is zero-based and the shown number is index + 1. The cells, field names, placeholders
// and order mirror rowMarkup in the page script, so generated rows and rows added in the browser
// look and read alike. A column changed here must be changed there too.
void appendRow(QString &html, qsizetype index, const DraaiboekRow &row)
{
    // The number cell carries class "num", which renumber in the script looks up to rewrite every
    // number after a row is added or deleted.
    html += QStringLiteral("<tr>\n    <td class=\"num\">") + QString::number(index + 1) +
            QStringLiteral("</td>\n    <td>\n        <select name=\"type\">\n");
    html += optionLine(QStringLiteral("Instart"), row.type);
    html += optionLine(QStringLiteral("Spreektijd"), row.type);
    html += optionLine(QStringLiteral("Countdown"), row.type);
    // Each user text goes through htmlEscape before it lands in a value attribute or inside the
    // text area. The prompter text sits as text-area content, the same place keepInMarkup copies
    // edits to. The two duration fields are inserted as they are. The checkbox gets the checked
    // attribute only when autoAdvance is set, mirroring what the script writes on change.
    html +=
        QStringLiteral("        </select>\n    </td>\n    <td><input type=\"text\" name=\"title\" value=\"") +
        htmlEscape(row.title) +
        QStringLiteral("\" placeholder=\"Titel van deze cue\"></td>\n"
                       "    <td class=\"dur\"><input type=\"number\" name=\"dur_min\" value=\"") +
        row.durationMin +
        QStringLiteral("\" min=\"0\" placeholder=\"0\"> : <input type=\"number\" name=\"dur_sec\" value=\"") +
        row.durationSec +
        QStringLiteral("\" min=\"0\" max=\"59\" placeholder=\"00\"></td>\n"
                       "    <td><input type=\"text\" name=\"speaker\" value=\"") +
        htmlEscape(row.speaker) +
        QStringLiteral("\" placeholder=\"Naam spreker\"></td>\n"
                       "    <td><input type=\"text\" name=\"subtitle\" value=\"") +
        htmlEscape(row.subtitle) +
        QStringLiteral("\" placeholder=\"Functie / ondertitel\"></td>\n"
                       "    <td><textarea name=\"prompter\" rows=\"2\" placeholder=\"Autocue / prompter "
                       "tekst...\">") +
        htmlEscape(row.prompter) +
        QStringLiteral("</textarea></td>\n    <td><input type=\"text\" name=\"notes\" value=\"") +
        htmlEscape(row.notes) +
        QStringLiteral("\" placeholder=\"Notities\"></td>\n"
                       "    <td class=\"center\"><input type=\"checkbox\" name=\"auto\"") +
        (row.autoAdvance ? QStringLiteral(" checked") : QString()) +
        QStringLiteral("></td>\n"
                       "    <td class=\"center\"><button type=\"button\" class=\"del-btn\" "
                       "onclick=\"deleteRow(this)\" title=\"Verwijder\">&times;</button></td>\n"
                       "</tr>\n");
}

} // namespace

// With cues, the page gets one row per cue in order. Without cues, it gets blankDraaiboekRowCount
// empty rows of type "Spreektijd", the same type rowMarkup preselects for a row added in the
// browser.
QString buildDraaiboekHTML(const QString &showName, const QList<Cue> &cues, const QDate &exportDate)
{
    QList<DraaiboekRow> rows;
    if (cues.isEmpty()) {
        DraaiboekRow blank;
        blank.type = QStringLiteral("Spreektijd");
        // fill resizes the empty list to blankDraaiboekRowCount copies of the blank row.
        rows.fill(blank, blankDraaiboekRowCount);
    } else {
        // Asks for the page's reading of each row: DraaiboekRow.h notes that the page matches
        // lower-third names loosely and knows a "Playlist" type that the server lacks.
        for (const Cue &cue : cues)
            rows.append(makeDraaiboekRow(cue, DraaiboekRowTarget::htmlTemplate));
    }

    // Escaped once and reused in the title, the show-name meta tag and the header input.
    // keepInMarkup keeps the meta content in step with the showName input, so a saved page carries
    // the edited name in both places.
    const QString name = htmlEscape(showName);
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"nl\">\n<head>\n<meta charset=\"UTF-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
                           "<title>") +
            name +
            QStringLiteral(" \u2014 Draaiboek</title>\n"
                           "<meta name=\"generator\" content=\"Lumastage Draaiboek\">\n"
                           "<meta name=\"show-name\" content=\"") +
            name + QStringLiteral("\">\n");
    // The raw literals are UTF-8 and are converted on every build.
    html += QString::fromUtf8(styleSheet);
    // The date is printed as a two-digit day, a two-digit month and a four-digit year joined by
    // dashes. The input's id "showName" is what keepInMarkup checks to update the meta tag.
    html += QStringLiteral("</head>\n<body>\n<div class=\"container\">\n<div class=\"header\">\n"
                           "<input type=\"text\" id=\"showName\" value=\"") +
            name +
            QStringLiteral("\" placeholder=\"Show naam...\">\n"
                           "<div class=\"header-meta\"><span>Draaiboek / Rundown</span><span>Datum: ") +
            exportDate.toString(QStringLiteral("dd-MM-yyyy")) +
            QStringLiteral("</span><span>Gegenereerd door Lumastage</span></div>\n</div>\n");
    // The buttons call addRow and window.print from the page script. The tbody id "cueBody" is the
    // one addRow and renumber look up, so renaming it breaks adding and numbering rows.
    html += QStringLiteral(
        "<div class=\"info-bar\">\n"
        "<strong>Instructies:</strong> Vul de onderstaande tabel in met het draaiboek van de "
        "uitzending.<br>\n"
        "Per cue kun je het type, de titel, de duur, spreker, autocue tekst en notities invullen.<br>\n"
        "Sla dit bestand op als HTML en stuur het terug. Het kan direct worden ge&iuml;mporteerd in "
        "Lumastage.\n"
        "</div>\n"
        "<div class=\"toolbar\">\n"
        "<button class=\"btn-add\" onclick=\"addRow()\">+ Cue toevoegen</button>\n"
        "<button class=\"btn-export\" onclick=\"window.print()\">Afdrukken</button>\n"
        "</div>\n"
        "<table id=\"draaiboek\">\n"
        "<thead>\n<tr><th>#</th><th>Type</th><th>Titel</th><th>Duur (m:s)</th><th>Spreker</th>"
        "<th>Functie / Ondertitel</th><th>Prompter / Autocue Tekst</th><th>Notities</th><th>Auto</th>"
        "<th></th></tr>\n</thead>\n"
        "<tbody id=\"cueBody\">\n    \n");
    for (qsizetype i = 0; i < rows.size(); ++i)
        appendRow(html, i, rows.at(i));
    html +=
        QStringLiteral("\n</tbody>\n</table>\n"
                       "<div class=\"footer\">Lumastage Draaiboek Template &mdash; Na invullen opslaan als "
                       "HTML (Ctrl+S / Cmd+S) en terugsturen.</div>\n"
                       "</div>\n");
    // The script goes at the end of the body. Its input and change listeners sit on the document,
    // so they also cover rows added after the page loaded.
    html += QString::fromUtf8(pageScript);
    html += QStringLiteral("</body>\n</html>");
    return html;
}

// Each slash becomes a dash and every NUL character is removed; other characters are kept. For
// example, "A/B" gives "A-B — Draaiboek.html".
QString draaiboekFileName(const QString &showName)
{
    QString name = showName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.remove(QChar(0));
    return name + QStringLiteral(" \u2014 Draaiboek.html");
}

// Encodes as UTF-8, matching the charset declared in the page's head.
bool writeDraaiboekHTML(const QString &html, const QString &path, QString *errorText)
{
    return writeFileAtomically(path, html.toUtf8(), errorText);
}

// Without chooseSavePath, it returns before building anything.
void exportDraaiboekTemplate(const QString &showName, const QList<Cue> &cues,
                             const DraaiboekExportHooks &hooks)
{
    if (!hooks.chooseSavePath)
        return;
    // Built before the panel shows: the page is the show as it was when the operator asked for it.
    auto html = std::make_shared<const QString>(buildDraaiboekHTML(showName, cues));
    // `hooks` is captured by value, so the callbacks stay usable after the caller's hooks object
    // is gone. The page sits behind a shared pointer, so copies of the callback share one string.
    hooks.chooseSavePath(draaiboekFileName(showName), [html, hooks](const std::optional<QString> &path) {
        // On cancel, nothing is written and nothing is reported.
        if (!path)
            return;
        QString errorText;
        // On a failed write, the failure goes to reportWriteFailure when it is installed, and the
        // browser is not opened.
        if (!writeDraaiboekHTML(*html, *path, &errorText)) {
            if (hooks.reportWriteFailure)
                hooks.reportWriteFailure(*path, errorText);
            return;
        }
        // Without openInBrowser, the file is handed to the desktop as a local file URL.
        if (hooks.openInBrowser)
            hooks.openInBrowser(*path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(*path));
    });
}
