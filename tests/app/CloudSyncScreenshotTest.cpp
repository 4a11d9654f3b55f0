// The media sync sheet, the rundown server's show picker and the cloud panel as the program draws them (its
// dark look and fonts): every text fits its label and every symbol is in the icon table. With
// LUMASTAGE_SCREENSHOT_DIR set the pictures are written there as PNG files; run under QT_QPA_PLATFORM=xcb to
// see them as on a desktop.
#include "MediaSyncRows.h"
#include "app/CMSShowPickerView.h"
#include "app/CloudDashboardPanel.h"
#include "app/MediaSyncView.h"
#include "app/RundownServerExchange.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "remote/WebDashboardServer.h"
#include "support/ScreenshotSupport.h"
#include "support/TempSettings.h"
#include "sync/MediaSyncManager.h"
#include "views/style/ApplicationLook.h"
#include "views/style/SymbolIcons.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// applyApplicationLook changes the palette and style for the whole QApplication. The fixture saves
// both first and restores them after each test, so later tests draw with the defaults.
class CloudSyncScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedPalette = QApplication::palette();
        m_savedStyle = QApplication::style()->name();
        applyApplicationLook();
    }
    void TearDown() override
    {
        // Checked before the look is restored: every symbol the widgets asked for must be in
        // SymbolIcons' table, and any missing names are listed space-separated in the failure.
        EXPECT_TRUE(SymbolIcons::missingSymbols().isEmpty())
            << QStringList(SymbolIcons::missingSymbols().values()).join(QLatin1Char(' ')).toStdString();
        QApplication::setStyle(m_savedStyle);
        QApplication::setPalette(m_savedPalette);
    }

    // Shows the widget, waits until it is exposed, and runs pending events so the layout has
    // settled before texts are measured and the picture is saved. An ASSERT failure here returns
    // only from shoot, not from the calling test.
    static void shoot(QWidget *widget, const QString &name)
    {
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        QCoreApplication::processEvents();
        expectTextsFit(widget);
        saveScreenshot(widget, name);
    }

private:
    QPalette m_savedPalette;
    QString m_savedStyle;
};

} // namespace

TEST_F(CloudSyncScreenshotTest, MediaSyncSheet)
{
    MediaSyncManager manager;
    Device studio;
    studio.name = QStringLiteral("Caspar Studio A");
    studio.deviceType = DeviceType::casparCG;
    studio.smbSharePath = QStringLiteral("smb://127.0.0.1:1/media");
    Device regie = studio;
    regie.id = QUuid::createUuid();
    regie.name = QStringLiteral("Caspar Regie");

    {
        // Each sheet lives in its own block, so it is gone before the next one is drawn: first
        // with no devices, then with one device that has a share.
        MediaSyncView sheet(&manager, {}, {});
        shoot(&sheet, QStringLiteral("mediasync-noshare"));
    }
    {
        MediaSyncView sheet(&manager, {}, {studio});
        shoot(&sheet, QStringLiteral("mediasync-hint"));
    }
    // Six rows that cover each state (present, copying at 45.6%, missing, failed, done) over two
    // devices. They include a name and a failure reason far longer than a row, so the fit check
    // sees text that must be cut.
    ASSERT_TRUE(manager.setSyncItems({
        syncRow(QStringLiteral("OPENING_LEADER.mov"), studio, SyncState::alreadyPresent()),
        syncRow(QStringLiteral("INTERVIEW_DEEL_1.mp4"), studio, SyncState::copying(0.456)),
        syncRow(QStringLiteral("AFTITELING.mov"), studio, SyncState::missing()),
        syncRow(QStringLiteral("BUMPER.mov"), studio, SyncState::alreadyPresent()),
        syncRow(
            QStringLiteral("SPONSOR_LOOP_met_een_heel_lange_naam_die_niet_past_in_de_rij.mov"), regie,
            SyncState::failed(QStringLiteral("Bronbestand niet bereikbaar: /Users/regie/Movies/Sponsors/2026/"
                                             "SPONSOR_LOOP_met_een_heel_lange_naam.mov"))),
        syncRow(QStringLiteral("PAUZE.mov"), regie, SyncState::done()),
    }));
    MediaSyncView sheet(&manager, {}, {studio, regie});
    shoot(&sheet, QStringLiteral("mediasync-list"));
}

TEST_F(CloudSyncScreenshotTest, ShowPicker)
{
    {
        // An empty list with null callbacks, drawn only.
        CMSShowPickerView picker({}, nullptr, nullptr);
        shoot(&picker, QStringLiteral("picker-empty"));
    }
    // Three shows: one dated with an ISO time that has milliseconds, one with no date, and one
    // with a plain date and a long title. The load callback never calls back, so after Import the
    // picker stays in its loading state for the last picture.
    CMSShowPickerView picker(
        {{"gala", "Gala van het Jaar 2026", 24, QStringLiteral("2026-12-13T09:40:12.345Z")},
         {"quiz", "Pubquiz", 8, std::nullopt},
         {"webinar", "Webinar: wat broadcast teams van live sport kunnen leren over timing", 112,
          QStringLiteral("2026-12-13 09:40")}},
        [](const QString &, std::function<void()>) {}, nullptr);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QListView *list = picker.list();
    // A click on the centre of the first row selects it, so the picture shows a selection and
    // Import has a show to load.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    shoot(&picker, QStringLiteral("picker-selected"));
    picker.importButton()->click();
    shoot(&picker, QStringLiteral("picker-loading"));
}

TEST_F(CloudSyncScreenshotTest, CloudPanel)
{
    TempSettings settings;
    SystemEngineClock clock;
    CueListViewModel model(settings.settings(), &clock);
    WebDashboardServer server(settings.settings(), &clock);
    // The secret lambda always returns an empty string, and the added cue gives the panel a show
    // to push.
    RundownServerExchange exchange({&model, [&] { return server.cloudPushURL(); }, [] { return QString(); }});
    model.addCue();
    CloudDashboardPanel panel({&server, &model, &exchange});
    // The panel is drawn on its own here; filling its background with a dark window colour gives
    // the picture a dark background.
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, QColor(28, 30, 40));
    panel.setPalette(palette);
    shoot(&panel, QStringLiteral("cloud-empty"));

    // Starting the push against a loopback port gives the panel a status line for the second
    // picture.
    server.setCloudPushURL(QStringLiteral("http://127.0.0.1:1/dashboard"));
    server.startCloudPush();
    shoot(&panel, QStringLiteral("cloud-pushing"));
}
