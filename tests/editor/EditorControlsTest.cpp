// The controls every section shares: the device picker over the hub's playout devices, the whole-number
// field, the server-list picker and the rows keyed by id.
#include "views/editor/EditorControls.h"
#include "EditorFixture.h"
#include "views/editor/SegmentedPicker.h"
#include "views/style/NamedColor.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

class EditorControlsTest : public EditorFixture {};

// Each call draws a fresh random id, so two devices that share a name and type still differ, and
// the picker can only tell them apart by id.
Device device(const QString &name, DeviceType type, bool enabled = true)
{
    Device made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.deviceType = type;
    made.isEnabled = enabled;
    return made;
}

// Collects every row's text in order, placeholder included, so one comparison checks order, count
// and repeated names together.
QStringList itemTexts(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

TEST_F(EditorControlsTest, DevicePickerOffersPlayoutDevicesAndKeepsAnUnknownId)
{
    DevicePicker picker(QStringLiteral("\u2013 Geen \u2013"));
    hub().setDevices({});
    // With no devices and no id, only the placeholder row is left and it is chosen, so index 0
    // stands for "no device".
    picker.refresh(hub().playoutDevices(), std::nullopt);
    EXPECT_EQ(itemTexts(picker), QStringList{QStringLiteral("\u2013 Geen \u2013")});
    EXPECT_EQ(picker.currentIndex(), 0);

    const Device first = device(QStringLiteral("Main"), DeviceType::casparCG, false);
    const Device twin = device(QStringLiteral("Main"), DeviceType::localOutput);
    const Device atem = device(QStringLiteral("Switcher"), DeviceType::atem);
    // The switcher sits between the two devices named Main; the expected rows show it left out of
    // the playout list, while the disabled first device still gets a row.
    hub().setDevices({first, atem, twin});
    picker.refresh(hub().playoutDevices(), twin.id);
    EXPECT_EQ(itemTexts(picker), QStringList({QStringLiteral("\u2013 Geen \u2013"), QStringLiteral("Main"),
                                              QStringLiteral("Main")}));
    // Row 2, not row 1: the current row is found by id, so the second Main is chosen although both
    // rows read the same.
    EXPECT_EQ(picker.currentIndex(), 2);

    // A pick reports the id of its own row; showing a value reports nothing.
    QSignalSpy picked(&picker, &DevicePicker::picked);
    // Showing a different id through refresh emits no picked signal; only an activation by the
    // user does.
    picker.refresh(hub().playoutDevices(), first.id);
    EXPECT_EQ(picked.count(), 0);
    // Activating row 2 reports the id behind that row (twin), and activating the placeholder at
    // row 0 reports an empty optional.
    emit picker.activated(2);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.last().first().value<std::optional<QUuid>>(), twin.id);
    emit picker.activated(0);
    EXPECT_EQ(picked.last().first().value<std::optional<QUuid>>(), std::nullopt);

    // An id no row stands for (the switcher) shows no row.
    picker.refresh(hub().playoutDevices(), atem.id);
    // The switcher's id matches no row, so no row is current (-1), and the count of 2 proves this
    // refresh emitted nothing.
    EXPECT_EQ(picker.currentIndex(), -1);
    EXPECT_EQ(picked.count(), 2);
}

TEST_F(EditorControlsTest, IntegerFieldStoresWhatParsesAndKeepsHalfTypedText)
{
    IntegerField field(QStringLiteral("1"));
    field.show();
    field.refresh(10);
    EXPECT_EQ(field.text(), QStringLiteral("10"));
    QSignalSpy edited(&field, &IntegerField::valueEdited);

    const struct {
        QString text;
        std::optional<qint64> value;
    } parsed[] = {{QStringLiteral("0"), 0},
                  {QStringLiteral("-3"), -3},
                  {QStringLiteral(" 42 "), 42},
                  {QStringLiteral("abc"), std::nullopt},
                  {QString(), std::nullopt},
                  {QStringLiteral("12x"), std::nullopt},
                  {QStringLiteral("1.5"), std::nullopt}};
    // Surrounding spaces are trimmed (" 42 " gives 42), but trailing letters, decimals and empty
    // text give no value at all.
    for (const auto &row : parsed)
        EXPECT_EQ(IntegerField::parse(row.text), row.value) << row.text.toStdString();

    // Typed: 0 and -3 are stored; letters or an emptied field report nothing.
    const struct {
        QString typed;
        std::optional<qint64> value;
    } typed[] = {{QStringLiteral("0"), 0},
                 {QStringLiteral("-3"), -3},
                 {QStringLiteral("abc"), std::nullopt},
                 {QString(), std::nullopt}};
    // Select-all before each entry makes the typed text replace the old one; the empty case clears
    // the selection with Delete instead of typing.
    for (const auto &row : typed) {
        edited.clear();
        field.selectAll();
        if (row.typed.isEmpty())
            QTest::keyClick(&field, Qt::Key_Delete);
        else
            QTest::keyClicks(&field, row.typed);
        // Here !row.value tests whether a value is present, not the number itself, so the 0 row
        // still expects a signal.
        EXPECT_EQ(edited.isEmpty(), !row.value) << row.typed.toStdString();
        if (row.value && !edited.isEmpty())
            EXPECT_EQ(edited.last().first().toLongLong(), *row.value);
    }

    // A redraw while the operator types "-" leaves it; a change from elsewhere shows.
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.hasFocus(); }));
    // Stores 7 before typing, so the next refresh carries the same number while the field holds
    // only "-".
    field.refresh(7);
    field.selectAll();
    QTest::keyClicks(&field, QStringLiteral("-"));
    // A refresh with the unchanged 7 leaves the half-typed "-" in the field rather than
    // overwriting it.
    field.refresh(7);
    EXPECT_EQ(field.text(), QStringLiteral("-"));
    // Leaving text that does not parse shows the stored number again.
    emit field.editingFinished();
    EXPECT_EQ(field.text(), QStringLiteral("7"));
    // A different stored number, 8, replaces the text even though the field still has focus.
    field.refresh(8);
    EXPECT_EQ(field.text(), QStringLiteral("8"));
}

TEST_F(EditorControlsTest, ServerListPickerPlaceholderFirstAndRepeatsKept)
{
    ServerListPicker picker(QStringLiteral("-- Template --"));
    picker.refresh({}, QString());
    EXPECT_EQ(itemTexts(picker), QStringList{QStringLiteral("-- Template --")});
    picker.refresh({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}, QStringLiteral("B"));
    EXPECT_EQ(itemTexts(picker), QStringList({QStringLiteral("-- Template --"), QStringLiteral("A"),
                                              QStringLiteral("B"), QStringLiteral("A")}));
    // Index 2 is B because the placeholder takes row 0 and shifts every name down by one.
    EXPECT_EQ(picker.currentIndex(), 2);
    QSignalSpy picked(&picker, &ServerListPicker::picked);
    emit picker.activated(0);
    // Row 0 reports an empty name, and row 3 reports the second "A", so repeated names stay
    // separate rows.
    emit picker.activated(3);
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(0).first().toString(), QString());
    EXPECT_EQ(picked.at(1).first().toString(), QStringLiteral("A"));
}

TEST_F(EditorControlsTest, ServerListPickerIsSizedByItsPlaceholderNotByTheNames)
{
    // A server's list may be long and hold a name of any length: neither is measured to size the pop-up.
    QStringList names;
    // 20000 zero-padded names plus one 20000-character name; the width hint must match the empty
    // picker's, so neither the count nor the length of the names is measured.
    for (int i = 0; i < 20000; ++i)
        names.append(QStringLiteral("CLIP_%1").arg(i, 5, 10, QLatin1Char('0')));
    names.append(QString(20000, QLatin1Char('W')));
    ServerListPicker empty(QStringLiteral("-- Select from server --"));
    empty.refresh({}, QString());
    ServerListPicker filled(QStringLiteral("-- Select from server --"));
    filled.refresh(names, names.at(123));
    EXPECT_EQ(filled.sizeHint().width(), empty.sizeHint().width());
    EXPECT_EQ(filled.count(), names.size() + 1);
    EXPECT_EQ(filled.itemText(names.size()), names.last());
    // 124 is 123 plus one for the placeholder row.
    EXPECT_EQ(filled.currentIndex(), 124);

    // The same list again hands nothing over; the pop-up opens at the name shown.
    QSignalSpy resets(filled.model(), &QAbstractItemModel::modelReset);
    // Passing an equal list again causes no model reset.
    filled.refresh(QStringList(names), names.at(123));
    EXPECT_EQ(resets.count(), 0);
    filled.show();
    filled.showPopup();
    EXPECT_TRUE(filled.view()->isVisible());
    // The pop-up's current row matches the shown name, 124, rather than starting at the top.
    EXPECT_EQ(filled.view()->currentIndex().row(), 124);
    filled.hidePopup();
}

TEST_F(EditorControlsTest, KeyedRowsSurviveAReorderAndAGoneRowIsDeletedLater)
{
    KeyedRowList list(6);
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    int made = 0;
    const auto make = [&](const QUuid &id) {
        ++made;
        return new QLabel(id.toString());
    };
    // sync returns true when the rows change; reordering a to b, then b to a, creates no new
    // widget, so made stays 2 and b keeps its row.
    EXPECT_TRUE(list.sync({a, b}, make));
    QPointer<QWidget> rowB = list.row(b);
    EXPECT_TRUE(list.sync({b, a}, make));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(list.row(b), rowB);
    // The same order a second time changes nothing and returns false.
    EXPECT_FALSE(list.sync({b, a}, make));
    EXPECT_TRUE(list.sync({a}, make));
    EXPECT_EQ(list.row(b), nullptr);
    // The dropped row is taken out of the list at once but deleted later, so it lives until the
    // deferred-delete events are processed.
    EXPECT_TRUE(rowB);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(rowB);
}

TEST(SegmentedPickerTest, ShowingAnOptionIsSilentAndAClickReportsIt)
{
    SegmentedPicker picker({QStringLiteral("Instart"), QStringLiteral("Spreektijd")});
    picker.resize(200, 24);
    QSignalSpy activated(&picker, &SegmentedPicker::activated);
    picker.setCurrentIndex(1);
    EXPECT_EQ(activated.count(), 0);
    // With two segments across 200 pixels, x = 20 falls in the first segment, so the click moves
    // the picker from 1 to 0 and reports 0 once.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(picker.currentIndex(), 0);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().first().toInt(), 0);
}

} // namespace
