/*
 * Test helpers that click the welcome view's new-project card, write a show file named Imported
 * for import tests, and answer the open panel an import shows.
 */
#include "ShellFixture.h"

#include "app/WelcomeView.h"
#include "model/ShowFile.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

void ShellFixture::emitNewProject(ContentView &view)
{
    view.welcomeView()->newProjectCard()->click();
}

QString ShellFixture::writeImportableShow(const QTemporaryDir &folder)
{
    EXPECT_TRUE(folder.isValid());
    ShowFile show;
    show.showName = QStringLiteral("Imported");
    show.createdAt = show.modifiedAt = QDateTime::currentDateTimeUtc();
    const QString file = folder.filePath(QStringLiteral("imported.brevantor"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(show.toJson());
    return file;
}

void ShellFixture::importThroughThePanel(const QString &file, const std::function<void()> &import)
{
    QTimer chooser;
    chooser.setInterval(5);
    // The import blocks in the panel's own event loop, so this timer polls every 5 ms from inside
    // that loop until a visible file dialog is the active modal window, then stops itself, selects
    // the file and accepts.
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!panel || !panel->isVisible())
            return;
        chooser.stop();
        panel->selectFile(file);
        static_cast<QDialog *>(panel)->accept();
    });
    // Started before the import call, since that call only returns once the panel has closed.
    chooser.start();
    if (import)
        import();
    else
        AppActions::shared().importShow();
}
