#include "FormWheelRule.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

bool isValueControl(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    // A scroll bar is the scrolling itself.
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

// The value control the wheel would reach from widget: itself or a parent within its window (up to the window
// only: the list of an open pop-up is a window whose parent is its picker).
QWidget *valueControlAt(QWidget *widget)
{
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (isValueControl(widget))
            return widget;
    }
    return nullptr;
}

// The nearest scrolling area around widget within its window.
QAbstractScrollArea *scrollAreaAround(QWidget *widget)
{
    for (QWidget *parent = widget; parent && !parent->isWindow();) {
        parent = parent->parentWidget();
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent))
            return area;
    }
    return nullptr;
}

} // namespace

void FormWheelRule::install()
{
    static QPointer<FormWheelRule> installed;
    if (installed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    installed = new FormWheelRule(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

bool FormWheelRule::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::Polish) {
        // Nor does the wheel give such a control the focus, where the keys would then change it.
        auto *widget = static_cast<QWidget *>(watched);
        if (isValueControl(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel)
        return false;
    QWidget *control = valueControlAt(static_cast<QWidget *>(watched));
    QAbstractScrollArea *area = control ? scrollAreaAround(control) : nullptr;
    if (!area)
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    QWidget *viewport = area->viewport();
    const QPointF position = viewport->mapFromGlobal(wheel->globalPosition());
    QWheelEvent handed(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source(), wheel->pointingDevice());
    handed.setTimestamp(wheel->timestamp());
    QCoreApplication::sendEvent(viewport, &handed);
    // Accepted and taken: the control and its parents see nothing of this turn.
    event->accept();
    return true;
}
