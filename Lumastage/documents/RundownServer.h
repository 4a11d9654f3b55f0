// The exchange of rundowns with the rundown server: fetch, download, push and upload of the JSON document.
#pragma once

#include "ConvertedRundown.h"
#include "model/BoundedReply.h"
#include "model/Cue.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class CueListViewModel;
class QNetworkAccessManager;
class QNetworkReply;

// The keychain item that holds the secret of the web host (the cloud push and the rundown server share it).
inline constexpr const char *cloudSecretService = "nl.brevant.lumastage.cloud";
inline constexpr const char *cloudSecretAccount = "cloudPushSecret";

// The web host's secret as the keychain holds it, handed to then on context's (the GUI) thread without
// waiting there for the keychain; empty when none is stored or the keychain is unreachable.
void loadCloudPushSecret(QObject *context, std::function<void(const QString &secret)> then);

// The longest one exchange may stay silent before it fails (before timer scaling).
inline constexpr int rundownRequestTimeoutMs = 60000;
// The longest one exchange may take from its start to the last byte of the answer (before timer scaling),
// however steadily the server drips it.
inline constexpr int rundownRequestDeadlineMs = 120000;

// The base address trimmed of white space and of one trailing slash, followed by `path`; none when nothing
// is left of the base or the result is no valid address.
std::optional<QUrl> normalizedRundownBase(const QString &baseURL, const QString &path);

// "/cms.php?api=1&show=" and the id percent-encoded for a show of the show list; the current rundown
// ("/draaiboek.php?api=1") without an id or with an empty one.
QString rundownDownloadPath(const std::optional<QString> &showID);

// Reads the answer of one exchange with the rundown server within maxBytes and the deadline; a failure of
// those bounds is named in the log, since the operator's alert only says that the exchange failed.
void readRundownReply(QNetworkReply *reply, qint64 maxBytes, QObject *context,
                      BoundedReply::Finished finished);

// Every completion runs exactly once, on the GUI thread, after the call has returned.
using RundownBodyFinished = std::function<void(const std::optional<QByteArray> &body)>;
using RundownResultFinished = std::function<void(bool ok)>;
using RundownFinished = std::function<void(const std::optional<ConvertedRundown> &rundown)>;

// GETs the rundown document; the body only of an answer with status 200 that came whole within the size
// bound and the deadline.
void downloadRundownDocument(QNetworkAccessManager &network, const QString &baseURL, const QString &secret,
                             const std::optional<QString> &showID, RundownBodyFinished finished);

// GETs the rundown and converts it by the server's rules (an unnamed show is "Imported Show", a row's local
// file is read from "localMediaPath" first); none on any failure or when the document yields no cue. The
// conversion runs off the GUI thread.
void downloadDraaiboek(QNetworkAccessManager &network, const QString &baseURL, const QString &secret,
                       const std::optional<QString> &showID, RundownFinished finished);

// Puts a downloaded rundown in place of the show (as replaceCuesFromRundown does), then takes its planned
// start when it has one and arms its automatic start when that still lies ahead.
void applyDownloadedDraaiboek(CueListViewModel &model, const ConvertedRundown &rundown);

// Downloads the current rundown and applies it; true when it was loaded. Nothing changes on failure. The
// model is held weakly: one that is gone when the answer arrives is left alone.
void fetchDraaiboekFromServer(CueListViewModel &model, QNetworkAccessManager &network, const QString &baseURL,
                              const QString &secret, RundownResultFinished finished);

// POSTs the show as a rundown document; true exactly when the server answered with status 200.
void uploadDraaiboek(QNetworkAccessManager &network, const QString &baseURL, const QString &secret,
                     const QString &showName, const QList<Cue> &cues, RundownResultFinished finished);

// Uploads the show's name and cues as they are at the moment of the call; the model is not changed.
void pushDraaiboekToServer(CueListViewModel &model, QNetworkAccessManager &network, const QString &baseURL,
                           const QString &secret, RundownResultFinished finished);
