// The settings file holds the remote PIN: it is the user's own, from its creation and after every write.
#include "model/PrivateSettings.h"
#include "support/TempSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr QFile::Permissions othersAndGroup = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

bool ownerOnly(const QString &fileName)
{
    const QFile::Permissions permissions = QFile::permissions(fileName);
    return QFile::exists(fileName) && (permissions & othersAndGroup) == 0 &&
           (permissions & (QFile::ReadOwner | QFile::WriteOwner)) == (QFile::ReadOwner | QFile::WriteOwner);
}

bool fileHolds(const QString &fileName, const QByteArray &text)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

} // namespace

TEST(PrivateSettingsTest, TheFileIsTheOwnersOnlyFromTheStart)
{
    const QFile::Permissions everyoneReads =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    struct Case {
        const char *label;
        bool existing;
    };
    for (const Case &c :
         {Case{"a first run: no file yet", false}, Case{"a file readable by everyone", true}}) {
        SCOPED_TRACE(c.label);
        TempSettings temp;
        const QString fileName = QSettings().fileName();
        if (c.existing) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName).absolutePath()));
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[General]\nhasChosenLanguage=true\n");
            file.close();
            ASSERT_TRUE(file.setPermissions(everyoneReads));
        }
        std::unique_ptr<QSettings> settings = PrivateSettings::open();
        EXPECT_EQ(settings->fileName(), fileName);
        EXPECT_TRUE(ownerOnly(fileName));

        // Written as the program writes: the store syncs itself from the event loop.
        settings->setValue(QStringLiteral("remotePIN"), QStringLiteral("4321"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileHolds(fileName, "4321"); }, 5000));
        EXPECT_TRUE(ownerOnly(fileName));
        EXPECT_EQ(settings->value(QStringLiteral("hasChosenLanguage")).toBool(), c.existing);

        // Loosened from outside: the next write of the store makes it private again.
        ASSERT_TRUE(QFile::setPermissions(fileName, everyoneReads));
        settings->setValue(QStringLiteral("remotePIN"), QStringLiteral("8765"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileHolds(fileName, "8765"); }, 5000));
        EXPECT_TRUE(ownerOnly(fileName));

        // Another store over the same file, as the language choice writes: the file keeps its permissions.
        QSettings().setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        EXPECT_TRUE(fileHolds(fileName, "appLanguage=en"));
        EXPECT_TRUE(ownerOnly(fileName));
    }
}
