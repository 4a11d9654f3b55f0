/*
 * Builds the start screen: a fixed left column holding the new, open and restore cards and a
 * message line, and a right column holding the recent projects or an empty state. Each card or row
 * opens a show through ShellDocuments and emits closeRequested() once the show is in place. File
 * opens and the restore go through startOpen, which allows one open at a time and disables the
 * screen until the asynchronous callback returns. Texts are set by retranslate() at construction
 * and on every language change, while the recent list is loaded once, on the first show.
 */
#include "WelcomeView.h"

#include "DutchRelativeDate.h"
#include "FileFailureAlert.h"
#include "ShellStyle.h"
#include "model/AppLanguage.h"
#include "views/style/ElidedLabel.h"
#include "views/style/PlainText.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace {
QLabel *plainLabel(const QString &text, const QString &style)
{
    auto *label = new QLabel(text);
    // Plain text means file names and translations are never parsed as markup, whatever they hold.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    // Clicks pass through the label to the card or row button it sits on.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Paths and names are drawn as given, on one line, with the middle of a long path elided.
ElidedLabel *elidedLabel(const QString &text, Qt::TextElideMode mode)
{
    auto *label = new ElidedLabel(mode);
    // The small minimum width lets the layout squeeze the label below its text's width, which is
    // what triggers the elision. The tooltip keeps the full text reachable.
    label->setMinimumWidth(40);
    label->setFullText(text);
    label->setToolTip(plainToolTip(text));
    return label;
}
} // namespace

WelcomeView::WelcomeView(ShellDocuments &documents, AppLanguage &appLanguage, QWidget *parent)
    : QWidget(parent), m_documents(documents), m_appLanguage(appLanguage)
{
    setMinimumSize(700, 420);
    // The default chooser opens a window-modal dialog: open() returns at once, and the dialog
    // deletes itself when closed. Only an accepted file reaches chosen, as a local-file URL.
    m_fileChooser = [](QWidget *parentWidget, std::function<void(const QUrl &)> chosen) {
        auto *dialog = new QFileDialog(parentWidget, QStringLiteral("Open Project"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilters({QStringLiteral("Lumastage show (*.brevantor *.json)"),
                                QStringLiteral("Lumastage show (*.brevantor)"),
                                QStringLiteral("JSON (*.json)")});
        dialog->setWindowModality(Qt::WindowModal);
        // The dialog is the connection's context, so the connection ends together with the dialog.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [chosen](const QString &file) { chosen(QUrl::fromLocalFile(file)); });
        dialog->open();
    };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *actionSide = new QWidget;
    actionSide->setObjectName(QStringLiteral("actionSide"));
    // 320 for the cards plus the 32-pixel margins on both sides set below, so the column is 384
    // wide whatever the window's width.
    actionSide->setFixedWidth(320 + 64);
    actionSide->setStyleSheet(
        QStringLiteral("#actionSide { background: %1; }").arg(ShellStyle::css(ShellStyle::background)));
    auto *actions = new QVBoxLayout(actionSide);
    actions->setContentsMargins(32, 0, 32, 0);
    actions->setSpacing(24);
    // The stretches above, between and below the header and the cards share the spare height,
    // keeping both groups centred vertically.
    actions->addStretch();
    auto *header = new QVBoxLayout;
    header->setSpacing(12);
    header->addWidget(ShellStyle::symbolLabel(QStringLiteral("tv.and.mediabox"), 42, ShellStyle::orange));
    auto *title = plainLabel(QStringLiteral("Lumastage"),
                             QStringLiteral("color: white; font-size: 26pt; font-weight: bold;"));
    title->setAlignment(Qt::AlignCenter);
    auto *tagline = plainLabel(QStringLiteral("Broadcast Cue Management"),
                               QStringLiteral("color: %1;").arg(ShellStyle::css(Qt::white, 0.4)));
    tagline->setAlignment(Qt::AlignCenter);
    header->addWidget(title);
    header->addWidget(tagline);
    actions->addLayout(header);
    actions->addStretch();
    auto *cards = new QVBoxLayout;
    cards->setSpacing(12);
    m_newCard = makeCard(QStringLiteral("doc.badge.plus"), ShellStyle::green);
    m_openCard = makeCard(QStringLiteral("folder"), ShellStyle::blue);
    m_restoreCard = makeCard(QStringLiteral("arrow.counterclockwise"), ShellStyle::orange);
    for (QPushButton *card : {m_newCard, m_openCard, m_restoreCard})
        cards->addWidget(card);
    m_message = plainLabel(QString(), QStringLiteral("color: %1;").arg(ShellStyle::css(ShellStyle::orange)));
    m_message->setWordWrap(true);
    // Hidden until a restore fails; message() reads its text.
    m_message->hide();
    cards->addWidget(m_message);
    actions->addLayout(cards);
    actions->addStretch();
    row->addWidget(actionSide);

    auto *recentSide = new QWidget;
    recentSide->setObjectName(QStringLiteral("recentSide"));
    recentSide->setMinimumWidth(300);
    recentSide->setStyleSheet(
        QStringLiteral("#recentSide { background: %1; }").arg(ShellStyle::css(ShellStyle::panelBackground)));
    auto *recent = new QVBoxLayout(recentSide);
    recent->setContentsMargins(0, 0, 0, 0);
    recent->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(24, 24, 24, 12);
    heading->setSpacing(8);
    heading->addWidget(ShellStyle::symbolLabel(QStringLiteral("clock"), 12, Qt::white, 0.4));
    m_recentHeading = plainLabel(
        QString(),
        QStringLiteral("color: %1; font-size: 13pt; font-weight: 600;").arg(ShellStyle::css(Qt::white, 0.6)));
    heading->addWidget(m_recentHeading);
    heading->addStretch();
    recent->addLayout(heading);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ShellStyle::css(Qt::white, 0.06)));
    recent->addWidget(divider);

    // The empty state and the scroll area both take stretch 1 in the same column. fillRecentList
    // shows exactly one of them; until it runs, the empty state shows.
    m_emptyState = new QWidget;
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setSpacing(12);
    empty->addStretch();
    empty->addWidget(ShellStyle::symbolLabel(QStringLiteral("tray"), 28, Qt::white, 0.08));
    m_emptyLabel = plainLabel(QString(), QStringLiteral("color: %1;").arg(ShellStyle::css(Qt::white, 0.2)));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyLabel);
    empty->addStretch();
    recent->addWidget(m_emptyState, 1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_listArea = new QWidget;
    m_listArea->setStyleSheet(QStringLiteral("background: transparent;"));
    m_listLayout = new QVBoxLayout(m_listArea);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // Rows are inserted before this trailing stretch, which keeps them packed at the top of the
    // list.
    m_listLayout->addStretch();
    scroll->setWidget(m_listArea);
    recent->addWidget(scroll, 1);
    // From here on m_listArea names the scroll area, not the inner widget, so showing or hiding it
    // covers the whole scroller.
    m_listArea = scroll;
    m_listArea->hide();
    // With stretch 1, the recent column takes all the width the fixed action column leaves.
    row->addWidget(recentSide, 1);

    connect(m_newCard, &QPushButton::clicked, this, [this] {
        // A new show needs no file, so it bypasses startOpen and closes the screen at once.
        m_documents.newShow();
        emit closeRequested();
    });
    connect(m_openCard, &QPushButton::clicked, this, &WelcomeView::chooseFile);
    connect(m_restoreCard, &QPushButton::clicked, this, &WelcomeView::restore);
    connect(&m_appLanguage, &AppLanguage::currentChanged, this, &WelcomeView::retranslate);
    // Fills every text now; later calls come from the language signal.
    retranslate();
}

QPushButton *WelcomeView::makeCard(const QString &symbol, const QColor &colour)
{
    auto *card = new QPushButton;
    card->setObjectName(symbol);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }"
                       " QPushButton:hover { background: %3; }")
            .arg(ShellStyle::css(Qt::white, 0.04), ShellStyle::css(Qt::white, 0.08),
                 ShellStyle::css(Qt::white, 0.07)));
    // The layout sits inside the button, so the whole card, its labels included, is one click
    // target.
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    QLabel *icon = ShellStyle::symbolLabel(symbol, 14, colour);
    icon->setFixedSize(36, 36);
    icon->setStyleSheet(
        icon->styleSheet() +
        QStringLiteral(" background: %1; border-radius: 8px;").arg(ShellStyle::css(colour, 0.12)));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = plainLabel(QString(), QStringLiteral("color: white; font-weight: 600; border: none;"));
    // setCardTexts finds these two labels by their object names, so renaming one here breaks the
    // lookup.
    title->setObjectName(QStringLiteral("title"));
    QLabel *subtitle = plainLabel(
        QString(),
        QStringLiteral("color: %1; font-size: 8pt; border: none;").arg(ShellStyle::css(Qt::white, 0.4)));
    subtitle->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts);
    row->addStretch();
    QLabel *chevron = ShellStyle::symbolLabel(QStringLiteral("chevron.right"), 11, Qt::white, 0.15);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    card->setMinimumHeight(60);
    return card;
}

void WelcomeView::setCardTexts(QPushButton *card, const QString &title, const QString &subtitle)
{
    // Each card made by makeCard holds exactly one label of each name, so neither lookup returns
    // null for those cards.
    card->findChild<QLabel *>(QStringLiteral("title"))->setText(title);
    card->findChild<QLabel *>(QStringLiteral("subtitle"))->setText(subtitle);
    card->setAccessibleName(title);
}

QString WelcomeView::message() const
{
    return m_message->text();
}

void WelcomeView::retranslate()
{
    // Only the cards, the heading and the empty text are translated. Recent rows show names, paths
    // and dates, which stay as they were built.
    setCardTexts(m_newCard, m_appLanguage.localized(QStringLiteral("welcome.new_project")),
                 m_appLanguage.localized(QStringLiteral("welcome.new_project_sub")));
    setCardTexts(m_openCard, m_appLanguage.localized(QStringLiteral("welcome.open_project")),
                 m_appLanguage.localized(QStringLiteral("welcome.open_project_sub")));
    m_recentHeading->setText(m_appLanguage.localized(QStringLiteral("welcome.recent_projects")));
    m_emptyLabel->setText(m_appLanguage.localized(QStringLiteral("welcome.no_recent")));
    // The restore card's texts are built there, since they also depend on the autosave date.
    refreshRestoreCard();
}

void WelcomeView::refreshRestoreCard()
{
    // Visibility follows the file on disk, while the subtitle follows autosaveDate(); with no
    // date, the subtitle falls back to the default text.
    const bool exists = QFileInfo::exists(m_documents.autosavePath());
    m_restoreCard->setVisible(exists);
    const std::optional<QDateTime> date = m_documents.autosaveDate();
    // With a date, the subtitle is the localized prefix followed by DutchRelativeDate::format of
    // that date against the current time.
    const QString subtitle = date ? m_appLanguage.localized(QStringLiteral("welcome.restore_sub_prefix")) +
                                        DutchRelativeDate::format(*date, QDateTime::currentDateTime())
                                  : m_appLanguage.localized(QStringLiteral("welcome.restore_sub_default"));
    setCardTexts(m_restoreCard, m_appLanguage.localized(QStringLiteral("welcome.restore_autosave")),
                 subtitle);
}

void WelcomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This re-runs on every show, since an autosave may have been written or removed while the
    // screen was hidden, and a relative date drifts with time.
    refreshRestoreCard();
    // The recent list loads only on the first show. fillRecentList appends rows without clearing,
    // so a second fill would double them; a stored list changed later is not picked up while this
    // screen lives.
    if (!m_recentLoaded) {
        m_recentLoaded = true;
        m_recentProjects = m_documents.loadRecentProjects();
        fillRecentList();
    }
}

void WelcomeView::fillRecentList()
{
    // An empty list shows the empty-state text and keeps the scroller hidden; a non-empty list
    // does the reverse.
    m_emptyState->setVisible(m_recentProjects.isEmpty());
    m_listArea->setVisible(!m_recentProjects.isEmpty());
    for (const RecentProject &project : m_recentProjects) {
        auto *rowButton = new QPushButton;
        // Each row is named after its project's URL, so it can be found by that URL.
        rowButton->setObjectName(project.url);
        rowButton->setCursor(Qt::PointingHandCursor);
        rowButton->setFlat(true);
        rowButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        auto *row = new QHBoxLayout(rowButton);
        row->setContentsMargins(24, 10, 24, 10);
        row->setSpacing(12);
        QLabel *icon = ShellStyle::symbolLabel(QStringLiteral("doc.text"), 12, ShellStyle::orange, 0.7);
        icon->setFixedWidth(28);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = elidedLabel(project.name, Qt::ElideRight);
        name->setObjectName(QStringLiteral("name"));
        name->setStyleSheet(QStringLiteral("color: %1; font-weight: 500; background: transparent;")
                                .arg(ShellStyle::css(Qt::white, 0.85)));
        auto *path = elidedLabel(project.url, Qt::ElideMiddle);
        path->setObjectName(QStringLiteral("path"));
        path->setStyleSheet(
            QStringLiteral("color: %1; font-family: monospace; font-size: 8pt; background: transparent;")
                .arg(ShellStyle::css(Qt::white, 0.25)));
        // The casts give the initializer list a single element type.
        for (QLabel *label : {static_cast<QLabel *>(name), static_cast<QLabel *>(path)}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
        // The date column uses a short absolute form, not the relative form used on the restore
        // card.
        QLabel *date = plainLabel(DutchRelativeDate::shortDateTime(project.date),
                                  QStringLiteral("color: %1; font-family: monospace; font-size: 8pt;")
                                      .arg(ShellStyle::css(Qt::white, 0.2)));
        date->setObjectName(QStringLiteral("date"));
        row->addWidget(date);
        rowButton->setMinimumHeight(52);
        // count() - 1 is the index of the trailing stretch, so each row lands just above it and
        // the rows keep the list's order.
        m_listLayout->insertWidget(m_listLayout->count() - 1, rowButton);
        m_recentRows.append(rowButton);
        // project is copied into the lambda, so each row keeps its own entry.
        connect(rowButton, &QPushButton::clicked, this, [this, project] { openRecent(project); });
    }
}

void WelcomeView::chooseFile()
{
    // The chooser may answer after this screen is gone; the guarded pointer turns such an answer
    // into nothing.
    QPointer<WelcomeView> self(this);
    m_fileChooser(this, [self](const QUrl &url) {
        // An empty URL is dropped, so nothing opens and the screen stays.
        if (!self || url.isEmpty())
            return;
        // The panel's own call stack unwinds before the show is opened and the screen closes.
        QTimer::singleShot(0, self, [self, url] {
            if (self)
                self->openChosenFile(url);
        });
    });
}

void WelcomeView::openChosenFile(const QUrl &url)
{
    // On success the screen only asks to close; unlike openRecent, nothing is added to the recent
    // list here.
    openOrExplain(url, [this] { emit closeRequested(); });
}

void WelcomeView::startOpen(const std::function<void(ShellDocuments::OpenDone)> &open,
                            ShellDocuments::OpenDone then)
{
    // A request made while another open is running is dropped silently, and its then is never
    // called.
    if (m_opening)
        return;
    m_opening = true;
    // Disabling this widget disables every card and row inside it, so no click can start a rival
    // open.
    setEnabled(false);
    QPointer<WelcomeView> self(this);
    open([self, then = std::move(then)](bool opened, const QString &errorText) {
        if (!self)
            return;
        // The flag and the enabled state are restored before then runs, so then may start another
        // open, or show a dialog, on an enabled screen.
        self->m_opening = false;
        self->setEnabled(true);
        then(opened, errorText);
    });
}

void WelcomeView::openOrExplain(const QUrl &url, std::function<void()> opened)
{
    // The open itself is ShellDocuments::openShow. Its completion chooses between the caller's
    // opened and a failure dialog showing the file's local path and the reason.
    startOpen([this, url](ShellDocuments::OpenDone done) { m_documents.openShow(url, std::move(done)); },
              [this, url, opened = std::move(opened)](bool wasOpened, const QString &errorText) {
                  if (wasOpened) {
                      opened();
                      return;
                  }
                  // The screen stays, with the show as it was; the operator learns why nothing opened.
                  showFileFailure(this, QStringLiteral("Openen mislukt"), url.toLocalFile(), errorText);
              });
}

void WelcomeView::openRecent(const RecentProject &project)
{
    // A project whose URL cannot be resolved is ignored: nothing opens, no message appears and the
    // screen stays.
    const std::optional<QUrl> resolved = project.resolvedURL();
    if (!resolved)
        return;
    const QUrl url = *resolved;
    openOrExplain(url, [this, url, name = project.name] {
        // The list's name wins over the name inside the file.
        m_documents.addRecentProject(name, url);
        emit closeRequested();
    });
}

void WelcomeView::restore()
{
    // The autosave goes through the same single-open guard as files. Its error text is discarded
    // in favour of a fixed message in the interface language.
    startOpen([this](ShellDocuments::OpenDone done) { m_documents.restoreAutosave(std::move(done)); },
              [this](bool opened, const QString &) {
                  if (opened) {
                      emit closeRequested();
                      return;
                  }
                  // Closing here would leave an empty show that looks restored and whose autosave then
                  // replaces the file.
                  m_message->setText(m_appLanguage.current() == AppLang::en
                                         ? QStringLiteral("The autosave could not be read.")
                                         : QStringLiteral("De autosave kon niet worden gelezen."));
                  // Nothing on this screen hides the message again; a later successful restore
                  // closes the screen instead.
                  m_message->show();
              });
}
