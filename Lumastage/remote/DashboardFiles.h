// Copies the cloud dashboard's files from the local dashboard folder to the web host, and its page back.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class CloudPush;
class QNetworkAccessManager;

class DashboardFiles : public QObject {
    Q_OBJECT
public:
    // Asks the user for a folder; an empty result means the user cancelled.
    using FolderChooser =
        std::function<QString(const QString &title, const QString &message, const QString &startFolder)>;
    using UploadCompletion = std::function<void(bool accepted)>;

    // The longest silence of one transfer, and the longest the whole transfer may take.
    static constexpr int transferTimeoutMs = 15000;
    static constexpr int transferDeadlineMs = 60000;
    // The only files ever sent, in the order they are sent. Nothing else in the folder leaves the machine.
    static const QStringList &dashboardFileNames();
    // The folder that holds the dashboard files when the program is installed system-wide.
    static inline const QString fixedDashboardDirectory = QStringLiteral("/usr/share/lumastage/dashboard");

    // The host address and secret come from cloudPush, which must outlive this object.
    explicit DashboardFiles(const CloudPush *cloudPush, QObject *parent = nullptr);
    ~DashboardFiles() override;

    QString uploadStatus() const { return m_uploadStatus; }
    // Replaces the file dialog (tests answer without a window).
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }

    void uploadDashboardFiles();
    // fileName must be one of dashboardFileNames(); any other name is refused (completion with false).
    void uploadFile(const QString &content, const QString &fileName, const QString &baseAddress,
                    UploadCompletion completion = {});
    void downloadDashboard();

    // The folders searched, in order; the first that holds "index.html" is the dashboard folder.
    static QStringList dashboardDirectoryCandidates();
    static std::optional<QString> findDashboardDirectory();

signals:
    void uploadStatusChanged();

private:
    void setUploadStatus(const QString &status);
    static QString chooseFolderWithDialog(const QString &title, const QString &message,
                                          const QString &startFolder);

    const CloudPush *m_cloudPush = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QString m_uploadStatus;
    FolderChooser m_folderChooser;
};
