#include "EditCueWindowController.h"

#include "EditCueContentView.h"
#include "engine/CueListViewModel.h"
#include "model/Cue.h"
#include "views/style/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Qt reads "[*]" in a window title as the place of the unsaved-changes mark and drops it; doubled, it is
// shown as typed, so a cue named "Scene [*]" keeps its name in the title bar.
QString literalWindowTitle(QString title)
{
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

} // namespace

EditCueWindowController::EditCueWindowController(QObject *parent) : QObject(parent) {}

EditCueWindowController::~EditCueWindowController()
{
    for (const QPointer<QWidget> &window : std::as_const(m_windows)) {
        if (window) {
            window->removeEventFilter(this);
            delete window;
        }
    }
}

bool EditCueWindowController::isEditorVisible() const
{
    return m_window && m_window->isVisible() && !m_window->isMinimized();
}

void EditCueWindowController::show(const Cue &cue, CueListViewModel *model)
{
    if (isEditorVisible()) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    const QPointer<EditCueWindowController> self(this);
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("cueEditorWindow"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new EditCueContentView(
        model, cue.id,
        [self] {
            if (self)
                self->close();
        },
        mediaSyncManager);
    layout->addWidget(content);
    // Follows the cue's title as it is edited, as the header inside does (a line's worth of it).
    window->setWindowTitle(literalWindowTitle(content->headerText()));
    connect(content, &EditCueContentView::editorTitleChanged, window,
            [window](const QString &title) { window->setWindowTitle(literalWindowTitle(title)); });
    // As by its own close button: whichever window it is, the one shown or one left behind.
    connect(content, &EditCueContentView::cueRemoved, window, &QWidget::close);
    window->setMinimumSize(560, 420);
    placeOnScreen(window, QSize(defaultWidth, defaultHeight));
    window->installEventFilter(this);
    m_windows.append(window);

    window->show();
    window->raise();
    window->activateWindow();

    m_window = window;
    m_contentView = content;
}

void EditCueWindowController::close()
{
    QWidget *window = m_window;
    m_window = nullptr;
    m_contentView = nullptr;
    if (window) {
        window->removeEventFilter(this);
        window->close();
        window->deleteLater();
    }
    if (onDismiss)
        onDismiss();
}

bool EditCueWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        window->removeEventFilter(this);
        windowClosed(window);
    }
    return QObject::eventFilter(watched, event);
}

void EditCueWindowController::windowClosed(QWidget *window)
{
    const QPointer<QWidget> closed(window);
    QTimer::singleShot(0, this, [this, closed] {
        const bool current = closed && closed == m_window;
        if (closed)
            closed->deleteLater();
        if (!current)
            return;
        m_window = nullptr;
        m_contentView = nullptr;
        if (onDismiss)
            onDismiss();
    });
}
