#include "ShellFixture.h"

#include "app/WelcomeView.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

void ShellFixture::emitNewProject(ContentView &view)
{
    view.welcomeView()->newProjectCard()->click();
}

void ShellFixture::importThroughThePanel(const QString &file, const std::function<void()> &import)
{
    QTimer chooser;
    chooser.setInterval(5);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!panel || !panel->isVisible())
            return;
        chooser.stop();
        panel->selectFile(file);
        static_cast<QDialog *>(panel)->accept();
    });
    chooser.start();
    if (import)
        import();
    else
        AppActions::shared().importShow();
}
