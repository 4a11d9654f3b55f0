// Reads a filled-in HTML rundown page back as cues, by the exact markers the exported page writes.
#pragma once

#include "model/Cue.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class CueListViewModel;

// What a rundown page yields: its show name and its cues (never empty).
struct ImportedDraaiboek {
    QString showName;
    QList<Cue> cues;
};

// What the import needs from the window it runs in. The main window installs it; tests install their own.
struct DraaiboekImportHooks {
    // Shows the open panel ("Importeer Draaiboek", one HTML file, no folders) and waits for the answer:
    // the chosen path, or no value when the operator cancelled. Not installed: nothing is imported.
    std::function<std::optional<QString>()> chooseOpenPath;
    // Tells the operator why the chosen file could not be read. Not installed: the failure is only logged.
    std::function<void(const QString &path, const QString &errorText)> reportReadFailure;
};

// The value after `name="<name>" content="`, decoded; none without the marker or its closing quote.
std::optional<QString> htmlMetaContent(const QString &name, const QString &html);
// The value after `id="<id>" value="`, decoded; none without the marker or its closing quote.
std::optional<QString> htmlInputValue(const QString &id, const QString &html);
// The value of the first option marked "selected" after `name="<name>"`, as written (not decoded).
std::optional<QString> htmlSelectedOption(const QString &name, const QString &html);
// The decoded text of the text area after `name="<name>"`; empty when any marker is missing.
QString htmlTextareaContent(const QString &name, const QString &html);
// Decodes &lt; &gt; &quot; &#39; and, last, &amp;: every reference is decoded once. Others stay as written.
QString htmlUnescape(const QString &text);

// The show name and one cue per row that holds anything; none without the rows region or without any
// filled row.
std::optional<ImportedDraaiboek> parseDraaiboekHTML(const QString &html);

// Reads a page from a file; none when it cannot be read (the reason in *errorText: not a regular file, too
// large for a rundown page, not UTF-8) or yields no cue (*errorText left as it was).
std::optional<ImportedDraaiboek> readDraaiboekHTMLFile(const QString &path, QString *errorText = nullptr);

// Asks for a file and reads it; a file that cannot be read is reported through the hooks.
std::optional<ImportedDraaiboek> loadDraaiboekHTML(const DraaiboekImportHooks &hooks);

// Puts a rundown's name and cues in place of the show's. Nothing from the old running order may go on
// running against the new one: the elapsed timer stops and a waiting preload is dropped. Media on the
// devices, the planned and armed starts and the project path stay as they are.
void replaceCuesFromRundown(CueListViewModel &model, const QString &showName, const QList<Cue> &cues);

// Asks for a rundown page and, when it yields cues, puts them in place of the show's.
void importDraaiboekHTML(CueListViewModel &model, const DraaiboekImportHooks &hooks);
