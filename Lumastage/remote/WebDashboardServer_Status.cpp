// The status reply and the cloud push's document, over the show model and its cue list as last written: the
// GUI thread writes only their live part.
#include "WebDashboardServer.h"

#include "WebDashboardStatus.h"
#include "devices/ATEMConnection.h"
#include "model/OffGuiThread.h"

namespace {

QString atemSourceName(int input)
{
    const auto &names = atemSourceNames();
    const auto it = names.constFind(input);
    return it != names.constEnd() ? *it : QStringLiteral("Input ") + QString::number(input);
}

// Up to this much text the cue list is written at once: less than the tick's other work. Counting stops
// there, so the count itself costs little for a long show.
bool writtenInPlace(const QList<Cue> &cues)
{
    qsizetype bytes = 0;
    for (const Cue &cue : cues) {
        bytes += 96 + cue.title.size() + cue.notes.size();
        if (bytes > WebDashboardServer::statusCueListInPlaceBytes)
            return false;
    }
    return true;
}

} // namespace

std::optional<AtemNames> WebDashboardServer::atemNames() const
{
    // The link keeps its source maps on this thread, so reading them here is the copy the status needs.
    if (const ATEMConnection *link = m_viewModel->casparClient()->connectedATEM())
        return AtemNames{atemSourceName(link->programInput().value(0, 0)),
                         atemSourceName(link->previewInput().value(0, 0))};
    return std::nullopt;
}

std::shared_ptr<const WebDashboardStatusReply> WebDashboardServer::statusReply() const
{
    if (!m_viewModel)
        return std::make_shared<const WebDashboardStatusReply>(
            httpResponse(QStringLiteral("500 Internal Server Error"), QStringLiteral("application/json"),
                         QStringLiteral("{\"error\":\"no viewmodel\"}")));
    return std::make_shared<const WebDashboardStatusReply>(
        WebDashboardStatus::live(*m_viewModel, m_clock->wallNow(), atemNames()), writtenCueList());
}

CloudPush::StatusDocument WebDashboardServer::pushedStatus() const
{
    if (!m_viewModel)
        return {};
    return [live = WebDashboardStatus::live(*m_viewModel, m_clock->wallNow(), std::nullopt),
            cues = writtenCueList()] { return WebDashboardStatus::body(live, *cues); };
}

std::shared_ptr<const WebDashboardStatus::CueList> WebDashboardServer::writtenCueList() const
{
    return m_cueList ? m_cueList : std::make_shared<const WebDashboardStatus::CueList>();
}

QByteArray WebDashboardServer::statusResponse() const
{
    return statusReply()->reply();
}

QString WebDashboardServer::buildStatusJSON(CueListViewModel *viewModel) const
{
    if (!viewModel)
        return QStringLiteral("{\"error\":\"json encoding failed\"}");
    return QString::fromUtf8(WebDashboardStatus::wholeBody(*viewModel, m_clock->wallNow(), std::nullopt));
}

void WebDashboardServer::writeCueList()
{
    if (!m_viewModel) {
        m_cueList.reset();
        return;
    }
    // A copy of the cues shares their data until the show changes again.
    const QList<Cue> cues = m_viewModel->cues();
    if (!m_cueList || writtenInPlace(cues)) {
        m_cueList = std::make_shared<const WebDashboardStatus::CueList>(WebDashboardStatus::cueList(cues));
        m_cueListApplied = ++m_cueListGeneration;
        schedulePublish();
        return;
    }
    // One at a time: edits that come while one is written are taken together by the next.
    m_cueListWanted = true;
    if (m_cueListWriting)
        return;
    m_cueListWanted = false;
    m_cueListWriting = true;
    const quint64 generation = ++m_cueListGeneration;
    runOffGuiThread(
        this,
        [cues] {
            return std::make_shared<const WebDashboardStatus::CueList>(WebDashboardStatus::cueList(cues));
        },
        [this, generation](std::shared_ptr<const WebDashboardStatus::CueList> written) {
            m_cueListWriting = false;
            // A list written in place since is newer.
            if (generation > m_cueListApplied) {
                m_cueList = std::move(written);
                m_cueListApplied = generation;
                schedulePublish();
            }
            if (m_cueListWanted)
                writeCueList();
        });
}
