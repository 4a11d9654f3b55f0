/*
 * Moves the cloud dashboard's files between a local folder and the host named by the CloudPush
 * address. uploadDashboardFiles finds the first candidate folder that holds index.html. It posts
 * each listed file there as a one-part multipart form to upload.php, with a request built by
 * pushSecretRequest. A shared batch counts the replies, so the closing summary appears only when
 * every sent file was accepted. downloadDashboard asks a replaceable folder chooser for a
 * destination, fetches index.html with a size cap and writes it whole. Each step reports through
 * one status string, which is emitted only when its text changes.
 */
#include "DashboardFiles.h"

#include "CloudPush.h"
#include "model/BoundedReply.h"
#include "model/Log.h"
#include "model/PushSecretRequest.h"
#include "model/TextFiles.h"
#include "model/TimerScale.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>
#include <memory>

namespace {

const QString indexFileName = QStringLiteral("index.html");
const QString dashboardFolderName = QStringLiteral("Kelmor Cloud Dashboard");

// Example: for update.php the part is typed application/x-php, and for index.html or upload.php it
// is typed text/html. The body ends with the boundary followed by two dashes, which closes the
// form.
QByteArray multipartBody(const QByteArray &boundary, const QString &fileName, const QString &content)
{
    const QByteArray type = fileName.endsWith(QStringLiteral(".php")) ? QByteArrayLiteral("application/x-php")
                                                                      : QByteArrayLiteral("text/html");
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName.toUtf8() + "\"\r\n";
    body += "Content-Type: " + type + "\r\n\r\n";
    body += content.toUtf8();
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

// Counts the finished uploads of one batch; only a batch whose every file was accepted says so at the end.
struct UploadBatch {
    // Counts only the files that were read and handed to uploadFile, not every name in the list.
    int sent = 0;
    int finished = 0;
    bool allAccepted = true;
};

} // namespace

// The list is built once. It is both the sending order and the allow-list that uploadFile checks
// names against.
const QStringList &DashboardFiles::dashboardFileNames()
{
    static const QStringList names{indexFileName, QStringLiteral("update.php"), QStringLiteral("upload.php")};
    return names;
}

// The folder chooser starts as the dialog, and the network access is a child of this object, so it
// goes away with it.
DashboardFiles::DashboardFiles(const CloudPush *cloudPush, QObject *parent)
    : QObject(parent), m_cloudPush(cloudPush), m_network(new QNetworkAccessManager(this)),
      m_folderChooser(&DashboardFiles::chooseFolderWithDialog)
{
}

DashboardFiles::~DashboardFiles() = default;

void DashboardFiles::setUploadStatus(const QString &status)
{
    if (status == m_uploadStatus)
        return;
    m_uploadStatus = status;
    emit uploadStatusChanged();
}

QStringList DashboardFiles::dashboardDirectoryCandidates()
{
    // Installed: a fixed folder; beside the program; in the user's documents; among the installed resources.
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {
        fixedDashboardDirectory,
        programFolder + QLatin1Char('/') + dashboardFolderName,
        QDir::homePath() + QStringLiteral("/Documents/Brevantor/") + dashboardFolderName,
        programFolder + QStringLiteral("/../share/lumastage/dashboard"),
    };
}

std::optional<QString> DashboardFiles::findDashboardDirectory()
{
    for (const QString &candidate : dashboardDirectoryCandidates()) {
        // A folder counts only if index.html exists in it, so a folder holding only the PHP files
        // is passed over.
        if (QFileInfo::exists(candidate + QLatin1Char('/') + indexFileName))
            return candidate;
    }
    return std::nullopt;
}

void DashboardFiles::uploadDashboardFiles()
{
    // baseAddress always ends in "/", so uploadFile can append "upload.php" directly.
    const QString base = CloudPush::baseAddress(m_cloudPush->cloudPushURL());
    setUploadStatus(QStringLiteral("Uploaden..."));
    const std::optional<QString> folder = findDashboardDirectory();
    if (!folder) {
        setUploadStatus(QStringLiteral("Dashboard bestanden niet gevonden"));
        return;
    }
    // The batch is shared because every completion holds it, and completions run after this
    // function has returned.
    auto batch = std::make_shared<UploadBatch>();
    for (const QString &name : dashboardFileNames()) {
        // An unreadable file is skipped without a status and is not counted in sent.
        const std::optional<QString> content = readUtf8File(*folder + QLatin1Char('/') + name);
        if (!content)
            continue;
        // Incremented before the call, because uploadFile answers a refused name or a bad URL at
        // once through the completion, and finished must not pass sent.
        ++batch->sent;
        // Completions arrive through this object's own connections, so they stop when it goes away.
        uploadFile(*content, name, base, [this, batch](bool accepted) {
            ++batch->finished;
            batch->allAccepted = batch->allAccepted && accepted;
            // Example: three files answered 200, 200 and 200 give finished 3 == sent 3, so the
            // status reads "Alle bestanden geüpload (3)". With a single non-200 reply, the
            // per-file line of the last reply stays.
            if (batch->finished == batch->sent && batch->allAccepted)
                setUploadStatus(QStringLiteral("Alle bestanden geüpload (") + QString::number(batch->sent) +
                                QLatin1Char(')'));
        });
    }
    // No file could be read, so no request was made at all.
    if (batch->sent == 0)
        setUploadStatus(QStringLiteral("Geen dashboard bestanden gevonden in ") + *folder);
}

void DashboardFiles::uploadFile(const QString &content, const QString &fileName, const QString &baseAddress,
                                UploadCompletion completion)
{
    // The name goes into the request's part header and names the file on the host.
    if (!dashboardFileNames().contains(fileName)) {
        logLine(QStringLiteral("DashboardFiles: refused to upload a file that is not a dashboard file"));
        if (completion)
            completion(false);
        return;
    }
    // The URL is invalid when strict parsing fails or it has no host.
    const QUrl url = CloudPush::requestUrl(baseAddress + QStringLiteral("upload.php"));
    if (!url.isValid()) {
        setUploadStatus(QStringLiteral("Ongeldige URL"));
        if (completion)
            completion(false);
        return;
    }
    // A fresh random boundary for each request; the content itself is not checked for it.
    const QByteArray boundary =
        "Boundary-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    QNetworkRequest request = pushSecretRequest(url, m_cloudPush->cloudPushSecret());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + boundary);
    // Only this silence limit goes through the test timer scale.
    request.setTransferTimeout(scaledMs(transferTimeoutMs));
    BoundedReply::read(m_network->post(request, multipartBody(boundary, fileName, content)),
                       {BoundedReply::unreadAnswerMaxBytes, transferDeadlineMs}, this,
                       [this, fileName, completion](const BoundedReply::Result &result) {
                           bool accepted = false;
                           if (result.isTransportFailure()) {
                               setUploadStatus(fileName + QStringLiteral(" upload mislukt: ") +
                                               result.errorText);
                           } else if (result.httpStatus == 200) {
                               setUploadStatus(fileName + QStringLiteral(" geüpload ✓"));
                               accepted = true;
                           } else {
                               setUploadStatus(fileName + QStringLiteral(" upload fout: HTTP ") +
                                               QString::number(result.httpStatus.value_or(0)));
                           }
                           if (completion)
                               completion(accepted);
                       });
}

void DashboardFiles::downloadDashboard()
{
    const QString base = CloudPush::baseAddress(m_cloudPush->cloudPushURL());
    // When the fixed folder is missing, an empty start folder leaves the choice to the dialog.
    const QString startFolder =
        QFileInfo(fixedDashboardDirectory).isDir() ? fixedDashboardDirectory : QString();
    // A null chooser counts the same as a cancel.
    const QString folder =
        m_folderChooser ? m_folderChooser(QStringLiteral("Kies map om dashboard index.html op te slaan"),
                                          QStringLiteral("Let op: alleen index.html kan gedownload worden. "
                                                         "PHP bestanden worden door de server uitgevoerd "
                                                         "en zijn niet te downloaden via HTTP."),
                                          startFolder)
                        : QString();
    // A cancel sends nothing and leaves the status as it was.
    if (folder.isEmpty())
        return;
    setUploadStatus(QStringLiteral("Downloaden..."));
    // Only index.html is fetched; the chooser's message tells the user why the PHP files cannot
    // be.
    const QUrl url = CloudPush::requestUrl(base + indexFileName);
    if (!url.isValid()) {
        setUploadStatus(QStringLiteral("Ongeldige URL"));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(scaledMs(transferTimeoutMs));
    // The body is capped at documentMaxBytes, and the reply is tied to this object as its context.
    BoundedReply::read(
        m_network->get(request), {documentMaxBytes, transferDeadlineMs}, this,
        [this, folder](const BoundedReply::Result &result) {
            // A page cut off after its status line is not written either.
            if (result.outcome != BoundedReply::Outcome::answered) {
                setUploadStatus(QStringLiteral("Download mislukt: ") + result.errorText);
                return;
            }
            // An answered reply that isOk() rejects is reported with its status, or 0 when there
            // is none.
            if (!result.isOk()) {
                setUploadStatus(QStringLiteral("Download fout: HTTP ") +
                                QString::number(result.httpStatus.value_or(0)));
                return;
            }
            // Written whole or not at all, so a failed download never leaves half a page in place of the old
            // one.
            QString errorText;
            if (!writeFileAtomically(folder + QLatin1Char('/') + indexFileName, result.body, &errorText)) {
                // The error text comes from writeFileAtomically.
                setUploadStatus(QStringLiteral("Opslaan mislukt: ") + errorText);
                return;
            }
            setUploadStatus(QStringLiteral("index.html gedownload"));
        });
}

QString DashboardFiles::chooseFolderWithDialog(const QString &title, const QString &message,
                                               const QString &startFolder)
{
    // A widget dialog needs a QApplication; without one, the empty result reads as a cancel.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {};
    // Qt's own dialog, so that the warning can stand in it: the desktop's dialogs take no message text.
    QFileDialog dialog(nullptr, title, startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The label is added only when the dialog's layout is a grid, on a new row spanning every
    // column; otherwise the dialog opens without the warning.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *label = new QLabel(message, &dialog);
        // Plain text, so that the message is never read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // exec is modal and runs its own event loop until the user closes the dialog.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // In directory mode the first selected entry is the chosen folder.
    return dialog.selectedFiles().constFirst();
}
