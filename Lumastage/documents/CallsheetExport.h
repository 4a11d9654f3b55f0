// Exports the callsheet as a PDF: one tall page at the printed content width, written atomically where the
// operator chooses, then shown in the desktop's PDF viewer.
#pragma once

#include "model/Cue.h"
#include "model/Device.h"

#include <QDateTime>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

// What the export needs from the window it runs in. The show model installs these; tests install their own.
struct CallsheetExportHooks {
    // Called once with the chosen path, or with no value when the operator cancelled.
    using PathChosen = std::function<void(const std::optional<QString> &path)>;
    // Shows the save panel (PDF only, folders may be created) without blocking and calls `chosen` later.
    // Not installed: the export is dropped as if cancelled.
    std::function<void(const QString &proposedFileName, PathChosen chosen)> chooseSavePath;
    // Shows a written file; not installed: openInDesktopViewer.
    std::function<void(const QString &path)> openInViewer;
    // Tells the operator that the file could not be written (the viewer is then not opened).
    std::function<void(const QString &path, const QString &errorText)> reportWriteFailure;
};

// The file name the save panel proposes: "<show> — Callsheet v<version>.pdf", with any slash in the show
// name turned into a dash so the name cannot point into another folder.
QString callsheetFileName(const QString &showName, qint64 version);

// The paper of the default printer (A4 when there is none) with 36 pt margins on every side.
QPageLayout callsheetPageLayout();

// The HTML laid out at the content width, in points; null when the HTML yields no content.
std::shared_ptr<QTextDocument> layOutCallsheet(const QString &html, qreal contentWidthPt);

// Writes the laid-out document as a single page exactly as large as the document, replacing the file at
// `path` only once the whole PDF is written. On failure returns false with a readable reason.
bool writeCallsheetPDF(QTextDocument &document, const QString &path, QString *errorText = nullptr);

// Lays the HTML out, then asks for a path; the layout is fixed before the panel shows, so later changes
// to the show do not reach the file.
void exportCallsheetPDF(const QString &html, const QString &showName, qint64 version,
                        const CallsheetExportHooks &hooks);

// The save panel's answer: writes the PDF and, only when that succeeded, opens it in the viewer.
void exportCallsheetPanelCompletion(const std::optional<QString> &path,
                                    const std::shared_ptr<QTextDocument> &document,
                                    const CallsheetExportHooks &hooks);

// The version a show holds after one more export; it stops at the largest value instead of wrapping.
qint64 nextCallsheetVersion(qint64 version);

// The whole export of a show's callsheet carrying `callsheetVersion`; returns the version the show holds
// afterwards, advanced whatever the operator does in the save panel.
qint64 exportCallsheet(const QString &showName, qint64 callsheetVersion, const QList<Cue> &cues,
                       const QList<Device> &devices, const std::optional<QDateTime> &plannedShowStartTime,
                       const CallsheetExportHooks &hooks);

// Opens a file with the desktop's default application for its type.
void openInDesktopViewer(const QString &path);
