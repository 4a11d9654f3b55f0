#include "HelpWindowController.h"

#include "HelpView.h"
#include "views/style/WindowPlacement.h"

#include <QVBoxLayout>
#include <QWidget>

HelpWindowController::~HelpWindowController()
{
    delete m_window;
}

void HelpWindowController::show()
{
    if (!m_window) {
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle(QStringLiteral("Lumastage \u2014 Help"));
        // Closing only hides it: size and position are kept for the next time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // The help window alone must never keep the program running.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new HelpView);
        placeOnScreen(window, QSize(600, 700));
        m_window = window;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
