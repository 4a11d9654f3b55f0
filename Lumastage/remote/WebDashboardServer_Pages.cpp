// The page replies: the fixed pages of WebDashboardPages with the server's values put in.
#include "WebDashboardPages.h"
#include "WebDashboardServer.h"

namespace {

// One content type serves all four pages; the charset matches the UTF-8 bytes httpResponse writes.
const QString htmlType = QStringLiteral("text/html; charset=utf-8");

} // namespace

QByteArray WebDashboardServer::landingPage() const
{
    // With no model attached, or after it is destroyed, the landing page names the program
    // instead.
    const QString showName = m_viewModel ? m_viewModel->showName() : QStringLiteral("Lumastage");
    return httpResponse(QStringLiteral("200 OK"), htmlType,
                        WebDashboardPages::landing(showName, m_localIP, shownPort()));
}

QByteArray WebDashboardServer::remotePage() const
{
    return httpResponse(QStringLiteral("200 OK"), htmlType, WebDashboardPages::remote());
}

QByteArray WebDashboardServer::viewPage() const
{
    return httpResponse(QStringLiteral("200 OK"), htmlType, WebDashboardPages::view());
}

QByteArray WebDashboardServer::helpPage() const
{
    // nullopt rather than an empty list tells the help page that no show is attached.
    const std::optional<QList<Cue>> cues =
        m_viewModel ? std::optional<QList<Cue>>(m_viewModel->cues()) : std::nullopt;
    return httpResponse(QStringLiteral("200 OK"), htmlType,
                        WebDashboardPages::help(cues, m_localIP, shownPort()));
}
