/*
 * Keeps the recent-projects list in QSettings as one compact JSON array under "recentProjects".
 * Each entry is stored with its name, its path and its date as seconds after the reference moment,
 * and fromJson checks all three. loadRecentProjects parses the array through JsonReader and keeps
 * only entries whose file exists. addRecentProject starts from that pruned list, drops an earlier
 * entry with the same path, prepends the new one, keeps ten and writes the array back.
 */
#include "RecentProject.h"

#include "model/JsonReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {

const QString recentProjectsKey = QStringLiteral("recentProjects");
constexpr qsizetype maximumEntries = 10;
// Dates are stored as seconds since 2001-01-01 00:00:00 UTC, the form the list has always been kept in.
constexpr qint64 referenceDateMs = 978307200000LL;

} // namespace

std::optional<QUrl> RecentProject::resolvedURL() const
{
    if (url.isEmpty() || !QFileInfo::exists(url))
        return std::nullopt;
    return QUrl::fromLocalFile(url);
}

// Fractional seconds are kept. A date 1500 ms after the reference is stored as 1.5.
QJsonObject RecentProject::toJson() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("url"), url},
        {QStringLiteral("date"), double(date.toMSecsSinceEpoch() - referenceDateMs) / 1000.0},
    };
}

// `error` is written only when it is non-null and the value is rejected.
std::optional<RecentProject> RecentProject::fromJson(const QJsonValue &value, QString *error)
{
    const auto fail = [error](const QString &problem) -> std::optional<RecentProject> {
        if (error)
            *error = problem;
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(QStringLiteral("not an object"));
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue date = object.value(QStringLiteral("date"));
    if (!name.isString() || !url.isString() || !date.isDouble())
        return fail(QStringLiteral("name, url or date missing"));
    const double seconds = date.toDouble();
    // Far beyond any real date: also keeps the conversion to milliseconds in range.
    if (!(std::abs(seconds) < 1e12))
        return fail(QStringLiteral("date out of range"));
    RecentProject project;
    project.name = name.toString();
    project.url = url.toString();
    // The cast truncates toward zero, so 1.2345 seconds becomes 1234 ms.
    project.date = QDateTime::fromMSecsSinceEpoch(referenceDateMs + qint64(seconds * 1000.0), Qt::UTC);
    return project;
}

// A missing key or an unparsable array reads as an empty list. Entries whose file is gone are
// filtered out here but stay stored until the next addRecentProject rewrites the list.
QList<RecentProject> loadRecentProjects(QSettings *settings)
{
    const QVariant stored = settings->value(recentProjectsKey);
    if (!stored.isValid())
        return {};
    const std::optional<QList<RecentProject>> projects =
        JsonReader::readArrayBytes<RecentProject>(stored.toByteArray(), nullptr);
    if (!projects)
        return {};
    QList<RecentProject> present;
    for (const RecentProject &project : *projects) {
        if (project.resolvedURL())
            present.append(project);
    }
    return present;
}

void addRecentProject(QSettings *settings, const QString &name, const QString &path, const QDateTime &now)
{
    QList<RecentProject> projects = loadRecentProjects(settings);
    // Compares the path text exactly, so two spellings of the same file stay as separate entries.
    projects.removeIf([&path](const RecentProject &project) { return project.url == path; });
    projects.prepend(RecentProject{name, path, now});
    if (projects.size() > maximumEntries)
        projects.resize(maximumEntries);
    QJsonArray array;
    for (const RecentProject &project : projects)
        array.append(project.toJson());
    settings->setValue(recentProjectsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    // Writes to storage right away instead of waiting for QSettings to do so on its own.
    settings->sync();
}
