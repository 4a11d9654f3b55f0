// The main window's rundown exchange as the operator meets it: the menu's import opens the show picker over
// the server's list, a picked show is imported and the alert says so; the cloud popover holds the panel whose
// buttons reach the same actions.
#include "ShellFixture.h"
#include "app/CMSShowPickerView.h"
#include "app/CloudDashboardPanel.h"
#include "app/MainToolbar.h"
#include "engine/CueListViewModel.h"
#include "support/LoopbackHttpServer.h"
#include "support/RenderedText.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using Reply = LoopbackHttpServer::Reply;

namespace {

// Opens a window past the language and tour screens, with a new show on the main stage. Its cloud
// push URL points at the loopback host, and its web server is a real DashboardServerControl over
// the fixture's settings and clock, so the import, the picker and the panel all talk to that host.
class ContentViewRundownTest : public ShellFixture {
protected:
    ContentView &serverWindow()
    {
        settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
        settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
        settings.settings()->setValue(QStringLiteral("cloudPushURL"), host.baseUrl());
        ContentView::Services services;
        services.makeWebServer = [this](CueListViewModel *, QObject *parent) {
            return new DashboardServerControl(settings.settings(), &clock, parent);
        };
        ContentView &view = makeWindow(services);
        view.show();
        view.documents().newShow();
        emitNewProject(view);
        return view;
    }

    // Alerts come from asynchronous replies, so callers poll this inside qWaitFor; it returns the
    // first visible QMessageBox among the top-level widgets, or null.
    static QMessageBox *visibleAlert()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    LoopbackHttpServer host;
};

// Two rows, so an import creates two cues, as the alert's text and the cue count check.
QByteArray galaRundown()
{
    QJsonArray rows{QJsonObject{{"title", "Welkom"}, {"durationMin", "2"}},
                    QJsonObject{{"title", "Uitreiking"}, {"durationMin", "10"}}};
    return QJsonDocument(QJsonObject{{"showName", "Gala"}, {"rows", rows}}).toJson(QJsonDocument::Compact);
}

} // namespace

TEST_F(ContentViewRundownTest, TheMenusImportOffersTheServersShowsAndImportsThePickedOne)
{
    // Only the exact target "/cms.php?api=1" gets the list of one show; every other request,
    // including the fetch of the picked show, gets the Gala rundown.
    host.setResponder([](const LoopbackHttpServer::Request &request) {
        if (request.target == "/cms.php?api=1")
            return Reply::withStatus(200, "OK",
                                     R"({"shows":[{"id":"gala","showName":"Gala","cueCount":2}]})");
        return Reply::withStatus(200, "OK", galaRundown());
    });
    ContentView &view = serverWindow();

    AppActions::shared().importDraaiboekFromServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.cmsPicker() != nullptr; }, 10000));
    EXPECT_TRUE(view.showingCMSPicker());
    CMSShowPickerView *picker = view.cmsPicker();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    picker->cancelButton()->click();
    EXPECT_FALSE(view.showingCMSPicker()) << "Annuleer closes it";
    // Waits until the cancelled picker is gone, so the next wait sees a new picker and not the
    // closing one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.cmsPicker() == nullptr; }, 5000));

    AppActions::shared().importDraaiboekFromServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.cmsPicker() != nullptr; }, 10000));
    picker = view.cmsPicker();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    QListView *list = picker->list();
    // The first row is selected before Import is pressed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    picker->importButton()->click();
    EXPECT_FALSE(view.showingCMSPicker()) << "the pick closes the picker";
    // The fetch runs after the click returns: syncing is true at once and false again by the time
    // the alert shows.
    EXPECT_TRUE(view.isDraaiboekSyncing());

    QMessageBox *alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = visibleAlert()) != nullptr; }, 10000));
    EXPECT_EQ(alert->text(), QStringLiteral("Draaiboek gesynchroniseerd"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Show \"Gala\" geïmporteerd — 2 cues aangemaakt."));
    EXPECT_FALSE(view.isDraaiboekSyncing());
    EXPECT_EQ(view.viewModel()->cues().size(), 2);
    // The picked show's id travels as the show parameter on the second request.
    EXPECT_EQ(host.requests().last().target, "/cms.php?api=1&show=gala");
    alert->close();
}

TEST_F(ContentViewRundownTest, AShowNameWithMarkupReadsLiterallyInThePickerAndTheAlert)
{
    // Each markup name is served as both the listed show name and the rundown's showName. The
    // row's tooltip and the alert's informative label must render it literally, and the label must
    // not open links.
    const MarkupTexts markup;
    QString served;
    // served is captured by reference, so the responder always serves the current loop's name.
    host.setResponder([&](const LoopbackHttpServer::Request &request) {
        if (request.target == "/cms.php?api=1") {
            const QJsonObject show{{"id", "gala"}, {"showName", served}, {"cueCount", 2}};
            return Reply::withStatus(200, "OK",
                                     QJsonDocument(QJsonObject{{"shows", QJsonArray{show}}}).toJson());
        }
        QJsonObject rundown = QJsonDocument::fromJson(galaRundown()).object();
        rundown.insert(QStringLiteral("showName"), served);
        return Reply::withStatus(200, "OK", QJsonDocument(rundown).toJson());
    });
    ContentView &view = serverWindow();
    for (const QString &name : markup.all()) {
        SCOPED_TRACE(name.toStdString());
        served = name;
        AppActions::shared().importDraaiboekFromServer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.cmsPicker() != nullptr; }, 10000));
        CMSShowPickerView *picker = view.cmsPicker();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        QListView *list = picker->list();
        const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
        QLabel *tip = shownToolTip(list->viewport(), row);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(renderedText(tip), name);

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        picker->importButton()->click();
        QMessageBox *alert = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = visibleAlert()) != nullptr; }, 10000));
        const QLabel *informative = messageBoxLabels(alert).informative;
        ASSERT_NE(informative, nullptr);
        EXPECT_EQ(renderedText(informative),
                  QStringLiteral("Show \"") + name + QStringLiteral("\" geïmporteerd — 2 cues aangemaakt."));
        EXPECT_FALSE(informative->openExternalLinks());
        alert->close();
        // Waits until both the alert and the picker are gone before the next name is served.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return visibleAlert() == nullptr && view.cmsPicker() == nullptr; }, 5000));
    }
}

TEST_F(ContentViewRundownTest, TheCloudPopoverHoldsThePanelOverTheWindowsServer)
{
    // Every request gets a 500, so the push through the panel ends in the failure alert.
    host.setReply(Reply::withStatus(500, "Internal Server Error"));
    ContentView &view = serverWindow();
    view.viewModel()->addCue();
    auto *toolbar = view.findChild<MainToolbar *>();
    ASSERT_NE(toolbar, nullptr);
    toolbar->cloudButton()->click();
    ASSERT_TRUE(view.showingCloudPushPopover());
    CloudDashboardPanel *panel = view.cloudDashboardPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The field shows the cloudPushURL the fixture stored in the settings, which points at the
    // host.
    EXPECT_EQ(panel->urlField()->text(), host.baseUrl());

    // While the upload runs, the window reports syncing and the panel disables its push button, as
    // in the panel's own tests.
    panel->pushButton()->click();
    EXPECT_TRUE(view.isDraaiboekSyncing());
    EXPECT_FALSE(panel->pushButton()->isEnabled());
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = visibleAlert()) != nullptr; }, 10000));
    EXPECT_EQ(alert->text(), QStringLiteral("Synchronisatie mislukt"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("Kan draaiboek niet uploaden naar de server. Controleer de server URL."));
    // The failed upload was a POST to the host.
    EXPECT_EQ(host.requests().last().method, "POST");
    alert->close();
}
