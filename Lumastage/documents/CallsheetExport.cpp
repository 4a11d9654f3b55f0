#include "CallsheetExport.h"

#include "Callsheet.h"
#include "model/Log.h"
#include "model/TextFiles.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QUrl>
#include <cmath>
#include <limits>

namespace {

constexpr qreal marginPt = 36;
constexpr qreal pointsPerInch = 72;

} // namespace

QString callsheetFileName(const QString &showName, qint64 version)
{
    // The name must stay a name: a slash (or a NUL) from the show name would make it a path into
    // another folder, which the save panel would follow.
    QString name = showName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.remove(QChar(0));
    return name + QStringLiteral(" \u2014 Callsheet v") + QString::number(version) + QStringLiteral(".pdf");
}

QPageLayout callsheetPageLayout()
{
    QPageSize paper(QPageSize::A4);
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid())
        paper = printer.defaultPageSize();
    return QPageLayout(paper, QPageLayout::Portrait, QMarginsF(marginPt, marginPt, marginPt, marginPt),
                       QPageLayout::Point);
}

std::shared_ptr<QTextDocument> layOutCallsheet(const QString &html, qreal contentWidthPt)
{
    auto document = std::make_shared<QTextDocument>();
    // Design metrics keep the layout independent of the screen, so one layout unit is one point on paper.
    document->setUseDesignMetrics(true);
    // The renderer ignores padding on the body; the callsheet's 30 px of body padding becomes the margin.
    document->setDocumentMargin(30);
    document->setHtml(html);
    if (document->isEmpty())
        return nullptr;
    document->setTextWidth(contentWidthPt);
    return document;
}

bool writeCallsheetPDF(QTextDocument &document, const QString &path, QString *errorText)
{
    const auto fail = [&](const QString &reason) {
        if (errorText)
            *errorText = reason;
        return false;
    };

    // Drawn into memory first: the file is then written whole, by the one rule every saved file follows.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    const QSizeF sizePt = document.size();
    {
        QPdfWriter writer(&pdf);
        writer.setCreator(QStringLiteral("Lumastage"));
        // One page exactly as large as the laid-out document: a callsheet is never split over sheets.
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(std::ceil(sizePt.width()), std::ceil(sizePt.height())),
                                  QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("the PDF could not be started"));
        const qreal scale = writer.resolution() / pointsPerInch;
        painter.scale(scale, scale);
        document.drawContents(&painter);
        painter.end();
    }
    return writeFileAtomically(path, pdf.data(), errorText);
}

void exportCallsheetPDF(const QString &html, const QString &showName, qint64 version,
                        const CallsheetExportHooks &hooks)
{
    const QPageLayout layout = callsheetPageLayout();
    std::shared_ptr<QTextDocument> document =
        layOutCallsheet(html, layout.paintRect(QPageLayout::Point).width());
    if (!document) {
        logLine(QStringLiteral("Callsheet: the document has no content; nothing exported"));
        return;
    }
    if (!hooks.chooseSavePath) {
        logLine(QStringLiteral("Callsheet: no save panel available; nothing exported"));
        return;
    }
    hooks.chooseSavePath(callsheetFileName(showName, version),
                         [document, hooks](const std::optional<QString> &path) {
                             exportCallsheetPanelCompletion(path, document, hooks);
                         });
}

void exportCallsheetPanelCompletion(const std::optional<QString> &path,
                                    const std::shared_ptr<QTextDocument> &document,
                                    const CallsheetExportHooks &hooks)
{
    if (!path || path->isEmpty() || !document)
        return;

    QString errorText;
    if (!writeCallsheetPDF(*document, *path, &errorText)) {
        logLine(QStringLiteral("Callsheet: could not write ") + *path + QStringLiteral(": ") + errorText);
        if (hooks.reportWriteFailure)
            hooks.reportWriteFailure(*path, errorText);
        return;
    }
    if (hooks.openInViewer)
        hooks.openInViewer(*path);
    else
        openInDesktopViewer(*path);
}

qint64 nextCallsheetVersion(qint64 version)
{
    return version == std::numeric_limits<qint64>::max() ? version : version + 1;
}

qint64 exportCallsheet(const QString &showName, qint64 callsheetVersion, const QList<Cue> &cues,
                       const QList<Device> &devices, const std::optional<QDateTime> &plannedShowStartTime,
                       const CallsheetExportHooks &hooks)
{
    const QString html = buildCallsheetHTML(showName, callsheetVersion, cues, devices, plannedShowStartTime);
    exportCallsheetPDF(html, showName, callsheetVersion, hooks);
    return nextCallsheetVersion(callsheetVersion);
}

void openInDesktopViewer(const QString &path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        logLine(QStringLiteral("Callsheet: no viewer opened ") + path);
}
