// One show file on the start screen's list of recent projects, and the list kept in the settings.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <optional>

// Identified by its path. The desktop offers no security-scoped bookmarks, so an entry holds only the path:
// a file that was moved or deleted drops off the list.
struct RecentProject {
    QString name;
    // A plain file-system path, not a URL text.
    QString url;
    QDateTime date;

    // The file, while one exists at the path.
    std::optional<QUrl> resolvedURL() const;

    QJsonObject toJson() const;
    static std::optional<RecentProject> fromJson(const QJsonValue &value, QString *error = nullptr);
};

// The stored entries whose file still exists, newest first. Unreadable storage reads as an empty list.
QList<RecentProject> loadRecentProjects(QSettings *settings);

// Puts the file first (once, however often it was added), keeps at most ten entries and drops those whose
// file is gone.
void addRecentProject(QSettings *settings, const QString &name, const QString &path,
                      const QDateTime &now = QDateTime::currentDateTimeUtc());
