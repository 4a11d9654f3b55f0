// The editable HTML rundown ("draaiboek") page that producers fill in a browser, and its export.
#pragma once

#include "model/Cue.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the export needs from the window it runs in. The main window installs these; tests install their own.
struct DraaiboekExportHooks {
    // Called once with the chosen path, or with no value when the operator cancelled.
    using PathChosen = std::function<void(const std::optional<QString> &path)>;
    // Shows the save panel ("Export Draaiboek Template", HTML only, folders may be created) without
    // blocking and calls `chosen` later. Not installed: the export is dropped as if cancelled.
    std::function<void(const QString &proposedFileName, PathChosen chosen)> chooseSavePath;
    // Shows a written file; not installed: the desktop's default application for HTML.
    std::function<void(const QString &path)> openInBrowser;
    // Tells the operator that the file could not be written (the browser is then not opened).
    std::function<void(const QString &path, const QString &errorText)> reportWriteFailure;
};

// The rows a page without cues offers to fill in.
constexpr int blankDraaiboekRowCount = 15;

// The complete page: one row per cue, or fifteen blank rows for a show without cues. Every user text is
// escaped; `exportDate` is the day printed in the header (the caller's clock, read once).
QString buildDraaiboekHTML(const QString &showName, const QList<Cue> &cues,
                           const QDate &exportDate = QDate::currentDate());

// The file name the save panel proposes: "<show> — Draaiboek.html", with any slash in the show name turned
// into a dash so the name cannot point into another folder.
QString draaiboekFileName(const QString &showName);

// Writes the page as UTF-8, replacing the file at `path` only once all of it is written. On failure returns
// false with a readable reason.
bool writeDraaiboekHTML(const QString &html, const QString &path, QString *errorText = nullptr);

// Builds the page from the show as it is now (later edits do not reach it), asks for a path, writes the page
// there and, only when that succeeded, opens it in the browser.
void exportDraaiboekTemplate(const QString &showName, const QList<Cue> &cues,
                             const DraaiboekExportHooks &hooks);
