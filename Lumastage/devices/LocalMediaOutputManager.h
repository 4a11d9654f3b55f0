// The output windows of the local-output devices, and what each of them was last given to play.
#pragma once

#include "model/Device.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

class LocalMediaOutputWindow;
class QScreen;

// GUI thread only. Made by the device hub whether or not there is a display: windows are built only when
// an output is set up, and only inside a QApplication; without one no screen is available.
class LocalMediaOutputManager : public QObject {
    Q_OBJECT
public:
    explicit LocalMediaOutputManager(QObject *parent = nullptr);
    ~LocalMediaOutputManager() override;

    // Builds the device's window on external screen screenIndex; devices of other kinds are ignored. A window
    // that the device had goes silent at once and closes once the new one covers the screen.
    virtual void setupOutput(const Device &device);
    virtual void removeOutput(const QUuid &deviceID);
    virtual void removeAllOutputs();
    // The screens other than the primary one, in the system's order.
    virtual QList<QScreen *> externalScreens() const;
    // Sets the device's window up first when it has none and its record is given.
    virtual void play(const QUuid &deviceID, const QString &filePath, bool loop, ScalingMode scaling,
                      const std::optional<Device> &device);
    virtual void stop(const QUuid &deviceID);
    virtual void freeze(const QUuid &deviceID);

    // The window of a device that is set up, or nullptr.
    LocalMediaOutputWindow *output(const QUuid &deviceID) const { return m_outputs.value(deviceID); }
    QList<QUuid> outputIDs() const { return m_outputs.keys(); }
    // True once a file was started on the device; false when set up, stopped, frozen, removed or when the
    // file turned out to be unplayable.
    const QHash<QUuid, bool> &playbackStates() const { return m_playbackStates; }
    // The file name (no folder) last started on the device; gone after stop, removal or a failed start.
    const QHash<QUuid, QString> &currentMedia() const { return m_currentMedia; }

    // A new window covers the screen within this, or the windows that it replaces close without waiting for
    // it any longer.
    static constexpr int handOverBoundMs = 5000;

signals:
    void playbackStatesChanged();
    void currentMediaChanged();

private:
    void discard(LocalMediaOutputWindow *window);
    void discardReplaced(const QUuid &deviceID);
    void setPlaybackState(const QUuid &deviceID, bool playing);
    void setCurrentMedia(const QUuid &deviceID, const std::optional<QString> &fileName);
    void handlePlaybackFailure(const QUuid &deviceID, const QString &path, const QString &reason);

    // Window objects are children of the manager.
    QHash<QUuid, LocalMediaOutputWindow *> m_outputs;
    // Windows of a device that a newer one replaces, kept on their screen beneath it until it covers the
    // screen: closed first, they left the operator's desktop on the audience's screen until the new window
    // was drawn. Children of the manager, paused and no longer in m_outputs.
    QHash<QUuid, QList<LocalMediaOutputWindow *>> m_replaced;
    QHash<QUuid, bool> m_playbackStates;
    QHash<QUuid, QString> m_currentMedia;
};
