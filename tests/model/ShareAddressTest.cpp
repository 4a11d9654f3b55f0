// Share addresses as operators write them: what is stored, and what moves to the user name and the keychain;
// and no password written into an address ever reaches the settings or a show file.
#include "model/ShareAddress.h"
#include "model/Device.h"
#include "model/ShowFile.h"

#include <gtest/gtest.h>

TEST(ShareAddressTest, CredentialsLeaveTheAddressHoweverItIsWritten)
{
    struct Case {
        const char *text;
        // Null: refused.
        const char *address;
        const char *user;
        const char *password;
    };
    const Case cases[] = {
        {"", "", nullptr, nullptr},
        {"smb://10.0.0.5/media", "smb://10.0.0.5/media", nullptr, nullptr},
        {"SMB://10.0.0.5/media/clips", "smb://10.0.0.5/media/clips", nullptr, nullptr},
        {"smb://admin:246810@10.0.0.5/media", "smb://10.0.0.5/media", "admin", "246810"},
        {"smb://u:pa/ss@h/s", "smb://h/s", "u", "pa/ss"},
        {"smb://u:p@ss@h/s", "smb://h/s", "u", "p@ss"},
        {"smb://u:p%40ss@h/s", "smb://h/s", "u", "p@ss"},
        {"//u:pw@h/s", "smb://h/s", "u", "pw"},
        {"u:pw@h/s", "smb://h/s", "u", "pw"},
        {"\\\\u:pw@h\\s", "smb://h/s", "u", "pw"},
        {"  smb://h/s  ", "smb://h/s", nullptr, nullptr},
        {"smb://root@127.0.0.1:4450/media/shows", "smb://127.0.0.1:4450/media/shows", "root", nullptr},
        // An empty password keeps the one stored before.
        {"smb://ops:@10.0.0.7/clips", "smb://10.0.0.7/clips", "ops", nullptr},
        // An "@" in the path is no user name.
        {"smb://h/share/take@2", "smb://h/share/take@2", nullptr, nullptr},
        // Half typed, or not a share at all.
        {"smb://admin:246810", nullptr, nullptr, nullptr},
        {"smb://admin:secret", nullptr, nullptr, nullptr},
        {"smb://admin:246810@", nullptr, nullptr, nullptr},
        {"smb://h", nullptr, nullptr, nullptr},
        {"smb://h/", nullptr, nullptr, nullptr},
        {"smb:h/s", nullptr, nullptr, nullptr},
        // A slash short: not the user "smb" with the password "/user:secret".
        {"smb:/user:secret@host/share", nullptr, nullptr, nullptr},
        {"SMB:user:secret@host/share", nullptr, nullptr, nullptr},
        {"http:/u:pw@h/s", nullptr, nullptr, nullptr},
        {" \tsmb://u:pw@h/s\n", "smb://h/s", "u", "pw"},
        {"http://u:pw@h/s", nullptr, nullptr, nullptr},
        {"smb://h/s?x=1", nullptr, nullptr, nullptr},
        {"smb://h:99999/s", nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ShareAddress> parsed = ShareAddress::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(parsed.has_value(), c.address != nullptr);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->address, QString::fromUtf8(c.address));
        EXPECT_EQ(parsed->user, c.user ? std::optional(QString::fromUtf8(c.user)) : std::nullopt);
        EXPECT_EQ(parsed->password, c.password ? std::optional(QString::fromUtf8(c.password)) : std::nullopt);
    }
}

// Whatever a device's share address holds (written by an older version), a file gets it without the
// password: the settings' device list and a show file.
TEST(ShareAddressTest, NoPasswordReachesAFile)
{
    struct Case {
        const char *stored;
        const char *written;
    };
    const Case cases[] = {
        {"smb://ops:s3cret@10.0.0.5/media", "smb://ops@10.0.0.5/media"},
        {"smb://ops:s3/cret@h/s", "smb://ops@h/s"},
        {"smb://ops:s3@cret@h/s", "smb://ops@h/s"},
        {"//ops:s3cret@h/s", "//ops@h/s"},
        {"ops:s3cret@h/s", "ops@h/s"},
        {"ops:s3cret@h/s//sub", "ops@h/s//sub"},
        {"\\\\ops:s3cret@h\\s", "\\\\ops@h\\s"},
        {"smb://ops@h/s", "smb://ops@h/s"},
        {"smb://h/take@2", "smb://h/take@2"},
        {"smb://h:445/s", "smb://h:445/s"},
        // Not addresses, yet they may hold a password.
        {"smb://ops:s3cret", "smb://ops"},
        {"smb://ops:s3/cret", "smb://ops"},
        {"smb:/ops:s3cret@h/s", "smb@h/s"},
        {" smb://ops:s3cret@h/s", "smb://ops@h/s"},
        {"\tsmb://h/s ", "smb://h/s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ShareAddress::withoutPassword(QString::fromUtf8(c.stored)), QString::fromUtf8(c.written));
        Device device;
        device.id = QUuid::createUuid();
        device.smbSharePath = QString::fromUtf8(c.stored);
        const QByteArray settings = devicesToJson({device});
        ShowFile show;
        show.devices = {device};
        const QByteArray showFile = show.toJson(true);
        for (const QByteArray &file : {settings, showFile})
            EXPECT_FALSE(file.contains("s3")) << file.toStdString();
        const std::optional<QList<Device>> fromSettings = devicesFromJson(settings);
        const std::optional<ShowFile> fromShow = ShowFile::fromJson(showFile);
        ASSERT_TRUE(fromSettings && fromSettings->size() == 1);
        ASSERT_TRUE(fromShow && fromShow->devices.size() == 1);
        EXPECT_EQ(fromSettings->first().smbSharePath, QString::fromUtf8(c.written));
        EXPECT_EQ(fromShow->devices.first().smbSharePath, QString::fromUtf8(c.written));
    }
}
