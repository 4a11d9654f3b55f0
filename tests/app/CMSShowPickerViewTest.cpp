// The rundown server's show picker: its empty state, selection by tapping, and the import's loading state,
// also when the main window closes the picker while the import goes on.
#include "app/CMSShowPickerView.h"
#include "app/CMSShowListModel.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One entry has cues and a date; the other has no date and markup in its name, so tests can see
// the detail text without a date and names shown as plain text.
QList<CMSShowEntry> twoShows()
{
    return {{"gala", "Gala", 2, QStringLiteral("2026-12-13T09:40:12Z")},
            {"quiz", "Quiz <b>avond</b>", 0, std::nullopt}};
}

// Scrolls the row into view before clicking the centre of its rectangle, since a row outside the
// viewport has no rectangle the click can hit.
void tapRow(CMSShowPickerView &picker, int row)
{
    QListView *list = picker.list();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

} // namespace

TEST(CMSShowPickerViewTest, AnEmptyListOffersNothingToImport)
{
    int cancelled = 0;
    // No import callback and an empty list; the cancel callback only counts its calls.
    CMSShowPickerView picker({}, nullptr, [&] { ++cancelled; });
    picker.show();
    // With no entries the picker shows an empty state instead of a list, so list() returns null.
    ASSERT_NE(picker.emptyState(), nullptr);
    EXPECT_TRUE(picker.emptyState()->isVisible());
    EXPECT_EQ(picker.list(), nullptr);
    EXPECT_FALSE(picker.importButton()->isEnabled());
    // Clicking the disabled import button starts no loading.
    picker.importButton()->click();
    EXPECT_FALSE(picker.isLoading());
    picker.cancelButton()->click();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(picker.isVisible()) << "the picker never closes itself";
    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 2) << "Escape is Annuleer";
}

TEST(CMSShowPickerViewTest, ATapSelectsARowForGoodAndImportWaitsForTheSelection)
{
    std::vector<QString> chosen;
    std::function<void()> finish;
    // The import callback keeps finished instead of calling it, so the picker stays loading until
    // the test calls finish.
    CMSShowPickerView picker(
        twoShows(),
        [&](const QString &id, std::function<void()> finished) {
            chosen.push_back(id);
            finish = std::move(finished);
        },
        nullptr);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    ASSERT_EQ(picker.list()->model()->rowCount(), 2);
    EXPECT_EQ(picker.list()->model()->index(1, 0).data().toString(), QStringLiteral("Quiz <b>avond</b>"))
        << "names are text";
    // The detail joins the cue count and the formatted date with a dot, and leaves out the dot
    // when there is no date.
    EXPECT_EQ(picker.detailText(0), QStringLiteral("2 cues  \u00B7 13 dec. 10:40"));
    EXPECT_EQ(picker.detailText(1), QStringLiteral("0 cues")) << "no date, no dot";

    // With nothing selected, import calls no callback.
    picker.importButton()->click();
    EXPECT_TRUE(chosen.empty()) << "no selection, nothing imported";
    EXPECT_FALSE(picker.isLoading());
    EXPECT_FALSE(picker.importButton()->isEnabled());

    // Selection follows the last tapped row, and tapping the selected row again does not clear it.
    tapRow(picker, 1);
    EXPECT_EQ(picker.selectedID(), QStringLiteral("quiz"));
    EXPECT_TRUE(picker.importButton()->isEnabled());
    tapRow(picker, 1);
    EXPECT_EQ(picker.selectedID(), QStringLiteral("quiz")) << "tapping the chosen row keeps it";
    tapRow(picker, 0);
    EXPECT_EQ(picker.selectedID(), QStringLiteral("gala"));

    // Import passes the selected id and starts loading, which disables the button and shows the
    // indicator until finished is called.
    picker.importButton()->click();
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("gala")});
    EXPECT_TRUE(picker.isLoading());
    EXPECT_FALSE(picker.importButton()->isEnabled());
    EXPECT_TRUE(picker.loadingIndicator()->isVisible());
    picker.importButton()->click();
    EXPECT_EQ(chosen.size(), 1u) << "one import at a time";
    // finish ends loading and enables the button again, since a row is still selected.
    finish();
    EXPECT_FALSE(picker.isLoading());
    EXPECT_TRUE(picker.importButton()->isEnabled());
    EXPECT_FALSE(picker.loadingIndicator()->isVisible());
}

TEST(CMSShowPickerViewTest, AnImportThatOutlivesThePickerFinishesSafely)
{
    std::function<void()> finish;
    auto picker = std::make_unique<CMSShowPickerView>(
        twoShows(), [&](const QString &, std::function<void()> finished) { finish = std::move(finished); },
        nullptr);
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    tapRow(*picker, 0);
    picker->importButton()->click();
    ASSERT_TRUE(finish);
    // The picker is destroyed while its import runs; calling the kept finished afterwards must not
    // touch the deleted picker, and the test passes if this does not crash.
    picker.reset();
    finish();
}

TEST(CMSShowPickerViewTest, AListOfHundredsOfThousandsOfShowsIsOneModelBehindTheView)
{
    QList<CMSShowEntry> shows;
    // cueCount equals the row index, so the last row's detail reads 299999 cues.
    for (int i = 0; i < 300000; ++i)
        shows.append({QString::number(i), QStringLiteral("Show %1").arg(i), i, std::nullopt});
    CMSShowPickerView picker(
        shows, [](const QString &, std::function<void()> finished) { finished(); }, nullptr);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QListView *list = picker.list();
    ASSERT_EQ(list->model()->rowCount(), 300000);
    EXPECT_TRUE(list->uniformItemSizes()) << "no row is measured one by one";

    // Scrolling to the maximum and processing events lays out the bottom of the list before
    // indexAt probes it.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // The point is 20 pixels in and 10 up from the bottom-left corner, so it lands inside the last
    // visible row rather than on its edge.
    const QModelIndex last = list->indexAt(list->viewport()->rect().bottomLeft() + QPoint(20, -10));
    ASSERT_TRUE(last.isValid());
    EXPECT_EQ(last.row(), 299999) << "the last entry is reached by scrolling";
    tapRow(picker, 299999);
    EXPECT_EQ(picker.selectedID(), QStringLiteral("299999"));
    // The selection is also exposed per row through the model's selectedRole, which can be read
    // without the view.
    EXPECT_TRUE(list->model()->index(299999, 0).data(CMSShowListModel::selectedRole).toBool());
    EXPECT_EQ(picker.detailText(299999), QStringLiteral("299999 cues"));
    tapRow(picker, 0);
    EXPECT_FALSE(list->model()->index(299999, 0).data(CMSShowListModel::selectedRole).toBool())
        << "one row is chosen";
}
