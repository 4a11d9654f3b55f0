#include "LocalMediaOutputManager.h"

#include "LocalMediaOutputWindow.h"
#include "model/JsonWriter.h"
#include "model/Log.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <utility>

LocalMediaOutputManager::LocalMediaOutputManager(QObject *parent) : QObject(parent) {}

LocalMediaOutputManager::~LocalMediaOutputManager()
{
    // Windows close with their objects; nobody is left to hear about the states.
    QList<LocalMediaOutputWindow *> windows = m_outputs.values();
    for (const QList<LocalMediaOutputWindow *> &replaced : std::as_const(m_replaced))
        windows += replaced;
    m_outputs.clear();
    m_replaced.clear();
    qDeleteAll(windows);
}

void LocalMediaOutputManager::setupOutput(const Device &device)
{
    if (device.deviceType != DeviceType::localOutput)
        return;
    const QList<QScreen *> screens = externalScreens();
    if (device.screenIndex < 0 || device.screenIndex >= screens.size()) {
        logLine(QStringLiteral("Lokale Output: Scherm %1 niet beschikbaar (%2 extern(e) scherm(en))")
                    .arg(device.screenIndex + 1)
                    .arg(screens.size()));
        return;
    }

    const QUuid id = device.id;
    // The earlier window stays on the screen, silent and held on its picture, until the new one covers it.
    LocalMediaOutputWindow *earlier = m_outputs.take(id);
    if (earlier) {
        QObject::disconnect(earlier, nullptr, this, nullptr);
        earlier->freeze();
        m_replaced[id].append(earlier);
        setCurrentMedia(id, std::nullopt);
    }

    auto *window = new LocalMediaOutputWindow(id, this);
    window->setAudioOutputDevice(device.audioOutputDeviceID);
    window->createWindow(screens.at(device.screenIndex));
    QObject::connect(
        window, &LocalMediaOutputWindow::playbackFailed, this,
        [this, id](const QString &path, const QString &reason) { handlePlaybackFailure(id, path, reason); });
    m_outputs.insert(id, window);
    setPlaybackState(id, false);

    if (!m_replaced.contains(id))
        return;
    // Under the new window, which is lowered itself: the screen shows the new one as soon as it is drawn.
    for (LocalMediaOutputWindow *replaced : std::as_const(m_replaced[id])) {
        if (replaced->window())
            replaced->window()->lower();
    }
    const auto covered = [this, id, window] {
        if (m_outputs.value(id) == window)
            discardReplaced(id);
    };
    QObject::connect(window, &LocalMediaOutputWindow::coversScreen, this, covered);
    QTimer::singleShot(handOverBoundMs, window, covered);
}

void LocalMediaOutputManager::removeOutput(const QUuid &deviceID)
{
    if (LocalMediaOutputWindow *window = m_outputs.take(deviceID))
        discard(window);
    discardReplaced(deviceID);
    setPlaybackState(deviceID, false);
    setCurrentMedia(deviceID, std::nullopt);
}

void LocalMediaOutputManager::removeAllOutputs()
{
    const QList<QUuid> ids = m_outputs.keys();
    for (const QUuid &id : ids)
        removeOutput(id);
}

QList<QScreen *> LocalMediaOutputManager::externalScreens() const
{
    // Without a QApplication no window can be built, so no screen can be used.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {};
    QList<QScreen *> screens = QGuiApplication::screens();
    screens.removeAll(QGuiApplication::primaryScreen());
    return screens;
}

void LocalMediaOutputManager::play(const QUuid &deviceID, const QString &filePath, bool loop,
                                   ScalingMode scaling, const std::optional<Device> &device)
{
    if (!m_outputs.contains(deviceID) && device)
        setupOutput(*device);
    LocalMediaOutputWindow *window = m_outputs.value(deviceID);
    if (!window) {
        logLine(QStringLiteral("Lokale Output: Geen actief venster voor device ") +
                JsonWriter::uuidText(deviceID) +
                QStringLiteral(" \u2014 controleer of het device geconfigureerd is"));
        return;
    }

    const QUrl url = QUrl::fromLocalFile(filePath);
    // Only a regular file (or a link to one): a folder, a pipe or a device node would hang or mislead the
    // player.
    const QFileInfo file(url.toLocalFile());
    if (!file.isFile()) {
        logLine(QStringLiteral("Lokale Output: Bestand niet gevonden: ") + url.toLocalFile());
        return;
    }

    window->play(url, loop, scaling, device ? device->audioOutputDeviceID : QString());
    setPlaybackState(deviceID, true);
    setCurrentMedia(deviceID, url.fileName());
}

void LocalMediaOutputManager::stop(const QUuid &deviceID)
{
    if (LocalMediaOutputWindow *window = m_outputs.value(deviceID))
        window->stop();
    setPlaybackState(deviceID, false);
    setCurrentMedia(deviceID, std::nullopt);
}

void LocalMediaOutputManager::freeze(const QUuid &deviceID)
{
    if (LocalMediaOutputWindow *window = m_outputs.value(deviceID))
        window->freeze();
    setPlaybackState(deviceID, false);
}

void LocalMediaOutputManager::discard(LocalMediaOutputWindow *window)
{
    window->close();
    QObject::disconnect(window, nullptr, this, nullptr);
    // A caller may have got here from inside one of the window's own signals.
    window->deleteLater();
}

void LocalMediaOutputManager::discardReplaced(const QUuid &deviceID)
{
    const QList<LocalMediaOutputWindow *> replaced = m_replaced.take(deviceID);
    for (LocalMediaOutputWindow *window : replaced)
        discard(window);
}

void LocalMediaOutputManager::setPlaybackState(const QUuid &deviceID, bool playing)
{
    const auto existing = m_playbackStates.constFind(deviceID);
    if (existing != m_playbackStates.constEnd() && *existing == playing)
        return;
    m_playbackStates.insert(deviceID, playing);
    emit playbackStatesChanged();
}

void LocalMediaOutputManager::setCurrentMedia(const QUuid &deviceID, const std::optional<QString> &fileName)
{
    if (!fileName) {
        if (m_currentMedia.remove(deviceID))
            emit currentMediaChanged();
        return;
    }
    const auto existing = m_currentMedia.constFind(deviceID);
    if (existing != m_currentMedia.constEnd() && *existing == *fileName)
        return;
    m_currentMedia.insert(deviceID, *fileName);
    emit currentMediaChanged();
}

void LocalMediaOutputManager::handlePlaybackFailure(const QUuid &deviceID, const QString &path,
                                                    const QString &reason)
{
    // The window has already gone back to black; the output must not look as if the file were running.
    logLine(QStringLiteral("Lokale Output: Bestand kan niet worden afgespeeld: ") + path +
            QStringLiteral(" (") + reason + QStringLiteral(")"));
    setPlaybackState(deviceID, false);
    setCurrentMedia(deviceID, std::nullopt);
}
