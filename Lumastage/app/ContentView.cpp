/*
 * Runs the main window through three stages on one QStackedWidget: the language picker on first
 * launch, the welcome screen, and the main content (tab bar, tab page, toolbar strip and transport
 * row), which is built once the welcome screen closes. The constructor creates the view model, the
 * document operations, the web server, the Stream Deck and media sync managers and the rundown
 * exchange, and uses factories and hooks from Services where they are given. Sheets and popovers
 * are made on demand, each paired with a m_showing flag that their finished or hide events reset.
 * Menu commands reach the window through AppActions entries stored in setupAppActions; each holds
 * a QPointer, so a call made after the window is gone does nothing.
 */
#include "ContentView.h"

#include "AppActions.h"
#include "CMSShowPickerView.h"
#include "CloudDashboardPanel.h"
#include "DocumentOperations.h"
#include "FileFailureAlert.h"
#include "LanguagePickerView.h"
#include "MainToolbar.h"
#include "MediaSyncView.h"
#include "OnboardingView.h"
#include "ReplaceCuePickerView.h"
#include "RundownServerExchange.h"
#include "ScheduledStartPanel.h"
#include "ServerSettingsView.h"
#include "ShellStyle.h"
#include "SmbPasswordStore.h"
#include "TabBarView.h"
#include "TransportBar.h"
#include "WebDashboardControl.h"
#include "WelcomeView.h"
#include "WindowNotices.h"
#include "documents/CallsheetExport.h"
#include "documents/DraaiboekImport.h"
#include "documents/DraaiboekTemplate.h"
#include "engine/CueListViewModel.h"
#include "model/AppLanguage.h"
#include "model/Log.h"
#include "remote/StreamDeckManager.h"
#include "remote/TimerWindowController.h"
#include "sync/MediaSyncManager.h"
#include "views/cuelist/ChannelControlView.h"
#include "views/cuelist/LoopingMediaView.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/editor/EditCueWindowController.h"
#include "views/style/PlainText.h"
#include "views/style/SavePanel.h"
#include "views/style/WindowPlacement.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

QFrame *divider(double opacity)
{
    // A one-pixel line filled with white at the given opacity: 0.06 gives alpha int(15.3) = 15.
    auto *line = new QFrame;
    line->setFixedHeight(1);
    ShellStyle::fillBackground(line, QColor(255, 255, 255, int(opacity * 255)));
    return line;
}

} // namespace

ContentView::ContentView(Services services, QWidget *parent)
    : QMainWindow(parent), m_services(std::move(services)), m_appLanguage(AppLanguage::shared())
{
    setWindowTitle(QStringLiteral("Lumastage"));
    // On a first run the setting is false or absent, so the picker stage comes first until
    // LanguagePickerView reports done.
    m_showingLanguagePicker = !m_services.settings->value(QStringLiteral("hasChosenLanguage")).toBool();

    // The view model is made first, because the documents, the web server factory and the rundown
    // exchange all take it.
    m_viewModel = new CueListViewModel(m_services.settings, m_services.clock, this);
    // A Services factory, when given, replaces the default document operations and web server;
    // otherwise DocumentOperations and DashboardServerControl are built from the shared settings.
    m_documents = m_services.makeDocuments
                      ? m_services.makeDocuments(m_viewModel)
                      : std::make_unique<DocumentOperations>(m_viewModel, m_services.settings);
    m_timerWindowController = std::make_unique<TimerWindowController>(m_services.clock);
    m_editCueWindowController = new EditCueWindowController(this);
    m_webServer = m_services.makeWebServer
                      ? m_services.makeWebServer(m_viewModel, this)
                      : new DashboardServerControl(m_services.settings, m_services.clock, this);
    m_streamDeckManager = new StreamDeckManager(m_services.settings, m_services.hidTransport, this);
    m_mediaSyncManager = new MediaSyncManager(this);
    m_smbPasswords = new SmbPasswordStore(this);
    // The server's address and secret as they are at each step: the cloud panel edits them.
    const QPointer<WebDashboardControl> webServer(m_webServer);
    // The URL and secret are read through these lambdas at each request, so an edit in the cloud
    // panel applies to the next import or push; once the server is gone, they give empty strings.
    m_rundownExchange = new RundownServerExchange(
        {m_viewModel, [webServer] { return webServer ? webServer->cloudPushURL() : QString(); },
         [webServer] { return webServer ? webServer->cloudPushSecret() : QString(); }},
        this);
    connect(m_rundownExchange, &RundownServerExchange::alertRequested, this,
            &ContentView::showDraaiboekSyncAlert);
    // The request carries no list: the picker reads the exchange's current cmsShowList when it is
    // built.
    connect(m_rundownExchange, &RundownServerExchange::cmsPickerRequested, this,
            [this] { setShowingCMSPicker(true); });
    connect(m_streamDeckManager, &StreamDeckManager::inputMonitoringAlertRequested, this,
            &ContentView::showInputMonitoringAlert);
    // Passes every change of the running state on to AppActions.
    connect(m_webServer, &WebDashboardControl::isRunningChanged, this,
            [](bool running) { AppActions::shared().setWebDashboardIsRunning(running); });

    m_stages = new QStackedWidget;
    // autoFillBackground makes the stack paint its palette's Window color behind every stage.
    m_stages->setAutoFillBackground(true);
    QPalette palette = m_stages->palette();
    palette.setColor(QPalette::Window, ShellStyle::background);
    palette.setColor(QPalette::WindowText, Qt::white);
    m_stages->setPalette(palette);
    m_languagePicker = new LanguagePickerView(m_appLanguage);
    m_welcomeView = new WelcomeView(*m_documents, m_appLanguage);
    m_stages->addWidget(m_languagePicker);
    m_stages->addWidget(m_welcomeView);
    // Standing notices sit above whatever stage is shown.
    auto *central = new QWidget;
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    m_notices = new WindowNotices;
    centralLayout->addWidget(m_notices);
    centralLayout->addWidget(m_stages, 1);
    setCentralWidget(central);
    // Secrets are read without waiting on this thread; when the keychain gives no answer the window says so,
    // once.
    const auto keychainSilent = [this] {
        // The web server and the media sync manager both report through this one lambda, under the
        // same notice key.
        m_notices->setNotice(
            QStringLiteral("keychainNotice"),
            QStringLiteral("Sleutelhanger reageert niet: wachtwoorden worden niet gelezen of bewaard."));
    };
    connect(m_webServer, &WebDashboardControl::keychainNotAnswering, this, keychainSilent);
    connect(m_mediaSyncManager, &MediaSyncManager::keychainNotAnswering, this, keychainSilent);
    // Every failed autosave is logged; the window says it once per run of failures, until one succeeds.
    m_documents->setAutosaveReport([this](const std::optional<QString> &errorText) {
        // A failure sets the notice with the error text appended; a report without an error passes
        // nullopt for the same key.
        m_notices->setNotice(QStringLiteral("autosaveNotice"),
                             errorText
                                 ? std::optional<QString>(QStringLiteral("Autosave mislukt: ") + *errorText)
                                 : std::nullopt);
    });
    connect(m_languagePicker, &LanguagePickerView::done, this, &ContentView::languagePickerDone);
    connect(m_welcomeView, &WelcomeView::closeRequested, this, &ContentView::closeWelcome);
    connect(&m_appLanguage, &AppLanguage::currentChanged, this, &ContentView::retranslate);

    // The cast gives both branches of the conditional one type.
    m_stages->setCurrentWidget(m_showingLanguagePicker ? static_cast<QWidget *>(m_languagePicker)
                                                       : m_welcomeView);
    // Sizes the window to 1100 by 720 and places it on screen.
    placeOnScreen(this, QSize(1100, 720));
}

ContentView::~ContentView() = default;

ContentView::Stage ContentView::stage() const
{
    // The language picker comes first: while it shows, the stage is languagePicker whatever
    // m_showWelcome holds.
    if (m_showingLanguagePicker)
        return Stage::languagePicker;
    return m_showWelcome ? Stage::welcome : Stage::main;
}

void ContentView::languagePickerDone()
{
    m_showingLanguagePicker = false;
    m_stages->setCurrentWidget(m_welcomeView);
    // A file that arrived while the picker was showing is opened now that the welcome screen is
    // current, again from the event loop.
    if (!m_pendingFile.isEmpty())
        QTimer::singleShot(0, this, &ContentView::openPendingFile);
}

void ContentView::openFileAtLaunch(const QString &path)
{
    // An empty path is ignored, and so is one that arrives after the welcome view has been
    // deleted.
    if (path.isEmpty() || !m_welcomeView)
        return;
    // Made absolute now, against the present working directory. In the language picker stage, the
    // path waits here until languagePickerDone.
    m_pendingFile = QFileInfo(path).absoluteFilePath();
    // From the event loop, so that a message about the file stands over a window that is on screen.
    if (stage() == Stage::welcome)
        QTimer::singleShot(0, this, &ContentView::openPendingFile);
}

void ContentView::openPendingFile()
{
    // Checked again because the stage may change between scheduling and the call; if the welcome
    // stage is left first, the file is not opened.
    if (m_pendingFile.isEmpty() || stage() != Stage::welcome)
        return;
    // std::exchange empties m_pendingFile before the open starts, so a second scheduled call finds
    // nothing to open.
    m_welcomeView->openChosenFile(QUrl::fromLocalFile(std::exchange(m_pendingFile, QString())));
}

void ContentView::closeWelcome()
{
    // Only the first call does anything; a later closeRequested finds the flag already cleared.
    if (!m_showWelcome)
        return;
    m_showWelcome = false;
    // The previous run's autosave is no longer on offer: from now on the autosave may replace it.
    m_documents->releaseAutosaveHold();
    showMainContent();
    // The tour opens over the main content until the onboardingV1Seen setting is true.
    if (!m_services.settings->value(QStringLiteral("onboardingV1Seen")).toBool())
        setShowingOnboarding(true);
}

void ContentView::showMainContent()
{
    // buildMainContent sets m_mainContent itself; it is added and made current before the welcome
    // view is removed, so the stack always has a page to show.
    buildMainContent();
    m_stages->addWidget(m_mainContent);
    m_stages->setCurrentWidget(m_mainContent);
    // The welcome screen is passed once per window; it holds no state worth keeping.
    m_stages->removeWidget(m_welcomeView);
    m_welcomeView->deleteLater();
    m_welcomeView = nullptr;
    // Everything below runs only once per window.
    if (m_mainContentShownOnce)
        return;
    m_mainContentShownOnce = true;
    // Best effort: window managers may refuse to hand focus to a window that did not ask for it.
    raise();
    activateWindow();
    // The cloud panel is built before the server loads its settings, so any change signals the
    // load emits find the panel already connected.
    buildCloudPushPopover();
    m_webServer->loadSettings();
    // The menu actions are stored only here; until then, the cloud panel's rundown buttons find
    // them empty and do nothing.
    setupAppActions();
    emit mainContentShown();
}

QWidget *ContentView::buildMainContent()
{
    auto *content = new QWidget;
    m_mainContent = content;
    content->setObjectName(QStringLiteral("mainContent"));
    // Backgrounds of containers come from their palettes: a style sheet here would restyle every widget of
    // the show overview below it.
    ShellStyle::fillBackground(content, ShellStyle::background);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *tabBand = new QWidget;
    tabBand->setObjectName(QStringLiteral("tabBand"));
    ShellStyle::fillBackground(tabBand, ShellStyle::panelBackground);
    auto *tabs = new QHBoxLayout(tabBand);
    tabs->setContentsMargins(8, 6, 8, 0);
    tabs->setSpacing(0);
    // The tab bar's two callbacks open the timer window, in a normal window and in full screen.
    m_tabBar =
        new TabBarView(m_viewModel, {[this] { m_timerWindowController->show(m_viewModel); },
                                     [this] { m_timerWindowController->showFullScreen(m_viewModel); }});
    connect(m_tabBar, &TabBarView::tabClicked, this, [this](int tab) { setSelectedTab(MainTab(tab)); });
    tabs->addWidget(m_tabBar);
    stack->addWidget(tabBand);
    stack->addWidget(divider(0.06));

    // An empty placeholder; setSelectedTab, called at the end, swaps it for the real page.
    m_tabContent = new QWidget;
    stack->addWidget(m_tabContent, 1);
    stack->addWidget(divider(0.06));

    auto *bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("bottomBlock"));
    ShellStyle::fillBackground(bottom, ShellStyle::panelBackground);
    auto *bottomStack = new QVBoxLayout(bottom);
    bottomStack->setContentsMargins(0, 0, 0, 0);
    bottomStack->setSpacing(0);
    // Slots of the toolbar strip and the transport row; their rows come with their own parts.
    auto *toolbarSlot = new MainToolbar(m_viewModel, {m_webServer, m_streamDeckManager, m_mediaSyncManager});
    toolbarSlot->setObjectName(QStringLiteral("toolbarSlot"));
    toolbarSlot->setMinimumHeight(40);
    ShellStyle::fillBackground(toolbarSlot, QColor(3, 5, 15));
    // The cloud button is kept so that placeCloudPushPopover can hang the popover above it.
    m_cloudButton = toolbarSlot->cloudButton();
    connect(toolbarSlot, &MainToolbar::mediaSyncRequested, this, [this] { setShowingMediaSync(true); });
    // The toolbar reports only a toggle, so the window flips its own flag; eventFilter clears that
    // flag when the popup hides itself.
    connect(toolbarSlot, &MainToolbar::cloudPopoverToggled, this,
            [this] { setShowingCloudPushPopover(!m_showingCloudPushPopover); });
    bottomStack->addWidget(toolbarSlot);
    bottomStack->addWidget(divider(0.04));
    auto *transportSlot = new TransportBar(m_viewModel);
    transportSlot->setObjectName(QStringLiteral("transportSlot"));
    transportSlot->setMinimumHeight(56);
    connect(transportSlot, &TransportBar::textFieldLeft, this, [this](QWidget *fieldWindow) {
        // Back to the running order, from where Space and the arrow keys work again.
        if (fieldWindow != this || !m_tabContent)
            return;
        if (auto *overview = qobject_cast<ShowOverviewView *>(m_tabContent))
            overview->scrollArea()->setFocus(Qt::OtherFocusReason);
        else
            m_tabContent->setFocus(Qt::OtherFocusReason);
    });
    bottomStack->addWidget(transportSlot);
    stack->addWidget(bottom);

    retranslate();
    // Builds the page for the tab in m_selectedTab, which may have been set before the main
    // content existed.
    setSelectedTab(m_selectedTab);
    return content;
}

void ContentView::setSelectedTab(MainTab tab)
{
    m_selectedTab = tab;
    // The tab is remembered even before the main content exists; buildMainContent applies it
    // later.
    if (!m_mainContent || !m_tabContent)
        return;
    m_tabBar->setSelectedTab(int(tab));
    // A tab shown again starts from its initial state: its view is built anew.
    QWidget *fresh = nullptr;
    if (tab == MainTab::showOverzicht) {
        auto *overview = new ShowOverviewView(m_viewModel);
        const QPointer<ContentView> self(this);
        // Each callback checks through a QPointer that the window still exists before acting.
        overview->onEditCue = [self](const Cue &cue) {
            if (self)
                self->editCueAction(cue);
        };
        overview->onInsertCue = [self](qsizetype index) {
            if (self)
                self->m_viewModel->insertCue(index);
        };
        overview->onReplaceCue = [self](const QUuid &cueID) {
            if (self)
                self->showReplacePicker(cueID);
        };
        fresh = overview;
    } else if (tab == MainTab::looping) {
        fresh = new LoopingMediaView(m_viewModel);
    } else {
        fresh = new ChannelControlView(m_viewModel);
    }
    fresh->setObjectName(QStringLiteral("tab%1").arg(int(tab)));
    // The page sits directly in the main content's vertical layout, between the two dividers.
    auto *stack = static_cast<QVBoxLayout *>(m_mainContent->layout());
    // The layout hands back the item that held the old page, ours to delete; the page goes next.
    delete stack->replaceWidget(m_tabContent, fresh);
    delete m_tabContent;
    m_tabContent = fresh;
}

void ContentView::retranslate()
{
    // The keys follow the tab order: show, looping, channel.
    static const char *tabKeys[] = {"tab.show", "tab.looping", "tab.channel"};
    for (qsizetype i = 0; i < m_tabButtons.size(); ++i)
        m_tabButtons[i]->setText(m_appLanguage.localized(QString::fromLatin1(tabKeys[i])));
}

void ContentView::setupAppActions()
{
    // The Stream Deck manager gets the view model before its mappings load; it starts only if it
    // is enabled, but it observes the view model either way.
    m_streamDeckManager->setViewModel(m_viewModel);
    m_streamDeckManager->loadMappings();
    if (m_streamDeckManager->isEnabled())
        m_streamDeckManager->start();
    m_streamDeckManager->observeViewModel();

    AppActions &actions = AppActions::shared();
    const QPointer<ContentView> self(this);
    const QPointer<CueListViewModel> model(m_viewModel);
    // quickSave and hasUnsavedChanges answer false once the window or the model is gone, and
    // holdDocumentReads then gives a null action.
    actions.store(&AppActions::quickSave, [self] { return self && self->m_documents->quickSave(self); });
    actions.store(&AppActions::hasUnsavedChanges, [model] { return model && model->hasUnsavedChanges(); });
    actions.store(&AppActions::holdDocumentReads,
                  [self]() -> AppActions::Action { return self ? self->m_documents->holdReads() : nullptr; });
    actions.store(&AppActions::exportShow, [self] {
        if (self)
            self->m_documents->exportShowFile(self);
    });
    actions.store(&AppActions::importShow, [self] {
        if (self)
            self->m_documents->importShowFile(self);
    });
    actions.store(&AppActions::exportCallsheet, [self] {
        if (self)
            self->exportCallsheet();
    });
    actions.store(&AppActions::exportDraaiboek, [self] {
        if (self)
            self->exportDraaiboek();
    });
    actions.store(&AppActions::importDraaiboek, [self] {
        if (self)
            self->importDraaiboek();
    });
    // Services may supply its own timer window; otherwise the controller shows it.
    actions.store(&AppActions::timerWindow, [self] {
        if (!self)
            return;
        if (self->m_services.showTimerWindow)
            self->m_services.showTimerWindow(self->m_viewModel);
        else
            self->m_timerWindowController->show(self->m_viewModel);
    });
    const QPointer<WebDashboardControl> server(m_webServer);
    // One command toggles the dashboard: it stops a running server, and otherwise starts it with
    // the current model.
    actions.store(&AppActions::webDashboard, [server, model] {
        if (!server)
            return;
        if (server->isRunning())
            server->stop();
        else
            server->start(model);
    });
    actions.store(&AppActions::scheduledStart, [self] {
        if (self)
            self->setShowingSchedulePopover(!self->m_showingSchedulePopover);
    });
    actions.store(&AppActions::serverSettings, [self] {
        if (self)
            self->setShowingServerSettings(true);
    });
    actions.store(&AppActions::addCue, [model] {
        if (model)
            model->addCue();
    });
    actions.store(&AppActions::verifyAllMedia, [model] {
        if (model)
            model->verifyAllMedia();
    });
    actions.store(&AppActions::showOnboarding, [self] {
        if (self)
            self->setShowingOnboarding(true);
    });
    actions.store(&AppActions::importDraaiboekFromServer, [self] {
        if (self)
            self->importDraaiboekFromServer();
    });
    actions.store(&AppActions::pushDraaiboekToServer, [self] {
        if (self)
            self->pushDraaiboekToServer();
    });
}

ServerSettingsView *ContentView::serverSettingsView() const
{
    return m_serverSettingsSheet;
}

void ContentView::setShowingServerSettings(bool showing)
{
    m_showingServerSettings = showing;
    // Hiding closes the open sheet; its finished handler then clears the flag as well.
    if (!showing) {
        if (m_serverSettingsSheet)
            m_serverSettingsSheet->close();
        return;
    }
    // Asked again while the sheet is open, the window only raises it.
    if (m_serverSettingsSheet) {
        m_serverSettingsSheet->raise();
        return;
    }
    // A fresh sheet for every presentation: its interface list, found switchers and typed passwords start
    // empty each time.
    m_serverSettingsSheet =
        new ServerSettingsView({m_viewModel->casparClient(), m_streamDeckManager, m_viewModel,
                                m_mediaSyncManager, m_smbPasswords, m_services.settings},
                               this);
    // Deleted on close, so the next request builds a new sheet.
    m_serverSettingsSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_serverSettingsSheet, &QDialog::finished, this, [this] { m_showingServerSettings = false; });
    m_serverSettingsSheet->open();
}

void ContentView::showInputMonitoringAlert()
{
    // While an alert is held, a further request shows no second one.
    if (m_inputMonitoringAlert)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, StreamDeckManager::inputMonitoringAlertMessage(),
                                  QString(), QMessageBox::NoButton, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    setAlertText(alert, StreamDeckManager::inputMonitoringAlertMessage(),
                 StreamDeckManager::inputMonitoringAlertText());
    QPushButton *open = alert->addButton(QStringLiteral("Open Instellingen"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    alert->setDefaultButton(open);
    // Only the accept button opens the settings; "Later" just closes the alert.
    connect(open, &QPushButton::clicked, this, [] { StreamDeckManager::openInputMonitoringSettings(); });
    m_inputMonitoringAlert = alert;
    alert->open();
}

void ContentView::setShowingSchedulePopover(bool showing)
{
    m_showingSchedulePopover = showing;
    // Built once on first use; its destroyed handler clears the pointer, so it would be built
    // again if needed.
    if (!m_schedulePopover) {
        m_schedulePopover = new QFrame(this, Qt::Popup);
        // The 300-point panel plus 40 points around it.
        m_schedulePopover->setFixedWidth(300 + 40);
        auto *layout = new QVBoxLayout(m_schedulePopover);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ScheduledStartPanel(m_viewModel));
        // The window watches the popup's hide events so that m_showingSchedulePopover matches what
        // is on screen.
        m_schedulePopover->installEventFilter(this);
        connect(m_schedulePopover, &QObject::destroyed, this, [this] { m_schedulePopover = nullptr; });
    }
    if (!showing) {
        m_schedulePopover->hide();
        return;
    }
    // Sized first, so the position below uses the popup's real size.
    m_schedulePopover->adjustSize();
    // Anchored to the bottom edge of the main content, above the transport row.
    const QPoint anchor = mapToGlobal(QPoint((width() - m_schedulePopover->width()) / 2,
                                             height() - m_schedulePopover->sizeHint().height() - 80));
    // Centered horizontally, with its bottom edge 80 points above the window's bottom: a 1100-wide
    // window and a 340-wide popup give x = 380.
    m_schedulePopover->move(anchor);
    m_schedulePopover->show();
}

void ContentView::setShowingOnboarding(bool showing)
{
    m_showingOnboarding = showing;
    if (!showing) {
        if (m_onboardingSheet)
            m_onboardingSheet->close();
        return;
    }
    // Asked again while it is open: the one tour stays where it is.
    if (m_onboardingSheet) {
        m_onboardingSheet->raise();
        return;
    }
    m_onboardingSheet = new OnboardingView(m_appLanguage, m_services.settings, this);
    m_onboardingSheet->setAttribute(Qt::WA_DeleteOnClose);
    // The pointer and the flag are cleared on finished, whatever closed the tour.
    connect(m_onboardingSheet, &QDialog::finished, this, [this] {
        m_showingOnboarding = false;
        m_onboardingSheet = nullptr;
    });
    m_onboardingSheet->open();
}

void ContentView::showReplacePicker(const QUuid &targetCueID)
{
    const QList<Cue> &cues = m_viewModel->cues();
    const std::optional<qsizetype> running = m_viewModel->currentCueIndex();
    // The index is checked against the list before use. A target that is the running cue, or that
    // is no longer in the list, opens no picker: with current index 3 and the target at index 3,
    // nothing happens.
    const bool onAir = running && *running < cues.size() && cues.at(*running).id == targetCueID;
    if (onAir ||
        std::none_of(cues.begin(), cues.end(), [&](const Cue &cue) { return cue.id == targetCueID; }))
        return;
    // Only one picker at a time: an open one is closed before its replacement is made.
    if (m_replacePicker)
        m_replacePicker->close();
    m_replacePicker = new ReplaceCuePickerView(m_viewModel, targetCueID, this);
    m_replacePicker->setAttribute(Qt::WA_DeleteOnClose);
    m_showingReplacePicker = true;
    const QPointer<ReplaceCuePickerView> picker(m_replacePicker);
    // A replacement that the view model refuses returns false and leaves the picker open; a
    // success accepts the picker, if it still exists.
    m_replacePicker->onReplace = [this, picker](qsizetype target, qsizetype choice) {
        if (!m_viewModel->replaceCue(target, choice))
            return false;
        if (picker)
            picker->accept();
        return true;
    };
    connect(m_replacePicker, &QDialog::finished, this, [this, picker] {
        // A finished signal from an earlier picker is ignored once a newer one is current, so it
        // cannot clear the newer picker's state.
        if (m_replacePicker != picker)
            return;
        m_showingReplacePicker = false;
        m_replacePicker = nullptr;
    });
    m_replacePicker->open();
}

MediaSyncView *ContentView::mediaSyncView() const
{
    return m_mediaSyncSheet;
}

void ContentView::setShowingMediaSync(bool showing)
{
    m_showingMediaSync = showing;
    if (!showing) {
        if (m_mediaSyncSheet)
            m_mediaSyncSheet->close();
        return;
    }
    // Asked again while the sheet is open, the window only raises it.
    if (m_mediaSyncSheet) {
        m_mediaSyncSheet->raise();
        return;
    }
    // A fresh sheet for every presentation, over the show's cues and devices as they are now; what it
    // shows of the check and the sync lives in the manager.
    m_mediaSyncSheet = new MediaSyncView(m_mediaSyncManager, m_viewModel->cues(),
                                         m_viewModel->casparClient()->devices(), this);
    m_mediaSyncSheet->setAttribute(Qt::WA_DeleteOnClose);
    // Only the flag is reset here; the sheet deletes itself on close.
    connect(m_mediaSyncSheet, &QDialog::finished, this, [this] { m_showingMediaSync = false; });
    m_mediaSyncSheet->open();
}

void ContentView::buildCloudPushPopover()
{
    // Safe to call more than once: it is called from showMainContent and again before every
    // toggle.
    if (m_cloudPushPopover)
        return;
    m_cloudPushPopover = new QFrame(this, Qt::Popup);
    m_cloudPushPopover->setObjectName(QStringLiteral("cloudPushPopover"));
    m_cloudPushPopover->setFixedWidth(320);
    ShellStyle::fillBackground(m_cloudPushPopover, QColor(28, 30, 40));
    auto *layout = new QVBoxLayout(m_cloudPushPopover);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel takes the dashboard server from the control, together with the view model and the
    // exchange.
    m_cloudPanel = new CloudDashboardPanel({m_webServer->dashboardServer(), m_viewModel, m_rundownExchange},
                                           m_cloudPushPopover);
    layout->addWidget(m_cloudPanel);
    // Watched for hide and resize events; see eventFilter.
    m_cloudPushPopover->installEventFilter(this);
}

void ContentView::setShowingCloudPushPopover(bool showing)
{
    m_showingCloudPushPopover = showing;
    // Builds the popover if it does not exist yet, so every toggle has one to show or hide.
    buildCloudPushPopover();
    if (!showing) {
        m_cloudPushPopover->hide();
        return;
    }
    // Sized before it is placed, because the position depends on its height.
    m_cloudPushPopover->adjustSize();
    placeCloudPushPopover();
    m_cloudPushPopover->show();
}

void ContentView::placeCloudPushPopover()
{
    // Above the button, which sits in the strip just over the transport row: a panel that grows (a status
    // line coming in) grows at its top edge and never covers the button.
    const QPoint anchor =
        m_cloudButton ? m_cloudButton->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    // The bottom edge meets the button's top edge: a button at global y 650 and a popover 400 high
    // give y 250.
    m_cloudPushPopover->move(anchor.x(), anchor.y() - m_cloudPushPopover->height());
}

bool ContentView::isDraaiboekSyncing() const
{
    return m_rundownExchange->isDraaiboekSyncing();
}

CMSShowPickerView *ContentView::cmsPicker() const
{
    return m_cmsPicker;
}

void ContentView::setShowingCMSPicker(bool showing)
{
    m_showingCMSPicker = showing;
    if (!showing) {
        // done(Rejected) ends the picker without going through its reject, so the cancel callback
        // does not run again.
        if (m_cmsPicker)
            m_cmsPicker->done(QDialog::Rejected);
        return;
    }
    // A list that arrives while a picker is open takes its place: a new picker, nothing selected.
    if (m_cmsPicker)
        m_cmsPicker->done(QDialog::Rejected);
    // Set again because done on the old picker above emits finished while m_cmsPicker still points
    // to it, and that clears the flag.
    m_showingCMSPicker = true;
    const QPointer<ContentView> self(this);
    auto *picker = new CMSShowPickerView(
        m_rundownExchange->cmsShowList(),
        [self](const QString &showID, std::function<void()> finished) {
            // A selection closes the picker before the import starts; finished is called even when
            // the window is gone, so the picker's wait always ends.
            if (self) {
                self->setShowingCMSPicker(false);
                self->m_rundownExchange->cmsPickerSelectAction(showID);
            }
            finished();
        },
        [self] {
            if (self)
                self->setShowingCMSPicker(false);
        },
        this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_cmsPicker = picker;
    connect(picker, &QDialog::finished, this, [this, picker] {
        // The flag is cleared only when the picker that finishes is still m_cmsPicker.
        if (m_cmsPicker == picker)
            m_showingCMSPicker = false;
    });
    picker->open();
}

void ContentView::showDraaiboekSyncAlert(const QString &message, bool success)
{
    // Each report opens its own window-modal alert; the title depends on the outcome, and the
    // message becomes the text.
    auto *alert = new QMessageBox(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    setAlertText(alert,
                 success ? QStringLiteral("Draaiboek gesynchroniseerd")
                         : QStringLiteral("Synchronisatie mislukt"),
                 message);
    // The only button has the reject role, so Escape closes the alert as well.
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->open();
}

void ContentView::importDraaiboekFromServer()
{
    // The exchange reads the server's URL and secret itself, through the lambdas given in the
    // constructor.
    m_rundownExchange->importDraaiboekFromServer();
}

void ContentView::pushDraaiboekToServer()
{
    m_rundownExchange->pushDraaiboekToServer();
}

void ContentView::editCueAction(const Cue &cue)
{
    // The same cue handed again while its editor is open changes nothing.
    if (m_editingCue && m_editingCue->id == cue.id)
        return;
    // The cue is remembered before the lookup; onDismiss clears it when the editor goes away.
    m_editingCue = cue;
    const QList<Cue> &cues = m_viewModel->cues();
    const auto found =
        std::find_if(cues.begin(), cues.end(), [&](const Cue &each) { return each.id == cue.id; });
    // A cue that is no longer in the list opens no editor.
    if (found == cues.end())
        return;
    const QPointer<ContentView> self(this);
    const auto onDismiss = [self] {
        if (self)
            self->m_editingCue.reset();
    };
    // An injected editor replaces the window controller; otherwise the controller is given the
    // dismiss hook and the media sync manager before it shows.
    if (m_services.showCueEditor) {
        m_services.showCueEditor(*found, m_viewModel, m_mediaSyncManager, onDismiss);
        return;
    }
    m_editCueWindowController->onDismiss = onDismiss;
    m_editCueWindowController->mediaSyncManager = m_mediaSyncManager;
    m_editCueWindowController->show(*found, m_viewModel);
}

void ContentView::closeEvent(QCloseEvent *event)
{
    // The close guard may refuse the close; with no guard set, the window always closes.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    // A popup closes itself on a click outside; the flag follows so the next toggle opens it again.
    if (watched == m_schedulePopover && event->type() == QEvent::Hide)
        m_showingSchedulePopover = false;
    if (watched == m_cloudPushPopover && event->type() == QEvent::Hide)
        m_showingCloudPushPopover = false;
    // The popover's layout settles its height later than the panel asks for it, from the top-left corner.
    if (watched == m_cloudPushPopover && event->type() == QEvent::Resize && m_showingCloudPushPopover)
        placeCloudPushPopover();
    // Every event goes on to the base filter; none is swallowed.
    return QMainWindow::eventFilter(watched, event);
}

void ContentView::exportCallsheet()
{
    CallsheetExportHooks hooks;
    const QPointer<ContentView> self(this);
    // The export reaches the save panel and the failure alert only through these hooks.
    hooks.chooseSavePath = [self](const QString &proposedFileName, CallsheetExportHooks::PathChosen chosen) {
        showSavePanel(self, QStringLiteral("Export Callsheet PDF"), QStringLiteral("PDF (*.pdf)"),
                      QStringLiteral("pdf"), proposedFileName, Qt::WindowModal, std::move(chosen));
    };
    hooks.reportWriteFailure = [self](const QString &path, const QString &errorText) {
        showFileFailure(self, QStringLiteral("Opslaan mislukt"), path, errorText);
    };
    // The export returns the next callsheet version, which is stored back in the view model,
    // narrowed to int.
    const qint64 next =
        ::exportCallsheet(m_viewModel->showName(), m_viewModel->callsheetVersion(), m_viewModel->cues(),
                          m_viewModel->casparClient()->devices(), m_viewModel->plannedShowStartTime(), hooks);
    m_viewModel->setCallsheetVersion(int(next));
}

void ContentView::exportDraaiboek()
{
    DraaiboekExportHooks hooks;
    const QPointer<ContentView> self(this);
    hooks.chooseSavePath = [self](const QString &proposedFileName, DraaiboekExportHooks::PathChosen chosen) {
        showSavePanel(self, QStringLiteral("Export Draaiboek Template"), QStringLiteral("HTML (*.html)"),
                      QStringLiteral("html"), proposedFileName, Qt::WindowModal, std::move(chosen));
    };
    hooks.reportWriteFailure = [self](const QString &path, const QString &errorText) {
        showFileFailure(self, QStringLiteral("Opslaan mislukt"), path, errorText);
    };
    // Unlike the callsheet, the rundown template keeps no version.
    exportDraaiboekTemplate(m_viewModel->showName(), m_viewModel->cues(), hooks);
}

void ContentView::importDraaiboek()
{
    DraaiboekImportHooks hooks;
    const QPointer<ContentView> self(this);
    // A cancelled dialog gives an empty path, which is passed on as nullopt; so is the case where
    // the window is gone.
    hooks.chooseOpenPath = [self]() -> std::optional<QString> {
        if (!self)
            return std::nullopt;
        const QString path = QFileDialog::getOpenFileName(self, QStringLiteral("Importeer Draaiboek"),
                                                          QString(), QStringLiteral("HTML (*.html *.htm)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    hooks.reportReadFailure = [self](const QString &path, const QString &errorText) {
        showFileFailure(self, QStringLiteral("Openen mislukt"), path, errorText);
    };
    importDraaiboekHTML(*m_viewModel, hooks);
}
