// The HTTP request for the web host's scripts that take the cloud secret (status push, dashboard upload,
// rundown calls).
#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// Carries the secret as header "X-Push-Secret" (none when it is empty) and follows a redirect only within
// the same origin: Qt's default would send the secret on to another host or port.
QNetworkRequest pushSecretRequest(const QUrl &url, const QString &secret);
