// The media sync sheet over the media sync manager: which content it shows, its groups, counts and row texts,
// its buttons in every state, and one whole check, sync and second check against the test Samba server.
#include "app/MediaSyncView.h"
#include "../sync/SmbTestShare.h"
#include "MediaSyncRows.h"
#include "app/MediaSyncListModel.h"
#include "sync/MediaSyncManager.h"

#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The helper builds a casparCG device with a share path, enabled unless the caller says otherwise.
// The tests change deviceType afterwards where they need another type.
Device casparDevice(const QString &name, const QString &share, bool enabled = true)
{
    Device device;
    device.name = name;
    device.deviceType = DeviceType::casparCG;
    device.smbSharePath = share;
    device.isEnabled = enabled;
    return device;
}

// The list as the sheet shows it, line by line: a header with its badges, or a file with its state text.
QStringList lines(const MediaSyncView &sheet)
{
    // Rows are walked in list order. A header becomes its title followed by its group's badge
    // texts in brackets, joined by ", ", for example "Caspar [2 aanwezig, 1 ontbreekt]". A file
    // row becomes two spaces, the file name and its state text.
    const MediaSyncListModel *model = sheet.listModel();
    QStringList shown;
    for (int line = 0; line < model->rowCount(); ++line) {
        const QModelIndex index = model->index(line);
        if (index.data(MediaSyncListModel::isHeaderRole).toBool()) {
            QStringList badges;
            for (const MediaSyncListModel::Badge &badge :
                 model->groupBadges(index.data(MediaSyncListModel::groupRole).toInt()))
                badges.append(badge.text);
            shown.append(index.data().toString() + QStringLiteral(" [") + badges.join(QStringLiteral(", ")) +
                         QLatin1Char(']'));
        } else {
            // A file row holds, in rowRole, an index into the manager's rows rather than its own
            // list position, because headers are mixed in between the files.
            const SyncFileStatus &file = model->fileRow(index.data(MediaSyncListModel::rowRole).toInt());
            shown.append(QStringLiteral("  ") + file.fileName + QLatin1Char(' ') +
                         MediaSyncListModel::stateText(file.state));
        }
    }
    return shown;
}

// The tests that use this address never copy a file: the one sync runs with no cues.
const QString deadShare = QStringLiteral("smb://127.0.0.1:1/media");

} // namespace

TEST(MediaSyncViewTest, ShowsTheNoticeTheHintOrTheListWithButtonsToMatch)
{
    MediaSyncManager manager;
    const Device server = casparDevice(QStringLiteral("Caspar 1"), deadShare);
    Device atemWithShare = casparDevice(QStringLiteral("ATEM"), deadShare);
    atemWithShare.deviceType = DeviceType::atem;
    const Device noShare = casparDevice(QStringLiteral("Caspar 2"), QString());
    const Device disabled = casparDevice(QStringLiteral("Uit"), deadShare, false);

    // A finished sync leaves its time; without files it ends at once.
    bool synced = false;
    // A sync with no cues still calls its callback and records a last-sync time.
    ASSERT_TRUE(manager.sync({}, {server}, [&] { synced = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return synced; }, 10000));
    ASSERT_TRUE(manager.lastSyncDate());
    ASSERT_TRUE(manager.setSyncItems({syncRow(QStringLiteral("A.mov"), server, SyncState::missing())}));

    {
        // Neither device counts: the ATEM's share is ignored and the other device has no share.
        // The notice shows and both buttons are disabled, even though the manager still holds a
        // missing row. The last-sync label still shows the time in the locale's short format.
        MediaSyncView sheet(&manager, {}, {atemWithShare, noShare});
        EXPECT_EQ(sheet.content(), MediaSyncView::Content::noShareNotice) << "rows from before do not count";
        EXPECT_FALSE(sheet.checkButton()->isEnabled());
        EXPECT_FALSE(sheet.syncButton()->isEnabled());
        EXPECT_EQ(sheet.lastSyncLabel()->text(),
                  QStringLiteral("Laatste sync: ") +
                      QLocale().toString(manager.lastSyncDate()->time(), QLocale::ShortFormat));
    }
    {
        // A disabled casparCG device with a share is eligible, and the stored missing row enables
        // sync.
        MediaSyncView sheet(&manager, {}, {disabled});
        EXPECT_EQ(sheet.content(), MediaSyncView::Content::fileList)
            << "a switched-off device's share counts";
        EXPECT_TRUE(sheet.syncButton()->isEnabled());
    }

    ASSERT_TRUE(manager.setSyncItems({}));
    MediaSyncView sheet(&manager, {}, {server});
    // With no rows and an eligible server, the hint asks for a check. Check is enabled and sync is
    // not.
    EXPECT_EQ(sheet.content(), MediaSyncView::Content::checkHint);
    EXPECT_TRUE(sheet.checkButton()->isEnabled());
    EXPECT_FALSE(sheet.syncButton()->isEnabled());
    EXPECT_EQ(sheet.syncButtonText(), QStringLiteral("Sync naar Caspar"));

    // The open sheet follows setSyncItems without being rebuilt: it switches from the hint to the
    // list.
    ASSERT_TRUE(
        manager.setSyncItems({syncRow(QStringLiteral("A.mov"), server, SyncState::alreadyPresent())}));
    EXPECT_EQ(sheet.content(), MediaSyncView::Content::fileList);
    // Sync needs at least one missing row; rows that are only present leave it disabled.
    EXPECT_FALSE(sheet.syncButton()->isEnabled()) << "nothing is missing";
    ASSERT_TRUE(manager.setSyncItems({syncRow(QStringLiteral("A.mov"), server, SyncState::alreadyPresent()),
                                      syncRow(QStringLiteral("B.mov"), server, SyncState::missing())}));
    EXPECT_TRUE(sheet.syncButton()->isEnabled());
    EXPECT_TRUE(sheet.canSync());

    // A sync empties the list and shows it (not the hint) while it runs.
    bool finished = false;
    // The sync clears the rows at once. While it runs, the empty list stays on screen instead of
    // the hint, and both buttons are disabled. When the callback has run and there are no rows,
    // the hint returns and the buttons are restored.
    ASSERT_TRUE(manager.sync({}, {server}, [&] { finished = true; }));
    EXPECT_EQ(sheet.content(), MediaSyncView::Content::fileList);
    EXPECT_EQ(sheet.listModel()->rowCount(), 0);
    EXPECT_EQ(sheet.syncButtonText(), QStringLiteral("Bezig..."));
    EXPECT_FALSE(sheet.syncButton()->isEnabled());
    EXPECT_FALSE(sheet.checkButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    EXPECT_EQ(sheet.content(), MediaSyncView::Content::checkHint);
    EXPECT_EQ(sheet.syncButtonText(), QStringLiteral("Sync naar Caspar"));
    EXPECT_TRUE(sheet.checkButton()->isEnabled());
}

TEST(MediaSyncViewTest, GroupsByDeviceWithCountsAndStateTexts)
{
    MediaSyncManager manager;
    const Device first = casparDevice(QStringLiteral("Caspar"), deadShare);
    const Device second = casparDevice(QStringLiteral("Caspar"), deadShare);
    // The second device's first row comes first, so its group leads. Within each group, the rows
    // keep their input order.
    ASSERT_TRUE(manager.setSyncItems({
        syncRow(QStringLiteral("intro.mov"), second, SyncState::alreadyPresent()),
        syncRow(QStringLiteral("a.mov"), first, SyncState::alreadyPresent()),
        syncRow(QStringLiteral("b.mov"), first, SyncState::copying(0.456)),
        syncRow(QStringLiteral("c.mov"), first, SyncState::missing()),
        syncRow(QStringLiteral("d.mov"), first, SyncState::alreadyPresent()),
        syncRow(QStringLiteral("e.mov"), second,
                SyncState::failed(QStringLiteral("Bronbestand niet gevonden"))),
        syncRow(QStringLiteral("f.mov"), second, SyncState::done()),
        syncRow(QStringLiteral("g.mov"), second, SyncState::copying(0)),
    }));
    MediaSyncView sheet(&manager, {}, {first, second});
    // The two copying rows count in no badge. The percent is truncated, not rounded: 0.456 shows
    // as 45%.
    EXPECT_EQ(lines(sheet), (QStringList{
                                "Caspar [1 aanwezig, 1 gekopieerd, 1 fout]",
                                "  intro.mov Aanwezig",
                                "  e.mov Fout",
                                "  f.mov Gekopieerd",
                                "  g.mov 0%",
                                "Caspar [2 aanwezig, 1 ontbreekt]",
                                "  a.mov Aanwezig",
                                "  b.mov 45%",
                                "  c.mov Ontbreekt",
                                "  d.mov Aanwezig",
                            }))
        << "groups in first-appearance order; two devices of one name stay apart; copying counts nowhere";
    // While copying rows exist, the spinner angle changes over time without any input.
    const int before = sheet.spinnerAngle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.spinnerAngle() != before; }, 5000))
        << "the copying rows' spinners turn";

    struct Case {
        double progress;
        const char *text;
    };
    // The cases show truncation: 0.999 gives 99%, and only exactly 1 gives 100%.
    for (const Case &c : {Case{0, "0%"}, Case{0.999, "99%"}, Case{1, "100%"}, Case{0.1, "10%"}})
        EXPECT_EQ(MediaSyncListModel::stateText(SyncState::copying(c.progress)), QString::fromLatin1(c.text));
}

// One whole round against the test Samba server through the sheet's own buttons.
TEST(MediaSyncViewSambaTest, ChecksCopiesAndFindsTheFileOnTheShare)
{
    SmbTestShare share;
    // Without the test Samba server, the test returns early and passes without checking anything.
    if (!share.available())
        return;
    MediaSyncManager manager;
    const Device device = share.mediaDevice(QStringLiteral("Caspar 1"), QStringLiteral("clips"));
    // The local clip is 256 × 1024 = 262144 bytes, so the copy takes more than a trivial write.
    const QString local = share.localFile(QStringLiteral("OPENING.mov"), 256 * 1024);
    const QList<Cue> cues{instartCue(QStringLiteral("OPENING.mov"), local, device.id)};

    // The sheet is held in a unique_ptr so it can be destroyed while a check is still running.
    auto sheet = std::make_unique<MediaSyncView>(&manager, cues, QList<Device>{device});
    sheet->show();
    EXPECT_EQ(sheet->content(), MediaSyncView::Content::checkHint);
    sheet->checkButton()->click();
    // The check runs asynchronously, so the test waits up to a minute for the manager to hold
    // rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.syncItems().isEmpty(); }, 60000));
    EXPECT_EQ(lines(*sheet), (QStringList{"Caspar 1 [1 ontbreekt]", "  OPENING.mov Ontbreekt"}));
    ASSERT_TRUE(sheet->syncButton()->isEnabled());

    sheet->syncButton()->click();
    EXPECT_EQ(sheet->syncButtonText(), QStringLiteral("Bezig..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.isSyncing(); }, 60000));
    EXPECT_EQ(lines(*sheet), (QStringList{"Caspar 1 [1 gekopieerd]", "  OPENING.mov Gekopieerd"}));
    // Equal checksums show that the copy on the share matches the local file byte for byte.
    EXPECT_EQ(SmbTestShare::checksum(share.onShare(QStringLiteral("clips/OPENING.mov"))),
              SmbTestShare::checksum(local));
    EXPECT_TRUE(sheet->lastSyncLabel()->text().startsWith(QStringLiteral("Laatste sync: ")));
    // After the copy, nothing is missing, so sync is disabled again.
    EXPECT_FALSE(sheet->syncButton()->isEnabled());

    // A check whose sheet is closed before the answer still stores it: it belongs to the manager.
    sheet->checkButton()->click();
    // The sheet is destroyed right after starting the check. The wait then reads only the manager,
    // which must end with the one row marked present.
    sheet.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return manager.syncItems().size() == 1 &&
                   manager.syncItems().at(0).state.kind == SyncState::Case::alreadyPresent;
        },
        60000));
    MediaSyncView reopened(&manager, cues, {device});
    EXPECT_EQ(lines(reopened), (QStringList{"Caspar 1 [1 aanwezig]", "  OPENING.mov Aanwezig"}));
}
