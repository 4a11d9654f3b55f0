/*
 * Builds a request that follows redirects only within the same origin. It carries the secret as an
 * X-Push-Secret header when one is given.
 */
#include "PushSecretRequest.h"

QNetworkRequest pushSecretRequest(const QUrl &url, const QString &secret)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (!secret.isEmpty())
        request.setRawHeader(QByteArrayLiteral("X-Push-Secret"), secret.toUtf8());
    return request;
}
