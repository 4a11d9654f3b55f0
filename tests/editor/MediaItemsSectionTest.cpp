// The media items of a Spreektijd cue: rows by item id, the defaults of new items, play and stop on the wire.
#include "GraphicsSectionsKit.h"
#include "views/editor/TemplateDataEditor.h"
#include "views/editor/TemplateFields.h"

#include <QCheckBox>
#include <QLabel>

namespace {

// The fixture opens a talk cue with the given media items and reads them back from the show by the
// cue's id, so checks see what the section stored rather than what its rows display.
class MediaItemsSectionTest : public EditorFixture {
protected:
    // Records the cue id before opening, so that items() can find the cue later, and expects the
    // media items section to exist and be visible.
    MediaItemsSection &openItems(const QList<MediaItem> &items = {})
    {
        Cue cue = makeCue(QStringLiteral("Interview"), CueType::talk);
        cue.mediaItems = items;
        cueID = cue.id;
        openForm(cue);
        MediaItemsSection *section = form->section<MediaItemsSection>();
        EXPECT_TRUE(section && !section->isHidden());
        return *section;
    }

    // Builds an item on the fixture's server with a zero duration and the given template flag,
    // channel, layer and template data.
    MediaItem item(const QString &mediaName, bool isTemplate, qint64 channel, qint64 layer,
                   const QMap<QString, QString> &data = {})
    {
        MediaItem made = makeItem(QStringLiteral("Item"), mediaName, 0, isTemplate);
        made.targetDeviceID = server.id;
        made.channel = channel;
        made.layer = layer;
        made.templateData = data;
        return made;
    }

    // Reads the show anew on each call, so a list kept from an earlier call goes stale after any
    // edit.
    QList<MediaItem> items() const { return showCue(cueID).mediaItems; }

    QUuid cueID;
};

// Each table row pairs one item with the exact lines it must send for play and then for stop.
// Media items go out as PLAY and STOP on channel-layer, for example PLAY 1-20 "CLIP" and STOP
// 1-20. Templates go out as CG ADD with their data as quoted JSON and stop with CG STOP. A quote
// is escaped once inside the JSON and again where the JSON sits in the quoted argument.
TEST_F(MediaItemsSectionTest, PlayAndStopSendTheHubsLinesForEachKindOfItem)
{
    const QString quoted = QStringLiteral("Jan \"JJ\"");
    const struct {
        const char *name;
        MediaItem item;
        QString play;
        QString stop;
    } table[] = {
        {"media", item(QStringLiteral("CLIP"), false, 1, 20), QStringLiteral("PLAY 1-20 \"CLIP\""),
         QStringLiteral("STOP 1-20")},
        {"template without data", item(QStringLiteral("LOWER_THIRD"), true, 1, 20),
         QStringLiteral("CG 1-20 ADD 1 \"LOWER_THIRD\" 1 \"{}\""), QStringLiteral("CG 1-20 STOP 1")},
        {"template with a quote",
         item(QStringLiteral("LT_ENKEL"), true, 2, 31, {{QStringLiteral("text"), quoted}}),
         QStringLiteral(R"(CG 2-31 ADD 1 "LT_ENKEL" 1 "{\"text\": \"Jan \\\"JJ\\\"\"}")"),
         QStringLiteral("CG 2-31 STOP 1")},
        {"media name with a quote", item(QStringLiteral("A\"B"), false, 3, 5),
         QStringLiteral(R"(PLAY 3-5 "A\"B")"), QStringLiteral("STOP 3-5")},
    };
    // All items share one cue, so each row must be found by its item id among the others.
    QList<MediaItem> all;
    for (const auto &row : table)
        all.append(row.item);
    MediaItemsSection &section = openItems(all);
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        MediaItemRow *itemRow = section.row(row.item.id);
        ASSERT_TRUE(itemRow);
        ASSERT_TRUE(itemRow->playButton()->isEnabled());
        itemRow->playButton()->click();
        itemRow->stopButton()->click();
        // Each pass expects only its own two lines, so sentLines must hold only what was sent
        // since its previous call.
        EXPECT_EQ(sentLines(), (QStringList{row.play, row.stop}));
    }
    // The server reads the data back as the JSON that was typed.
    section.row(table[2].item.id)->playButton()->click();
    const QStringList sent = sentLines();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(lastArgumentJson(sent.first()).value(QStringLiteral("text")).toString(), quoted);
}

// The table traces the default device. With only local outputs there is none. With one server the
// new item takes that server. With three servers the second one in list order, CG 2, is chosen
// even though it is disabled, and local outputs between them do not count.
TEST_F(MediaItemsSectionTest, NewItemsStartOnTheSecondCasparCGDeviceAndNeverOnALocalOutput)
{
    // Every device is a loopback TCP device on port 0, so none of them is reached here; only the
    // choice of device is checked.
    const auto device = [](const QString &name, DeviceType type, bool enabled = true) {
        return loopbackDevice(name, type, 0, ConnectionType::tcp, enabled);
    };
    const Device screenA = device(QStringLiteral("Screen A"), DeviceType::localOutput);
    const Device screenB = device(QStringLiteral("Screen B"), DeviceType::localOutput);
    const Device first = device(QStringLiteral("CG 1"), DeviceType::casparCG);
    const Device second = device(QStringLiteral("CG 2"), DeviceType::casparCG, false);
    const Device third = device(QStringLiteral("CG 3"), DeviceType::casparCG);
    const struct {
        const char *name;
        QList<Device> devices;
        std::optional<QUuid> expected;
    } table[] = {
        {"none", {screenA, screenB}, std::nullopt},
        {"one", {screenA, first, screenB}, first.id},
        {"three, the second disabled", {screenA, first, screenB, second, third}, second.id},
    };
    MediaItemsSection &section = openItems();
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        // The section stays open across rows, so items pile up from row to row; each row replaces
        // the hub's device list before adding.
        hub().setDevices(row.devices);
        EXPECT_EQ(MediaItemsSection::defaultDeviceID(hub()), row.expected);
        section.addButton()->click();
        section.timerButton()->click();
        // The last two items are the plain one and the timer, in the order of the two clicks.
        const QList<MediaItem> added = items().mid(items().size() - 2);
        for (const MediaItem &each : added) {
            EXPECT_EQ(each.targetDeviceID, row.expected);
            MediaItemRow *itemRow = section.row(each.id);
            ASSERT_TRUE(itemRow);
            // With no device the picker shows an en dash rather than a device name.
            EXPECT_EQ(itemRow->devicePicker()->currentText(),
                      row.expected ? hub().deviceName(row.expected) : QStringLiteral("\u2013"));
        }
        // The plain item waits for a name; the timer plays as soon as it has a device.
        EXPECT_FALSE(section.row(added[0].id)->playButton()->isEnabled());
        // Play and stop of the timer follow only whether a device was found, because its media
        // name is already set.
        EXPECT_EQ(section.row(added[1].id)->playButton()->isEnabled(), row.expected.has_value());
        EXPECT_EQ(section.row(added[1].id)->stopButton()->isEnabled(), row.expected.has_value());
    }
}

// A new timer lands on the fixture's server, on channel 1 layer 20. It plays COUNTDOWN_TIMER with
// six data values, all sent as strings, including "30" minutes and "true" for autoStart.
TEST_F(MediaItemsSectionTest, ATimerItemPlaysTheCountdownTemplateWithItsSixValuesAndStops)
{
    MediaItemsSection &section = openItems();
    section.timerButton()->click();
    const MediaItem timer = items().first();
    EXPECT_EQ(timer.targetDeviceID, server.id);
    MediaItemRow *row = section.row(timer.id);
    ASSERT_TRUE(row->playButton()->isEnabled());
    row->playButton()->click();
    row->stopButton()->click();
    const QStringList sent = sentLines();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("CG 1-20 ADD 1 \"COUNTDOWN_TIMER\" 1 \"{")))
        << sent[0].toStdString();
    EXPECT_EQ(lastArgumentJson(sent[0]),
              (QJsonObject{{QStringLiteral("minutes"), QStringLiteral("30")},
                           {QStringLiteral("seconds"), QStringLiteral("0")},
                           {QStringLiteral("bgColor"), QStringLiteral("#1a1a2e")},
                           {QStringLiteral("accentColor"), QStringLiteral("#E91E63")},
                           {QStringLiteral("overlayOpacity"), QStringLiteral("0.45")},
                           {QStringLiteral("autoStart"), QStringLiteral("true")}}));
    EXPECT_EQ(sent[1], QStringLiteral("CG 1-20 STOP 1"));
    // The log line about the CG ADD comes later than the click, so the check waits up to 5 seconds
    // before comparing.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !logsStartingWith(QStringLiteral("CG ADD: ")).isEmpty(); }, 5000));
    EXPECT_EQ(logsStartingWith(QStringLiteral("CG ADD: ")),
              QStringList{QStringLiteral("CG ADD: COUNTDOWN_TIMER with data")});
}

// Names and layers come from the count of items after adding. Adding to an empty list gives "Item
// 1" on layer 20, and the next gives "Item 2" on 21. The timer is the third item and takes layer
// 22 under its own name.
TEST_F(MediaItemsSectionTest, NamesAndLayersCountTheItemsThereAreWithoutBeingMadeUnique)
{
    MediaItemsSection &section = openItems();
    EXPECT_FALSE(section.emptyHint()->isHidden());
    section.addButton()->click();
    EXPECT_TRUE(section.emptyHint()->isHidden());
    section.addButton()->click();
    section.timerButton()->click();
    QList<MediaItem> now = items();
    ASSERT_EQ(now.size(), 3);
    EXPECT_EQ(now[0].name, QStringLiteral("Item 1"));
    EXPECT_EQ(now[1].name, QStringLiteral("Item 2"));
    EXPECT_EQ(now[2].name, QStringLiteral("Countdown Timer"));
    EXPECT_EQ((QList<qint64>{now[0].layer, now[1].layer, now[2].layer}), (QList<qint64>{20, 21, 22}));
    EXPECT_EQ(now[0].channel, 1);
    EXPECT_TRUE(now[0].mediaName.isEmpty());
    EXPECT_FALSE(now[0].isTemplate);

    // Deleting the first and adding again repeats "Item 2" on layer 21; the rows after it move up.
    MediaItemRow *secondRow = section.row(now[1].id);
    // The ids come from the list read before the deletes, which still names the rows to click.
    section.row(now[0].id)->deleteButton()->click();
    section.row(now[2].id)->deleteButton()->click();
    section.addButton()->click();
    now = items();
    ASSERT_EQ(now.size(), 2);
    // One item is left, so the new one counts to two: it is named "Item 2" on layer 20 + 1 = 21,
    // alongside the survivor of the same name and layer.
    EXPECT_EQ((QStringList{now[0].name, now[1].name}), (QStringList{"Item 2", "Item 2"}));
    EXPECT_EQ((QList<qint64>{now[0].layer, now[1].layer}), (QList<qint64>{21, 21}));
    // The surviving row widget is the same object as before, with only its position label
    // renumbered.
    EXPECT_EQ(section.row(now[0].id), secondRow);
    EXPECT_EQ(secondRow->positionLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(section.row(now[1].id)->positionLabel()->text(), QStringLiteral("2"));

    section.row(now[0].id)->deleteButton()->click();
    section.row(now[1].id)->deleteButton()->click();
    EXPECT_TRUE(items().isEmpty());
    EXPECT_FALSE(section.emptyHint()->isHidden());
}

TEST_F(MediaItemsSectionTest, RowsAreKeptByIdWhileTheOperatorTypes)
{
    // Both items start without a media name, so neither can play yet.
    MediaItemsSection &section = openItems({item(QString(), false, 1, 20), item(QString(), false, 1, 21)});
    // The form is shown and active so that keyboard focus can be checked after typing.
    showActive(form.get());
    const QList<MediaItem> before = items();
    MediaItemRow *row = section.row(before[1].id);
    QLineEdit *nameField = row->nameLine()->nameField();
    EXPECT_FALSE(row->playButton()->isEnabled());
    typeInto(nameField, QStringLiteral("CLIP"));
    EXPECT_EQ(items()[1].mediaName, QStringLiteral("CLIP"));
    // Typing updates the store without rebuilding the row: the row, its name field and the field's
    // focus all stay the same.
    EXPECT_EQ(section.row(before[1].id), row);
    EXPECT_EQ(row->nameLine()->nameField(), nameField);
    EXPECT_TRUE(nameField->hasFocus());
    EXPECT_TRUE(row->playButton()->isEnabled());

    typeInto(row->nameField(), QStringLiteral("Opener"));
    typeInto(row->channelField(), QStringLiteral("3"));
    typeInto(row->layerField(), QStringLiteral("44"));
    const MediaItem edited = items()[1];
    EXPECT_EQ(edited.name, QStringLiteral("Opener"));
    EXPECT_EQ(edited.channel, 3);
    EXPECT_EQ(edited.layer, 44);
    // The item's name plays no part in whether it can play; its media name does, for stop too.
    typeInto(row->nameField(), QString());
    EXPECT_TRUE(row->stopButton()->isEnabled());
    typeInto(nameField, QString());
    EXPECT_FALSE(row->stopButton()->isEnabled());
    // Edits made in the second row leave the first item's name untouched.
    EXPECT_EQ(items()[0].name, before[0].name);

    // Choosing no device disables play and stop.
    choose(row->devicePicker(), 0);
    EXPECT_FALSE(items()[1].targetDeviceID);
}

// Unticking the template box on the timer hides its data editor and turns the name field back to a
// media name. Ticking it again restores the same template data and the COUNTDOWN_TIMER name, and
// the minutes field shows 30 again.
TEST_F(MediaItemsSectionTest, TheTemplateFlagKeepsNameAndDataBothWays)
{
    MediaItemsSection &section = openItems();
    section.timerButton()->click();
    section.addButton()->click();
    const MediaItem timer = items()[0];
    MediaItemRow *timerRow = section.row(timer.id);
    EXPECT_EQ(timerRow->dataEditor()->kind(), TemplateKind::countdown);
    EXPECT_FALSE(timerRow->dataEditor()->isHidden());

    timerRow->templateBox()->click();
    EXPECT_FALSE(items()[0].isTemplate);
    EXPECT_TRUE(timerRow->dataEditor()->isHidden());
    EXPECT_EQ(timerRow->nameLine()->nameField()->placeholderText(), QStringLiteral("MEDIA_NAME"));
    timerRow->templateBox()->click();
    EXPECT_EQ(items()[0].templateData, timer.templateData);
    EXPECT_EQ(items()[0].mediaName, QStringLiteral("COUNTDOWN_TIMER"));
    EXPECT_EQ(
        timerRow->dataEditor()->fieldSet()->findChild<QLineEdit *>(QStringLiteral("value:minutes"))->text(),
        QStringLiteral("30"));

    // A plain item ticked as a template has no name yet: the free fields and their hint, no preview.
    MediaItemRow *plainRow = section.row(items()[1].id);
    plainRow->templateBox()->click();
    EXPECT_EQ(plainRow->dataEditor()->kind(), TemplateKind::custom);
    EXPECT_FALSE(plainRow->dataEditor()->customFields()->hintLine()->isHidden());
    EXPECT_TRUE(plainRow->dataEditor()->previewLine()->isHidden());
    EXPECT_TRUE(items()[1].templateData.isEmpty());
}

// The path does not exist, yet play is enabled, since enabling does not check the file. Play and
// stop go to the local output: no AMCP line is sent, and a "Lokale Output: " log line appears.
TEST_F(MediaItemsSectionTest, AnItemOnALocalOutputPlaysThereAndNotOverAMCP)
{
    MediaItem onScreen = item(QStringLiteral("CLIP"), false, 1, 20);
    onScreen.targetDeviceID = localOutput.id;
    onScreen.localMediaPath = QStringLiteral("/nonexistent/clip.mp4");
    MediaItemsSection &section = openItems({onScreen});
    MediaItemRow *row = section.row(onScreen.id);
    ASSERT_TRUE(row->playButton()->isEnabled());
    row->playButton()->click();
    row->stopButton()->click();
    EXPECT_TRUE(sentLines().isEmpty());
    EXPECT_FALSE(logsStartingWith(QStringLiteral("Lokale Output: ")).isEmpty());
}

// A device id the hub does not know leaves the picker with no selection (-1). Play stays enabled
// but sends nothing, and the stored id is kept rather than cleared.
TEST_F(MediaItemsSectionTest, AnItemWhoseDeviceWasRemovedKeepsItAndSendsNothing)
{
    MediaItem gone = item(QStringLiteral("CLIP"), false, 1, 20);
    gone.targetDeviceID = QUuid::createUuid();
    MediaItemsSection &section = openItems({gone});
    MediaItemRow *row = section.row(gone.id);
    EXPECT_EQ(row->devicePicker()->currentIndex(), -1);
    EXPECT_TRUE(row->playButton()->isEnabled());
    row->playButton()->click();
    EXPECT_TRUE(sentLines().isEmpty());
    EXPECT_EQ(items()[0].targetDeviceID, gone.targetDeviceID);
}

} // namespace
