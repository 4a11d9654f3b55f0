#include "BoundedReply.h"

#include "TimerScale.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

std::optional<int> httpStatusOf(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
}

// Qt reports a 4xx or 5xx status as an error too; that is still the server's whole answer.
bool isStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

} // namespace

void BoundedReply::read(QNetworkReply *reply, const Bounds &bounds, QObject *context, Finished finished)
{
    // Owned by the reply: both go together once the reply is done.
    new BoundedReply(reply, bounds, context, std::move(finished));
}

QString BoundedReply::tooLargeText(qint64 maxBytes)
{
    if (maxBytes >= 1024 * 1024)
        return QStringLiteral("The reply is larger than %1 MB.").arg(maxBytes / (1024 * 1024));
    return QStringLiteral("The reply is larger than %1 KB.").arg(maxBytes / 1024);
}

QString BoundedReply::timedOutText()
{
    return QStringLiteral("The request timed out.");
}

BoundedReply::BoundedReply(QNetworkReply *reply, const Bounds &bounds, QObject *context, Finished finished)
    : QObject(reply), m_reply(reply), m_bounds(bounds), m_hasContext(context != nullptr), m_context(context),
      m_finished(std::move(finished))
{
    // The network layer reads on a thread of its own: without this, a busy GUI thread would let an endless
    // reply pile up there, past any bound. One byte past the bound fits, so that a reply is never kept
    // waiting for this thread before its bound is decided.
    reply->setReadBufferSize(qMax<qint64>(bounds.maxBytes, 0) + 1);
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::refuseAnnouncedLength);
    // Taken as it arrives, so that the bound counts what the reply would otherwise keep in its own buffer.
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReply::takeAvailable);
    connect(reply, &QNetworkReply::finished, this, &BoundedReply::onFinished);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { stop(Outcome::timedOut, timedOutText()); });
    m_deadline.start(scaledMs(bounds.deadlineMs));
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &BoundedReply::onFinished, Qt::QueuedConnection);
}

void BoundedReply::refuseAnnouncedLength()
{
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_bounds.maxBytes)
        stop(Outcome::tooLarge, tooLargeText(m_bounds.maxBytes));
}

void BoundedReply::takeAvailable()
{
    // A reply that Qt ended itself (its transfer time-out) is closed: there is nothing left to read.
    if (m_done || !m_reply->isReadable())
        return;
    m_body += m_reply->readAll();
    if (m_body.size() > m_bounds.maxBytes)
        stop(Outcome::tooLarge, tooLargeText(m_bounds.maxBytes));
}

void BoundedReply::onFinished()
{
    if (m_done)
        return;
    takeAvailable();
    if (m_done)
        return;
    m_deadline.stop();
    Result result;
    result.httpStatus = httpStatusOf(m_reply);
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error == QNetworkReply::NoError || (result.httpStatus && isStatusError(error))) {
        result.outcome = Outcome::answered;
        result.body = std::move(m_body);
        if (error != QNetworkReply::NoError)
            result.errorText = m_reply->errorString();
    } else {
        result.outcome = Outcome::failed;
        // Only the transfer time-out cancels a request here: the bounds' own aborts never get this far.
        result.errorText =
            error == QNetworkReply::OperationCanceledError ? timedOutText() : m_reply->errorString();
    }
    m_reply->deleteLater();
    complete(result);
}

void BoundedReply::stop(Outcome outcome, const QString &errorText)
{
    if (m_done)
        return;
    m_deadline.stop();
    // Aborting emits finished at once: that is not the server's answer.
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->abort();
    m_body.clear();
    Result result;
    result.outcome = outcome;
    result.httpStatus = httpStatusOf(m_reply);
    result.errorText = errorText;
    m_reply->deleteLater();
    complete(result);
}

void BoundedReply::complete(const Result &result)
{
    m_done = true;
    // The caller may delete what owns the reply, and with it this object: nothing is touched after the call.
    const Finished finished = std::move(m_finished);
    m_finished = nullptr;
    if (finished && (!m_hasContext || m_context))
        finished(result);
}
