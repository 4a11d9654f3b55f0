/*
 * Builds the tab row once and keeps it current in place: three flat tab buttons, each with a
 * symbol, a title and an underline, then a stretch, the elapsed-time badge and the two timer
 * buttons. A tab click updates the local selection and is signalled out. A language change
 * retitles and resizes the tabs. The view model's show start and a one-second timer drive the
 * elapsed badge. The screen count, read again on every show, decides whether the second-monitor
 * button appears.
 */
#include "TabBarView.h"

#include "views/style/SymbolLabel.h"
#include "engine/CueListViewModel.h"
#include "model/AppLanguage.h"
#include "model/TextRendering.h"
#include "model/TimerScale.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Point size of the tab titles, the elapsed time and the timer button texts.
constexpr double captionSize = 12;

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Clicks on the label fall through to the button it sits on.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    return label;
}

} // namespace

TabBarView::TabBarView(CueListViewModel *viewModel, Actions actions, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("tabBarView"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    addTab(QStringLiteral("tab.show"), QStringLiteral("list.bullet.rectangle.portrait"));
    addTab(QStringLiteral("tab.looping"), QStringLiteral("repeat"));
    addTab(QStringLiteral("tab.channel"), QStringLiteral("stop.circle"));
    for (const Tab &tab : std::as_const(m_tabs))
        row->addWidget(tab.button, 0, Qt::AlignBottom);
    row->addStretch(1);

    m_elapsedBadge = new QFrame;
    m_elapsedBadge->setObjectName(QStringLiteral("elapsedBadge"));
    m_elapsedBadge->setToolTip(QStringLiteral("Total show elapsed time"));
    m_elapsedBadge->setStyleSheet(
        QStringLiteral("#elapsedBadge { background: %1; border: 1px solid %2; border-radius: 3px; }")
            .arg(cssColor(namedColor(NamedColor::white, 0.06)),
                 cssColor(namedColor(NamedColor::white, 0.1))));
    auto *badge = new QHBoxLayout(m_elapsedBadge);
    badge->setContentsMargins(10, 5, 10, 5);
    badge->setSpacing(5);
    auto *dot = new QLabel;
    dot->setFixedSize(6, 6);
    dot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 3px;").arg(cssColor(namedColor(NamedColor::red))));
    badge->addWidget(dot);
    m_elapsedLabel = plainLabel(QString(), appFont(captionSize, QFont::DemiBold, FontDesign::monospaced),
                                namedColor(NamedColor::white, 0.8));
    m_elapsedLabel->setObjectName(QStringLiteral("elapsedLabel"));
    badge->addWidget(m_elapsedLabel);
    row->addWidget(m_elapsedBadge, 0, Qt::AlignVCenter);
    row->addSpacing(8);

    auto *timers = new QHBoxLayout;
    timers->setSpacing(6);
    m_timerButton =
        makeTimerButton(QStringLiteral("timerButton"), QStringLiteral("timer"), QStringLiteral("Timer"),
                        namedColor(NamedColor::white, 0.6),
                        QStringLiteral("background: %1;").arg(cssColor(namedColor(NamedColor::white, 0.06))));
    // The window's own shortcut for the timer window, written as this platform writes it.
    m_timerButton->setToolTip(QStringLiteral("Open Timer venster (Ctrl+Shift+T)"));
    // An unset action leaves the click doing nothing.
    connect(m_timerButton, &QPushButton::clicked, this, [this] {
        if (m_actions.showTimer)
            m_actions.showTimer();
    });
    timers->addWidget(m_timerButton);
    m_secondMonitorButton = makeTimerButton(
        QStringLiteral("secondMonitorButton"), QStringLiteral("rectangle.on.rectangle"),
        QStringLiteral("2e Monitor"), namedColor(NamedColor::cyan, 0.8),
        QStringLiteral("background: %1; border: 1px solid %2;")
            .arg(cssColor(namedColor(NamedColor::cyan, 0.08)), cssColor(namedColor(NamedColor::cyan, 0.2))));
    m_secondMonitorButton->setToolTip(QStringLiteral("Timer fullscreen op 2e monitor"));
    connect(m_secondMonitorButton, &QPushButton::clicked, this, [this] {
        if (m_actions.showTimerFullScreen)
            m_actions.showTimerFullScreen();
    });
    timers->addWidget(m_secondMonitorButton);
    row->addLayout(timers);
    row->addSpacing(8);

    m_elapsedTimer = new QTimer(this);
    // Ticks only while the show has started; refreshElapsed starts and stops it.
    m_elapsedTimer->setInterval(scaledMs(1000));
    connect(m_elapsedTimer, &QTimer::timeout, this, &TabBarView::refreshElapsed);
    connect(m_viewModel, &CueListViewModel::showStartTimeChanged, this, &TabBarView::refreshElapsed);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, &TabBarView::retranslate);

    // Called last, once every widget exists, so that the titles, colours, elapsed text and button
    // visibility come from the current state.
    retranslate();
    refreshSelection();
    refreshElapsed();
    refreshScreens();
}

void TabBarView::addTab(const QString &titleKey, const QString &symbolName)
{
    // The tab's position in m_tabs, which its click handler captures as the index it selects and
    // signals.
    const int index = int(m_tabs.size());
    Tab tab;
    tab.titleKey = titleKey;
    tab.button = new QPushButton;
    tab.button->setObjectName(QStringLiteral("tabButton%1").arg(index));
    tab.button->setFlat(true);
    tab.button->setFocusPolicy(Qt::NoFocus);
    tab.button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    // The layout is installed on the button itself: the button shows no text of its own, so its
    // size comes from this layout, fixed in retranslate.
    auto *column = new QVBoxLayout(tab.button);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *label = new QHBoxLayout;
    label->setContentsMargins(14, 8, 14, 8);
    label->setSpacing(5);
    auto *symbol = new SymbolLabel(symbolName, 10, Qt::white);
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(symbol);
    tab.title = plainLabel(QString(), appFont(captionSize, QFont::Medium), Qt::white);
    label->addWidget(tab.title);
    column->addLayout(label);
    // A 2-pixel underline, orange for the selected tab and transparent for the others.
    tab.bar = new QFrame;
    tab.bar->setFixedHeight(2);
    tab.bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(tab.bar);
    // The row selects the tab itself before telling the main window, so the underline moves even
    // if the window does not call setSelectedTab back.
    connect(tab.button, &QPushButton::clicked, this, [this, index] {
        setSelectedTab(index);
        emit tabClicked(index);
    });
    m_tabs.append(tab);
}

QPushButton *TabBarView::makeTimerButton(const QString &objectName, const QString &symbolName,
                                         const QString &text, const QColor &color, const QString &background)
{
    auto *button = new QPushButton;
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton#%1 { %2 border-radius: 5px; padding: 0; }").arg(objectName, background));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(5);
    auto *symbol = new SymbolLabel(symbolName, 10, color);
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(symbol);
    row->addWidget(plainLabel(text, appFont(captionSize, QFont::Medium), color));
    // Sized once from its layout, since the texts of these buttons never change.
    button->setFixedSize(row->sizeHint());
    return button;
}

void TabBarView::setSelectedTab(int tab)
{
    // No range check: a value outside 0 to 2 leaves every tab drawn unselected.
    m_selectedTab = tab;
    refreshSelection();
}

void TabBarView::retranslate()
{
    for (Tab &tab : m_tabs) {
        tab.title->setText(AppLanguage::shared().localized(tab.titleKey));
        // A new language can change the title's width, so the fixed size is taken again from the
        // layout.
        tab.button->setFixedSize(tab.button->layout()->sizeHint());
    }
}

void TabBarView::refreshSelection()
{
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const bool selected = i == m_selectedTab;
        // For example, with tab 1 selected, tab 1 is white at full opacity with an orange
        // underline, and tabs 0 and 2 are white at 0.35 with a transparent one.
        const QColor color = namedColor(NamedColor::white, selected ? 1.0 : 0.35);
        Tab &tab = m_tabs[i];
        tab.title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
        // Each tab button holds one SymbolLabel; it is set again under its own name so that it
        // takes the new colour.
        tab.button->findChild<SymbolLabel *>()->setSymbol(
            tab.button->findChild<SymbolLabel *>()->symbolName(), color);
        tab.bar->setStyleSheet(
            QStringLiteral("background: %1;")
                .arg(selected ? cssColor(namedColor(NamedColor::orange)) : QStringLiteral("transparent")));
    }
}

void TabBarView::refreshElapsed()
{
    const bool started = m_viewModel->showStartTime().has_value();
    m_elapsedBadge->setVisible(started);
    // No start time hides the badge and stops the ticking, so nothing runs while the show is not
    // under way.
    if (!started) {
        m_elapsedTimer->stop();
        return;
    }
    m_elapsedLabel->setText(formatDuration(m_viewModel->showElapsedTime()));
    // Started only when not already running, so a call from the start-time signal does not restart
    // the one-second interval.
    if (!m_elapsedTimer->isActive())
        m_elapsedTimer->start();
}

void TabBarView::refreshScreens()
{
    // The second-monitor button shows only with two or more screens attached.
    m_secondMonitorButton->setVisible(QGuiApplication::screens().size() >= 2);
}

void TabBarView::showEvent(QShowEvent *event)
{
    // Screens may have been added or removed while the row was hidden, so the count is read again
    // before each show.
    refreshScreens();
    QWidget::showEvent(event);
}
