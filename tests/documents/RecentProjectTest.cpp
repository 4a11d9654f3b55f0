/*
 * Checks the recent-projects list kept in a settings store. It covers newest-first order with one
 * entry per path and at most ten entries, paths that differ only in case, entries whose file is
 * gone, the stored JSON form and unreadable stored data. Each test gets its own TempSettings and
 * temporary folder. Files are created for real because loading hides entries whose file does not
 * exist.
 */
#include "documents/RecentProject.h"

#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RecentProjectTest : public ::testing::Test {
protected:
    // Creates an empty file so the entry passes the existence check on load. EXPECT is used
    // because the helper returns a value.
    QString existingFile(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // The paths in the order loadRecentProjects gives, after its file-existence filter.
    QStringList paths() const
    {
        QStringList list;
        for (const RecentProject &project : loadRecentProjects(settings.settings()))
            list.append(project.url);
        return list;
    }

    // Reads the stored JSON directly, without the load's filter, so a test can see entries that
    // loading hides.
    QJsonArray stored() const
    {
        return QJsonDocument::fromJson(settings.settings()->value("recentProjects").toByteArray()).array();
    }

    TempSettings settings;
    QTemporaryDir dir;
    // A fixed UTC moment. Tests add seconds to it to order their entries.
    const QDateTime monday = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
};

TEST_F(RecentProjectTest, NewestFirstOncePerPathAtMostTen)
{
    QStringList files;
    for (int i = 0; i < 11; ++i)
        files.append(existingFile(QStringLiteral("show%1.brevantor").arg(i)));
    for (int i = 0; i < 10; ++i)
        addRecentProject(settings.settings(), QStringLiteral("Show %1").arg(i), files[i], monday.addSecs(i));
    // Re-adding file 3 moves it to the front with its new name and date instead of adding a second
    // entry.
    addRecentProject(settings.settings(), QStringLiteral("Again"), files[3], monday.addSecs(100));

    QList<RecentProject> projects = loadRecentProjects(settings.settings());
    ASSERT_EQ(projects.size(), 10);
    EXPECT_EQ(projects.first().url, files[3]);
    EXPECT_EQ(projects.first().name, "Again");
    EXPECT_EQ(projects.first().date, monday.addSecs(100));
    EXPECT_EQ(paths().count(files[3]), 1);
    // Of the remaining entries file 9 is the newest, so it comes second.
    EXPECT_EQ(projects.at(1).url, files[9]);

    // The list is 3, 9, 8 … 1, 0. An eleventh path pushes out file 0, the oldest.
    addRecentProject(settings.settings(), QStringLiteral("Eleventh"), files[10], monday.addSecs(200));
    projects = loadRecentProjects(settings.settings());
    ASSERT_EQ(projects.size(), 10);
    EXPECT_EQ(projects.first().url, files[10]);
    EXPECT_FALSE(paths().contains(files[0]));
}

TEST_F(RecentProjectTest, PathsDifferingInCaseAreDifferentEntries)
{
    const QString lower = existingFile("show.brevantor");
    const QString upper = existingFile("Show.brevantor");
    addRecentProject(settings.settings(), "a", lower, monday);
    addRecentProject(settings.settings(), "b", upper, monday);
    // Both have the same date, and the later add comes first. Names differing only in case stay
    // two entries.
    EXPECT_EQ(paths(), (QStringList{upper, lower}));
}

TEST_F(RecentProjectTest, AFileThatIsGoneLeavesTheList)
{
    const QString kept = existingFile("kept.brevantor");
    const QString gone = existingFile("gone.brevantor");
    addRecentProject(settings.settings(), "kept", kept, monday);
    addRecentProject(settings.settings(), "gone", gone, monday);
    ASSERT_TRUE(QFile::remove(gone));

    EXPECT_EQ(paths(), QStringList{kept});
    // The entry for the removed file is hidden on load but is still stored.
    EXPECT_EQ(stored().size(), 2);
    const QString added = existingFile("added.brevantor");
    addRecentProject(settings.settings(), "added", added, monday);
    // The next add rewrites the store without the gone entry, so the count stays at 2.
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(paths(), (QStringList{added, kept}));
}

TEST_F(RecentProjectTest, StoredAsAnArrayWithReferenceDateSeconds)
{
    const QString file = existingFile("show.brevantor");
    addRecentProject(settings.settings(), "Gala", file,
                     QDateTime(QDate(2001, 1, 1), QTime(0, 1, 30), Qt::UTC));
    const QJsonObject entry = stored().at(0).toObject();
    EXPECT_EQ(entry.value("name").toString(), "Gala");
    EXPECT_EQ(entry.value("url").toString(), file);
    // Dates are stored as seconds since 2001-01-01 00:00 UTC, so 00:01:30 on that day is 90.
    EXPECT_EQ(entry.value("date").toDouble(), 90.0);
    EXPECT_FALSE(entry.contains("bookmarkData"));

    // A later run reads the same list.
    const auto reopened = settings.reopen();
    ASSERT_EQ(loadRecentProjects(reopened.get()).size(), 1);
}

TEST_F(RecentProjectTest, UnreadableStorageIsAnEmptyListAndIsReplacedOnTheNextAdd)
{
    const QString file = existingFile("show.brevantor");
    // Not JSON, an object instead of an array, and an array whose only entry has no date. Each
    // loads as an empty list.
    for (const QByteArray &garbage : {QByteArray("not json"), QByteArray(R"({"name": "x"})"),
                                      QByteArray(R"([{"name": "x", "url": "/"}])")}) {
        settings.settings()->setValue("recentProjects", garbage);
        EXPECT_TRUE(loadRecentProjects(settings.settings()).isEmpty()) << garbage.constData();
    }
    addRecentProject(settings.settings(), "Gala", file, monday);
    // The add replaces the unreadable value with a list holding only the new entry.
    EXPECT_EQ(paths(), QStringList{file});
}

} // namespace
