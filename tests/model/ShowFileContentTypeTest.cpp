#include "model/ShowFile.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The shared-mime-info package shipped with the program, seen through a data directory of its own, must
// give show files their type and make that type a kind of JSON. This must run before anything else in
// the process asks the MIME database, which reads the data directories on first use.
TEST(ShowFileTest, ContentTypeIsDeclaredForTheDesktop)
{
    const QString package =
        QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../Lumastage/resources/lumastage-mime.xml");
    ASSERT_TRUE(QFile::exists(package)) << package.toStdString();
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    ASSERT_TRUE(QDir(dataDir.path()).mkpath(QStringLiteral("mime/packages")));
    ASSERT_TRUE(QFile::copy(package, dataDir.filePath(QStringLiteral("mime/packages/lumastage-mime.xml"))));

    const QByteArray previous = qgetenv("XDG_DATA_DIRS");
    const QByteArray system = previous.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : previous;
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataDir.path()) + ':' + system);

    const QMimeDatabase database;
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("show.brevantor"), QMimeDatabase::MatchExtension);
    EXPECT_EQ(type.name(), QString::fromLatin1(ShowFile::mimeType));
    EXPECT_TRUE(type.inherits(QStringLiteral("application/json")));
    EXPECT_TRUE(type.suffixes().contains(QString::fromLatin1(ShowFile::fileExtension)));
    EXPECT_FALSE(type.comment().isEmpty());

    if (previous.isEmpty())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", previous);
}
