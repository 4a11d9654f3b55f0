// The device hub: the device list, one live link per enabled device, and every command sent to devices.
#pragma once

#include "ServerConnection.h"
#include "model/CasparCGCommand.h"
#include "model/Cue.h"
#include "model/Device.h"
#include "model/DeviceCommand.h"
#include "model/MediaItem.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

class AutoscriptClient;
class ATEMConnection;
class LocalMediaOutputManager;
class QThreadPool;

// Lives on the GUI thread; link reports reach it there through queued calls. The members connect and
// disconnect hide QObject's static ones inside this class: write QObject::connect in its code.
class CasparCGClient : public QObject {
    Q_OBJECT
public:
    // Loads "devices" from settings, or migrates the legacy two-server keys; opens no link.
    explicit CasparCGClient(QSettings *settings, QObject *parent = nullptr);
    ~CasparCGClient() override;

    // Registry and persistence.
    const QList<Device> &devices() const { return m_devices; }
    // Stores the new list and saves it at once.
    void setDevices(const QList<Device> &devices);
    void saveDevices();

    std::optional<Device> device(const std::optional<QUuid> &id) const;
    // The device's name, or "–" when there is no such device.
    QString deviceName(const std::optional<QUuid> &id) const;
    QList<Device> casparCGDevices() const;
    QList<Device> playoutDevices() const;
    QList<Device> localOutputDevices() const;
    // A cue's or item's device: its own target, else the first device of the list, else an id that
    // matches no link.
    QUuid resolveDeviceID(const std::optional<QUuid> &targetDeviceID) const;

    // No entry: the device never reported.
    const QHash<QUuid, bool> &connectionStates() const { return m_connectionStates; }
    const QHash<QUuid, QString> &connectionErrors() const { return m_connectionErrors; }

    // Link lifecycle.
    void connectAll();
    void disconnectAll();
    // The settings' Reconnect: disconnectAll and then connectAll, except that a local output that comes up
    // again keeps its window on the screen until the new one covers it.
    void reconnectAll();
    void connect(const Device &device);
    void disconnect(const Device &device);
    // The live link of a device, or nullptr.
    ServerConnection *connection(const QUuid &deviceID) const { return m_connections.value(deviceID); }
    QList<QUuid> connectionIDs() const { return m_connections.keys(); }

    // AMCP playback. An onSent given to a command runs once, on the GUI thread (perhaps inside the call):
    // true when the line went out on the device's link, false when there is no link or the send failed, so a
    // caller that shows the device's state changes it only for a command that was sent.
    using SentReport = std::function<void(bool sent)>;
    void send(const CasparCGCommand &command, SentReport onSent = {});
    void playCue(const Cue &cue, SentReport onSent = {});
    // onSent runs once, on the GUI thread: true when the PLAY went out on the device's link, false when there
    // is no link or the send failed, so a caller never takes a loop for running that was never started.
    void playLoop(const QUuid &deviceID, qint64 channel, qint64 layer, const QString &mediaName,
                  std::function<void(bool sent)> onSent = {});
    void loadBackground(const QUuid &deviceID, qint64 channel, qint64 layer, const QString &mediaName);
    // The line loadBackground sends (without its line end), so a view can show exactly what goes out.
    static QString loadBackgroundLine(qint64 channel, qint64 layer, const QString &mediaName);
    void preloadCue(const Cue &cue);
    void stopLayer(const QUuid &deviceID, qint64 channel, qint64 layer, SentReport onSent = {});
    void pauseLayer(const QUuid &deviceID, qint64 channel, qint64 layer, SentReport onSent = {});
    void resumeLayer(const QUuid &deviceID, qint64 channel, qint64 layer, SentReport onSent = {});
    void seek(const QUuid &deviceID, qint64 channel, qint64 layer, qint64 frame, SentReport onSent = {});

    // Media items, countdown, cue stop.
    void playMediaItem(const MediaItem &item);
    void stopMediaItem(const MediaItem &item);
    void startCountdown(const Cue &cue);
    void stopCountdown(const Cue &cue, const std::optional<Cue> &nextCue);
    // onSent runs once, on the GUI thread: true when the update went out on the device's link, false when
    // there is no link or the send failed, so a caller never shows a message as visible that was not sent.
    void updateMessage(const Cue &cue, const QString &message, std::function<void(bool sent)> onSent = {});
    void stopCue(const Cue &cue);

    // Media and template lists.
    const QHash<QUuid, QStringList> &mediaLists() const { return m_mediaLists; }
    const QHash<QUuid, QStringList> &templateLists() const { return m_templateLists; }
    bool isLoadingMedia() const { return m_isLoadingMedia; }
    bool isLoadingTemplates() const { return m_isLoadingTemplates; }
    void fetchMediaList(const std::optional<QUuid> &deviceID);
    // The completion runs once, on the GUI thread, after the reply has been handled.
    void fetchMediaList(const QUuid &deviceID, std::function<void()> completion);
    QStringList mediaList(const std::optional<QUuid> &deviceID) const;
    void fetchTemplateList(const std::optional<QUuid> &deviceID);
    // The completion runs once, on the GUI thread, after the reply has been handled.
    void fetchTemplateList(const QUuid &deviceID, std::function<void()> completion);
    QStringList templateList(const std::optional<QUuid> &deviceID) const;
    // Why the device's last list refresh failed, while no later reply has given a list; none otherwise.
    std::optional<QString> mediaListError(const std::optional<QUuid> &deviceID) const;
    std::optional<QString> templateListError(const std::optional<QUuid> &deviceID) const;
    // Whether the device lists the clip (or the template), from the list the hub holds, or from a fresh one
    // when it holds none.
    void checkMediaExists(const QString &clipName, const QUuid &deviceID,
                          std::function<void(bool)> completion);
    void checkTemplateExists(const QString &templateName, const QUuid &deviceID,
                             std::function<void(bool)> completion);
    // A listed name matches the whole name or the name without its extension, in any case.
    static bool isListed(const QStringList &names, const QString &name);
    static QStringList parseCLS(const QString &reply);
    static QStringList parseTLS(const QString &reply);

    // Clip durations.
    // Completes exactly once: no value when the device, the connection or the reply fails.
    void fetchDuration(const QString &clipName, const QUuid &deviceID,
                       std::function<void(std::optional<double>)> completion);
    static std::optional<double> parseCINF(const QString &reply);

    // Thumbnails. Pictures are decoded on worker threads and kept at the size the media browser shows at
    // most (its largest thumbnail box at twice the pixel density). A JPEG, and a true-colour PNG of 8 bits a
    // channel that is not interlaced, are decoded straight to that size; any other PNG (palette, grey, 16
    // bits a channel, interlaced) is decoded whole at its own depth and then scaled, most of them through a
    // copy widened to 32 or 64 bits a pixel. A picture whose decoding would hold more than
    // thumbnailDecodeLimitBytes at once, counted from its header before any pixel is decoded, is refused;
    // the pictures kept stay within thumbnailCacheBytes, the oldest going first.
    static constexpr QSize thumbnailMaxSize{328, 172};
    static constexpr qint64 thumbnailDecodeLimitBytes = 16 * 1024 * 1024;
    static constexpr qint64 thumbnailCacheBytes = 48 * 1024 * 1024;
    const QHash<QUuid, QHash<QString, QImage>> &thumbnails() const { return m_thumbnails; }
    const QSet<QString> &thumbnailsInFlight() const { return m_thumbnailsInFlight; }
    std::optional<QImage> thumbnail(const QString &clipName, const QUuid &deviceID) const;
    // Starts a request unless the picture is kept or already on its way; a request that ends without a
    // picture says so through thumbnailNotFetched.
    void fetchThumbnail(const QString &clipName, const QUuid &deviceID);
    void requestThumbnails(const QUuid &deviceID);
    // Forgets every thumbnail of the device, so each can be fetched again; a picture still on its way or
    // being decoded is not kept when it arrives, and a fetch for it starts afresh at once.
    void dropThumbnails(const QUuid &deviceID);
    static std::optional<QImage> parseThumbnailResponse(const QString &reply);
    // The bytes of the pictures kept now.
    qint64 thumbnailBytes() const { return m_thumbnailBytes; }

    // Switcher and router commands, clearing.
    void executeDeviceCommand(const DeviceCommand &command);
    void sendKFrameCommand(const DeviceCommand &command, const QUuid &deviceID);
    void clearLayer(const QUuid &deviceID, qint64 channel, qint64 layer);
    void clearChannel(const QUuid &deviceID, qint64 channel);

    // Local outputs (CasparCGClient_LocalOutput.cpp): each does nothing unless the cue's or item's target is
    // a local output, so callers need not check first.
    void playCueOnLocalOutput(const Cue &cue);
    void stopCueOnLocalOutput(const Cue &cue);
    void playMediaItemOnLocalOutput(const MediaItem &item);
    void stopMediaItemOnLocalOutput(const MediaItem &item);
    // The output windows of the local-output devices; the engine stops them through it directly.
    LocalMediaOutputManager *localOutputManager() const { return m_localOutputManager; }

    // Prompters (CasparCGClient_Prompter.cpp): the cue's script, as story index + 1, to every connected
    // prompter; a prompter without a link logs that it was not sent and says so in its status.
    void sendPrompterScript(const Cue &cue, qint64 index);
    // The MOS client of every linked prompter device; the settings editor shows their status texts.
    const QHash<QUuid, AutoscriptClient *> &autoscriptClients() const { return m_autoscriptClients; }
    // A prompter's link state and error reach the hub this often, copied from its client.
    static constexpr int prompterStateMirrorIntervalMs = 1000;

    // ATEM switchers (CasparCGClient_Atem.cpp): the ATEM links once more, under their own type.
    const QHash<QUuid, ATEMConnection *> &atemConnections() const { return m_atemConnections; }
    // The link of the first device in the list that is an ATEM reported up, or nullptr.
    ATEMConnection *connectedATEM() const;

signals:
    void devicesChanged();
    void connectionStatesChanged();
    void connectionErrorsChanged();
    void mediaListsChanged();
    void templateListsChanged();
    void isLoadingMediaChanged();
    void isLoadingTemplatesChanged();
    void listErrorsChanged();
    void thumbnailsChanged();
    // A request for the clip's picture ended without one (no such device, no answer within the limit, an
    // answer without a picture), so a view need not wait for it any longer; a request dropped with the
    // device's thumbnails ends unheard. thumbnailKey is the clip name upper-cased.
    void thumbnailNotFetched(const QUuid &deviceID, const QString &thumbnailKey);
    // A command for the device went nowhere: the device has no link, or its link refused the command. Emitted
    // while the command is being sent when that is already known, else when the link reports it.
    void commandNotSent(const QUuid &deviceID);

private:
    // Registry and lifecycle (CasparCGClient.cpp).
    void setConnectionState(const QUuid &id, bool up);
    void setConnectionError(const QUuid &id, const std::optional<QString> &text);
    void installLinkCallbacks(ServerConnection *link, const Device &device);
    void registerLink(const QUuid &id, ServerConnection *link);
    void dropLink(const QUuid &id);
    // Disconnect-all, but for the windows of the local outputs, which stay as they are.
    void disconnectLinks();

    // ATEM switchers (CasparCGClient_Atem.cpp).
    void connectAtem(const Device &device);
    // Sends the command when the device has an ATEM link; false when it has none.
    bool executeAtemCommand(const DeviceCommand &command, const QUuid &deviceID);

    // Lists, durations and thumbnails (CasparCGClient_Media.cpp).
    void storeMediaList(const QUuid &id, const QStringList &names);
    void storeTemplateList(const QUuid &id, const QStringList &names);
    // The server's two name lists: clips (CLS) and templates (TLS), fetched and searched alike.
    enum class ServerList { media, templates };
    static QString listCommand(ServerList list);
    void storeList(ServerList list, const QUuid &id, const QStringList &names);
    // The plain refresh: the loading flag and the log lines, no completion.
    void refreshList(ServerList list, const std::optional<QUuid> &deviceID);
    void fetchList(ServerList list, const QUuid &deviceID, std::function<void()> completion);
    std::optional<QString> listError(ServerList list, const std::optional<QUuid> &deviceID) const;
    // Replies are numbered as they arrive and parsed on worker threads: a list is stored only when no later
    // reply has stored one, so lists land in the order their replies came.
    quint64 listReplyArrived() { return ++m_listReplies; }
    // What became of a list that arrived: its names, whether they were stored (not when a later reply had
    // stored a list first, nor when the hub has gone), and whether the name asked about is among them.
    struct ListReplyOutcome {
        QStringList names;
        bool stored = false;
        bool listed = false;
    };
    // Every request takes a list that arrived this way: numbered, parsed on a worker thread (where the name
    // asked about, if any, is looked up too), then stored on the GUI thread, where then runs once, also when
    // the hub has gone by then.
    static void takeListReply(const QPointer<CasparCGClient> &hub, ServerList list, const QUuid &id,
                              const QString &text, const std::optional<QString> &askedName,
                              std::function<void(const ListReplyOutcome &)> then);
    bool storeListReply(ServerList list, const QUuid &id, quint64 replyNumber, const QStringList &names);
    void recordListError(ServerList list, const QUuid &id, quint64 replyNumber, const QString &description);
    void checkListed(ServerList list, const QString &name, const QUuid &deviceID,
                     std::function<void(bool)> completion);
    void setLoadingMedia(bool loading);
    void setLoadingTemplates(bool loading);
    // The loading flag is up while any plain refresh of the list is under way, on any device: it comes down
    // once the last of them has been handled, whatever order their replies are parsed in.
    void refreshStarted(ServerList list);
    void refreshEnded(ServerList list);
    void finishThumbnail(const QString &inFlightKey, const QUuid &deviceID, quint64 dropsBefore,
                         const QString &thumbnailKey, const std::optional<QImage> &image);
    void requestThumbnailBatch(const QUuid &deviceID, const QStringList &names, qsizetype position);
    void storeThumbnail(const QUuid &deviceID, const QString &thumbnailKey, const QImage &image);

    // Prompters (CasparCGClient_Prompter.cpp).
    void connectPrompter(const Device &device);
    void disconnectPrompter(const QUuid &id);
    void disconnectAllPrompters();

    QSettings *m_settings = nullptr;
    QList<Device> m_devices;
    QHash<QUuid, bool> m_connectionStates;
    QHash<QUuid, QString> m_connectionErrors;
    QHash<QUuid, QStringList> m_mediaLists;
    QHash<QUuid, QStringList> m_templateLists;
    // Which reply a device's list came from, and the last failure with the number of its reply.
    struct ListReplyState {
        quint64 stored = 0;
        quint64 failed = 0;
        QString error;
    };
    QHash<QUuid, ListReplyState> m_mediaReplies;
    QHash<QUuid, ListReplyState> m_templateReplies;
    quint64 m_listReplies = 0;
    bool m_isLoadingMedia = false;
    bool m_isLoadingTemplates = false;
    int m_mediaRefreshes = 0;
    int m_templateRefreshes = 0;
    // Links are children of the hub; a dropped link is deleted later, never inside its own callback.
    QHash<QUuid, ServerConnection *> m_connections;
    // The same objects as in m_connections (owned there); an entry goes when its link is dropped.
    QHash<QUuid, ATEMConnection *> m_atemConnections;
    QHash<QUuid, QHash<QString, QImage>> m_thumbnails;
    QSet<QString> m_thumbnailsInFlight;
    // How often each device's thumbnails were dropped: a request started before the last drop keeps nothing.
    QHash<QUuid, quint64> m_thumbnailDrops;
    // Every picture in m_thumbnails once, oldest first, and the bytes they hold together.
    QList<QPair<QUuid, QString>> m_thumbnailOrder;
    qint64 m_thumbnailBytes = 0;
    // A child of the hub with few threads, so that few pictures are being decoded at once; deleting the hub
    // drops the decodes still queued and waits only for those under way.
    QThreadPool *m_thumbnailDecoders = nullptr;
    // Children of the hub, like the links.
    QHash<QUuid, AutoscriptClient *> m_autoscriptClients;
    // A child of the hub, made with it; it builds windows only when an output is set up.
    LocalMediaOutputManager *m_localOutputManager = nullptr;
};
