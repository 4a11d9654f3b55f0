// Owner of the one help window of the process, created on first use and then only hidden and shown again.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class HelpWindowController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HelpWindowController() override;

    void show();
    QWidget *window() const { return m_window; }

private:
    // Top level, so not a Qt child; deleted with the controller.
    QPointer<QWidget> m_window;
};
