// Share addresses taken apart, names on a share, and the Dutch texts of the mount failures.
#include "sync/SmbShare.h"
#include "sync/SyncError.h"

#include <gtest/gtest.h>

namespace {

Device shareDevice(const QString &address, const QString &user = {}, const QString &subfolder = {})
{
    Device device;
    device.smbSharePath = address;
    device.smbUsername = user;
    device.smbMediaSubfolder = subfolder;
    return device;
}

} // namespace

TEST(SmbShareTest, FromDeviceTakesTheAddressApart)
{
    struct Case {
        const char *name;
        QString address;
        QString user;
        bool parses;
        QString host;
        int port;
        QString share;
        QStringList basePath;
        QString loginUser;
    };
    const std::vector<Case> cases = {
        {"host and share", "smb://server/Media", "", true, "server", 0, "Media", {}, ""},
        {"trailing slash", "smb://server/Media/", "", true, "server", 0, "Media", {}, ""},
        {"port", "smb://127.0.0.1:4450/media", "", true, "127.0.0.1", 4450, "media", {}, ""},
        {"longer path is a folder in the share",
         "smb://server/share/clips/2026",
         "",
         true,
         "server",
         0,
         "share",
         {"clips", "2026"},
         ""},
        {"percent-encoded share", "smb://server/My%20Media", "", true, "server", 0, "My Media", {}, ""},
        {"user of the address", "smb://ops@server/media", "", true, "server", 0, "media", {}, "ops"},
        {"device user wins", "smb://ops@server/media", "caspar", true, "server", 0, "media", {}, "caspar"},
        {"upper-case scheme", "SMB://server/media", "", true, "server", 0, "media", {}, ""},
        {"empty", "", "", false, "", 0, "", {}, ""},
        {"no share", "smb://server", "", false, "", 0, "", {}, ""},
        {"only a slash", "smb://server/", "", false, "", 0, "", {}, ""},
        {"no host", "smb:///media", "", false, "", 0, "", {}, ""},
        {"other scheme", "afp://server/media", "", false, "", 0, "", {}, ""},
        {"not an address", "server/media", "", false, "", 0, "", {}, ""},
        {"bad port", "smb://server:99999/media", "", false, "", 0, "", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SmbShare> share = SmbShare::fromDevice(shareDevice(c.address, c.user));
        ASSERT_EQ(share.has_value(), c.parses);
        if (!share)
            continue;
        EXPECT_EQ(share->host, c.host);
        EXPECT_EQ(share->port, c.port);
        EXPECT_EQ(share->share, c.share);
        EXPECT_EQ(share->basePath, c.basePath);
        EXPECT_EQ(share->user, c.loginUser);
    }
}

TEST(SmbShareTest, MountKeyTellsServersPortsAndUsersApart)
{
    const auto key = [](const QString &address, const QString &user = QStringLiteral("root")) {
        return SmbShare::fromDevice(shareDevice(address, user))->mountKey();
    };
    EXPECT_EQ(key("smb://Server/Media"), key("smb://server/media/"));
    EXPECT_EQ(key("smb://server/media"), key("smb://server:445/media"));
    EXPECT_EQ(key("smb://server/media/clips"), key("smb://server/media"));
    EXPECT_NE(key("smb://server-a/media"), key("smb://server-b/media"));
    EXPECT_NE(key("smb://server/media"), key("smb://server:4450/media"));
    EXPECT_NE(key("smb://server/media"), key("smb://server/media", "other"));
}

TEST(SmbShareTest, AddressesCarryNoCredentialsAndEncodeNames)
{
    const SmbShare share =
        *SmbShare::fromDevice(shareDevice("smb://ops:s3cret@127.0.0.1:4450/media/shows", "root", "/clips/"));
    EXPECT_EQ(share.addressPassword, "s3cret");
    const QStringList folder = share.mediaFolder(QStringLiteral("/clips/"));
    EXPECT_EQ(folder, (QStringList{"shows", "clips"}));
    EXPECT_EQ(share.displayUrl(folder + QStringList{"intro 1.mov"}).toString(),
              "smb://127.0.0.1:4450/media/shows/clips/intro 1.mov");
    EXPECT_EQ(share.libraryUrl(folder + QStringList{"a #1%.mov"}),
              "smb://127.0.0.1:4450/media/shows/clips/a%20%231%25.mov");
    EXPECT_FALSE(share.libraryUrl().contains("s3cret"));
    EXPECT_FALSE(share.displayUrl().toString().contains("s3cret"));
    EXPECT_EQ(share.mediaFolder(QStringLiteral("/")), QStringList{"shows"});
}

TEST(SmbShareTest, NamesOnTheShareAreTheLastPlainComponent)
{
    const std::vector<std::pair<QString, QString>> last = {
        {"show/intro.mov", "intro.mov"},
        {"intro.mov", "intro.mov"},
        {"clips/", "clips"},
        {"C:\\media\\intro.mov", "intro.mov"},
        {"..\\..\\x.mov", "x.mov"},
        {"a/..", ".."},
        {"", ""},
    };
    for (const auto &[path, name] : last)
        EXPECT_EQ(lastPathComponent(path), name) << path.toStdString();
    EXPECT_TRUE(isPlainFileName("intro final.mov"));
    for (const QString name : {"", ".", "..", "a\\b", "a/b", "a\nb"})
        EXPECT_FALSE(isPlainFileName(name)) << name.toStdString();
}

TEST(SmbShareTest, SyncErrorDescriptionsAreTheDutchTexts)
{
    EXPECT_EQ(SyncError::noShareConfigured("Server A").description(),
              "Geen SMB share geconfigureerd voor Server A");
    EXPECT_EQ(SyncError::invalidSharePath("smb:x").description(), "Ongeldig SMB pad: smb:x");
    EXPECT_EQ(SyncError::mountFailed("Permission denied").description(), "Mount mislukt: Permission denied");
    EXPECT_EQ(SyncError::mountTimeout("Server A").description(), "Mount timeout voor Server A");
}
