// What the benchmarks of the real main window share: the window as the program builds it, shown on the X
// display, and a count of the paints that tell when a view has been drawn.
#pragma once

#include "app/ContentView.h"
#include "engine/SystemEngineClock.h"
#include "remote/HidapiTransport.h"

#include <QEvent>
#include <QObject>
#include <QSettings>
#include <QSize>
#include <memory>

// Counts the paints of the widgets it filters: "painted" means the widget received its paint event.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The main window with the program's services over these settings and clock, resized and shown (the start
// screen until a show is opened).
inline std::unique_ptr<ContentView> showMainWindow(QSettings &settings, SystemEngineClock &clock, QSize size)
{
    ContentView::Services services;
    services.settings = &settings;
    services.clock = &clock;
    services.hidTransport = std::make_shared<HidapiTransport>();
    auto window = std::make_unique<ContentView>(std::move(services));
    window->resize(size);
    window->show();
    return window;
}
