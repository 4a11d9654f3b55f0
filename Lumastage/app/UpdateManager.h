// Checks a small JSON feed for a newer version of the program and offers its download page in the browser.
#pragma once

#include "model/BoundedReply.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QSettings;
class QWidget;

// It never downloads or runs anything itself: it tells the operator and opens an http(s) page. The feed
// address is the setting "updateFeedURL"; empty means no checks at all.
class UpdateManager : public QObject {
    Q_OBJECT
public:
    enum class Outcome { newer, upToDate, failed };
    enum class Trigger { background, user };

    struct Seams {
        // Opens the page in the desktop's browser; tests record instead.
        std::function<bool(const QUrl &)> openUrl;
        // Asks whether to open the download page of version; tests answer without a dialog.
        std::function<bool(const QString &version, const QString &notes)> askToOpen;
        // Tells the result of a check the operator asked for (up to date, or failed with a reason).
        std::function<void(Outcome outcome, const QString &detail)> tell;
    };

    // Schedules the background check 3.0 s from now when a feed is set.
    UpdateManager(QSettings *settings, const QString &currentVersion, Seams seams = {},
                  QObject *parent = nullptr);
    ~UpdateManager() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    QUrl feedURL() const;
    void checkForUpdates(Trigger trigger = Trigger::user);

    // "1.2" < "1.10"; a version that is not numbers and dots compares as not newer.
    static bool isNewer(const QString &candidate, const QString &current);

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(UpdateManager::Outcome outcome, const QString &latestVersion);

private:
    void setCanCheckForUpdates(bool canCheck);
    void finish(const BoundedReply::Result &result, Trigger trigger);

    QSettings *m_settings = nullptr;
    QString m_currentVersion;
    Seams m_seams;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_canCheckForUpdates = false;
};
