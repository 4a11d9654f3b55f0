// The hidapi transport on a machine without decks: it lists none and tells why a node cannot be opened.
#include "remote/HidapiTransport.h"
#include "remote/StreamDeckModel.h"

#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

TEST(HidapiTransportTest, ListsNoDeckAndReportsAMissingNodeAsNoPermissionProblem)
{
    HidapiTransport transport;
    EXPECT_TRUE(transport.enumerate(streamDeckVendorID).isEmpty());

    QTemporaryDir dir;
    HidDeviceInfo missing;
    missing.path = dir.filePath(QStringLiteral("hidraw9"));
    for (HidOpenMode mode : {HidOpenMode::exclusive, HidOpenMode::shared}) {
        const HidOpenResult result = transport.open(missing, mode);
        EXPECT_EQ(result.device, nullptr);
        EXPECT_EQ(result.errorCode, ENOENT);
        EXPECT_FALSE(result.permissionDenied);
    }
}
