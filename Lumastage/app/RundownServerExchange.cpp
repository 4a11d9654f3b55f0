/*
 * Imports the show's rundown from the rundown server and pushes it back. An import first asks the
 * CMS script for its show list. When the list arrives, cmsPickerRequested opens the picker, and
 * the chosen show is then downloaded by cmsPickerSelectAction and importCMSShow. When there is no
 * usable address for the list, the request fails, or the list cannot be parsed, importDirectly
 * fetches the rundown instead. Two flags, m_isLoadingShowList and m_isDraaiboekSyncing, turn away
 * a second exchange of the same kind. Each finished import or push clears the syncing flag and
 * reports through alertRequested.
 */
#include "RundownServerExchange.h"

#include "documents/RundownServer.h"
#include "engine/CueListViewModel.h"
#include "model/OffGuiThread.h"
#include "model/TextFiles.h"
#include "model/TimerScale.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

int RundownServerExchange::showListTimeoutMs()
{
    return scaledMs(rundownRequestTimeoutMs);
}

// m_viewModel is a QPointer copy of the model, so the later checks see null once the model is
// destroyed. The network manager is owned by this object.
RundownServerExchange::RundownServerExchange(Sources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_viewModel(m_sources.viewModel),
      m_network(new QNetworkAccessManager(this))
{
}

bool RundownServerExchange::hasServerURL()
{
    // Blanks alone pass: only a field without any character stops here.
    if (!m_sources.serverURL().isEmpty())
        return true;
    emit alertRequested(QStringLiteral("Stel eerst een Server URL in bij Cloud Push instellingen."), false);
    return false;
}

void RundownServerExchange::importDraaiboekFromServer()
{
    // A request made while a list is loading or a sync runs returns without starting anything.
    if (!hasServerURL() || m_isLoadingShowList || m_isDraaiboekSyncing)
        return;
    loadCMSShowList();
}

void RundownServerExchange::loadCMSShowList()
{
    const std::optional<QUrl> url =
        normalizedRundownBase(m_sources.serverURL(), QStringLiteral("/cms.php?api=1"));
    if (!url) {
        // Later, as any answer comes: the operation has returned first.
        QMetaObject::invokeMethod(this, &RundownServerExchange::importDirectly, Qt::QueuedConnection);
        return;
    }
    // The list is open to anyone: the secret is not sent with it. A server that never answers must not keep
    // the import waiting for ever.
    QNetworkRequest request(*url);
    request.setTransferTimeout(showListTimeoutMs());
    // Set before the request goes out, so a second import in the meantime stops at the guard.
    // showListArrived clears it on both of its paths.
    m_isLoadingShowList = true;
    readRundownReply(
        m_network->get(request), documentMaxBytes, this, [this](const BoundedReply::Result &result) {
            // A failed reply leads to the direct import, the same as a list that does not parse.
            if (!result.isOk()) {
                showListArrived(std::nullopt);
                return;
            }
            // A list of hundreds of thousands of shows takes seconds to read.
            runOffGuiThread(
                this, [body = result.body] { return parseCMSShowList(body); },
                [this](const std::optional<QList<CMSShowEntry>> &shows) { showListArrived(shows); });
        });
}

void RundownServerExchange::showListArrived(const std::optional<QList<CMSShowEntry>> &shows)
{
    m_isLoadingShowList = false;
    if (!shows) {
        importDirectly();
        return;
    }
    // The picker reads this copy through cmsShowList(). While the picker is open, neither flag is
    // set.
    m_cmsShowList = *shows;
    emit cmsPickerRequested();
}

void RundownServerExchange::importDirectly()
{
    // Without a model, nothing is fetched and no alert is raised.
    if (!m_viewModel)
        return;
    setDraaiboekSyncing(true);
    // The callback checks this QPointer, so an outcome that arrives after the exchange is gone
    // does nothing.
    const QPointer<RundownServerExchange> self(this);
    fetchDraaiboekFromServer(
        *m_viewModel, *m_network, m_sources.serverURL(), m_sources.pushSecret(), [self](bool imported) {
            if (!self)
                return;
            self->setDraaiboekSyncing(false);
            // The count is read from the model after the fetch has finished, so it gives the cue
            // total the import left behind.
            const qsizetype count = self->m_viewModel ? self->m_viewModel->cues().size() : 0;
            emit self->alertRequested(imported
                                          ? QStringLiteral("Draaiboek geïmporteerd. ") +
                                                QString::number(count) + QStringLiteral(" cues aangemaakt.")
                                          : QStringLiteral("Kan draaiboek niet ophalen. Controleer de "
                                                           "server URL en of cms.php of draaiboek.php is "
                                                           "geüpload."),
                                      imported);
        });
}

void RundownServerExchange::cmsPickerSelectAction(const QString &showID)
{
    if (m_isDraaiboekSyncing)
        return;
    // Raised now rather than in the queued call, so a second selection made before importCMSShow
    // runs is already turned away.
    setDraaiboekSyncing(true);
    QMetaObject::invokeMethod(
        this, [this, showID] { importCMSShow(showID); }, Qt::QueuedConnection);
}

void RundownServerExchange::importCMSShow(const QString &showID)
{
    const QPointer<RundownServerExchange> self(this);
    downloadDraaiboek(
        *m_network, m_sources.serverURL(), m_sources.pushSecret(), showID,
        [self](const std::optional<ConvertedRundown> &rundown) {
            if (!self)
                return;
            // A failed download and a model that disappeared meanwhile both end in the same
            // failure alert, with the flag cleared.
            if (!rundown || !self->m_viewModel) {
                self->setDraaiboekSyncing(false);
                emit self->alertRequested(QStringLiteral("Kan show niet ophalen van de server."), false);
                return;
            }
            // Stops the elapsed timer and a waiting preload, and arms the start only when
            // it still lies ahead.
            applyDownloadedDraaiboek(*self->m_viewModel, *rundown);
            self->setDraaiboekSyncing(false);
            emit self->alertRequested(
                QStringLiteral("Show \"") + rundown->showName + QStringLiteral("\" geïmporteerd — ") +
                    QString::number(rundown->cues.size()) + QStringLiteral(" cues aangemaakt."),
                true);
        });
}

void RundownServerExchange::pushDraaiboekToServer()
{
    // Unlike the import, the push also needs a model before it raises the flag.
    if (!hasServerURL() || !m_viewModel || m_isDraaiboekSyncing)
        return;
    setDraaiboekSyncing(true);
    const QPointer<RundownServerExchange> self(this);
    ::pushDraaiboekToServer(
        *m_viewModel, *m_network, m_sources.serverURL(), m_sources.pushSecret(), [self](bool pushed) {
            if (!self)
                return;
            self->setDraaiboekSyncing(false);
            emit self->alertRequested(pushed
                                          ? QStringLiteral("Draaiboek succesvol naar de server gestuurd. Je "
                                                           "kunt het nu bewerken in de webbrowser.")
                                          : QStringLiteral("Kan draaiboek niet uploaden naar de server. "
                                                           "Controleer de server URL."),
                                      pushed);
        });
}

void RundownServerExchange::setDraaiboekSyncing(bool syncing)
{
    // Emits only on a real change, so a repeated call with the same value sends no signal.
    if (m_isDraaiboekSyncing == syncing)
        return;
    m_isDraaiboekSyncing = syncing;
    emit isDraaiboekSyncingChanged();
}
