// The hub's AMCP command layer: playback, graphics, clearing, and the dispatch of switcher and router
// commands.
#include "CasparCGClient.h"

#include "model/Log.h"
#include "model/OutsideText.h"
#include "model/TextRendering.h"

#include <QPointer>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The template name startCountdown falls back to when the cue gives no media name of its own.
const QString standardCountdownTemplate = QStringLiteral("COUNTDOWN_TIMER");

// The AMCP target of a layer, channel and layer joined by a hyphen: channel 1, layer 10 gives
// "1-10".
QString channelLayer(qint64 channel, qint64 layer)
{
    return QString::number(channel) + QLatin1Char('-') + QString::number(layer);
}

// Success and error lines of a fire-and-forget send; an empty success text logs nothing on success.
SendCompletion logOutcome(const QString &successLine, const QString &errorPrefix)
{
    // The closure holds its own copies of both texts, so it can run after the caller's strings are
    // gone; an error logs the prefix followed by the link's description.
    return [successLine, errorPrefix](const std::optional<LinkError> &error) {
        if (error)
            logLine(errorPrefix + error->description);
        else if (!successLine.isEmpty())
            logLine(successLine);
    };
}

// For commands whose success the log does not need: an empty success text keeps logOutcome silent
// unless the send fails.
SendCompletion logErrorOnly(const QString &errorPrefix)
{
    return logOutcome(QString(), errorPrefix);
}

// A send whose link refuses it (not connected, write failed) went nowhere: the hub says so for the device.
SendCompletion reportingNotSent(CasparCGClient &hub, const QUuid &deviceID, SendCompletion completion)
{
    // The completion may run after the hub has been deleted, so the QPointer guards the emit; the
    // caller's completion still runs first, so its log line comes before the signal.
    QPointer<CasparCGClient> self(&hub);
    return [self, deviceID, completion = std::move(completion)](const std::optional<LinkError> &error) {
        if (completion)
            completion(error);
        if (error && self)
            emit self->commandNotSent(deviceID);
    };
}

// Hands the send's outcome to the caller's report as well.
SendCompletion reportingSent(SendCompletion completion, CasparCGClient::SentReport onSent)
{
    // Without a report the completion is returned as it is; otherwise the report runs after the
    // completion, so the log line is written before the caller learns the outcome.
    if (!onSent)
        return completion;
    return [completion = std::move(completion),
            onSent = std::move(onSent)](const std::optional<LinkError> &error) {
        if (completion)
            completion(error);
        onSent(!error);
    };
}

// The device's link; without one, the operator still reads that the command did not go out.
ServerConnection *linkOrNotSent(CasparCGClient &hub, const QUuid &deviceID, const QString &line)
{
    // With no link the line is logged with the device's name, and commandNotSent is emitted at
    // once, before the caller returns.
    ServerConnection *link = hub.connection(deviceID);
    if (!link) {
        logLine(QStringLiteral("Not sent (no connection for device ") + hub.deviceName(deviceID) +
                QStringLiteral("): ") + line);
        emit hub.commandNotSent(deviceID);
    }
    return link;
}

// STOP, PAUSE and RESUME: a verb on one layer.
void sendLayerCommand(CasparCGClient &hub, const QUuid &deviceID, qint64 channel, qint64 layer,
                      const QString &verb, const QString &successPrefix, const QString &errorPrefix,
                      CasparCGClient::SentReport onSent)
{
    // The verb carries its trailing space, so "STOP " and target "1-10" give "STOP 1-10"; when
    // there is no link, linkOrNotSent has already logged and emitted, and onSent(false) keeps the
    // report to exactly one call.
    const QString target = channelLayer(channel, layer);
    const QString line = verb + target;
    ServerConnection *link = linkOrNotSent(hub, deviceID, line);
    if (!link) {
        if (onSent)
            onSent(false);
        return;
    }
    // The success log joins the prefix and the target, for example "Paused 1-10"; a refusal by the
    // link reaches onSent as false through reportingSent.
    link->send(line, reportingSent(logOutcome(successPrefix + target, errorPrefix), std::move(onSent)));
}

// The shortest text that reads back as the same double, always with a fractional part or an exponent:
// 0.7 -> "0.7", 1 -> "1.0", 0.00001 -> "1e-05", 1e16 -> "1e+16".
QString shortestDecimal(double value)
{
    // NaN and the infinities print without an 'e', so they are handled here, before the parsing
    // below looks for one.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    char buffer[64] = {};
    // to_chars with a format and no precision writes the shortest digits that read back as the
    // same double, for example 0.7 as "7e-01"; 64 bytes is more than any double needs.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);

    // scientific is [-]d[.ddd]e(+|-)xx
    const size_t ePos = scientific.find('e');
    std::string mantissa = scientific.substr(0, ePos);
    // atoi reads the sign together with the digits: "7e-01" gives -1, and "1.25e+02" gives 2.
    const int exponent = std::atoi(scientific.c_str() + ePos + 1);
    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    // The mantissa's digits without the point: "1.25" becomes "125", with the exponent saying
    // where the point goes.
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits.push_back(c);
    }

    std::string text;
    // Very small or very large values stay in exponent form, with at least two exponent digits:
    // 0.00001 has exponent -5 and gives "1e-05", and 1e16 gives "1e+16".
    if (exponent < -4 || exponent >= 16) {
        text = digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
    } else if (exponent < 0) {
        // Negative exponents from -1 to -4 pad with -exponent-1 zeros after "0.": 0.7 (digits "7",
        // exponent -1) gives "0.7", and 0.012 (digits "12", exponent -2) gives "0.012".
        text = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else {
        // The first exponent+1 digits form the integer part, padded with zeros and ".0" when the
        // digits run out: 1 gives "1.0", 1500 ("15", exponent 3) gives "1500.0", and 12.5 ("125",
        // exponent 1) gives "12.5".
        const size_t integerDigits = size_t(exponent) + 1;
        if (digits.size() <= integerDigits)
            text = digits + std::string(integerDigits - digits.size(), '0') + ".0";
        else
            text = digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
    }
    // The sign removed from the mantissa goes back in front, so -0.7 gives "-0.7".
    return QString::fromStdString(sign + text);
}

// A duration in whole seconds, truncated toward zero; none when it has no such value.
std::optional<qint64> wholeSeconds(double durationSeconds)
{
    // NaN and the infinities have no whole-second value, so a countdown with such a duration is
    // not started.
    if (!std::isfinite(durationSeconds))
        return std::nullopt;
    // Truncation comes before the range check, so 90.9 becomes 90 and -0.5 becomes 0.
    const double truncated = std::trunc(durationSeconds);
    // 2^63 is exact as a double, unlike the largest qint64.
    constexpr double limit = 9223372036854775808.0;
    // -2^63 is the smallest qint64 and is accepted; 2^63 and above would overflow the cast and are
    // refused.
    if (truncated < -limit || truncated >= limit)
        return std::nullopt;
    return qint64(truncated);
}

} // namespace

// The line is built before the link is looked up; with no link the report runs inside this call.
// Through a link, a failure runs the log first, then onSent(false), then commandNotSent, because
// reportingNotSent calls the wrapped completion before it emits.
void CasparCGClient::send(const CasparCGCommand &command, SentReport onSent)
{
    const QString line = command.amcpString();
    ServerConnection *link = connection(command.deviceID);
    if (!link) {
        logLine(QStringLiteral("No connection for device ") + deviceName(command.deviceID));
        emit commandNotSent(command.deviceID);
        if (onSent)
            onSent(false);
        return;
    }
    link->send(line, reportingNotSent(*this, command.deviceID,
                                      reportingSent(logOutcome(QStringLiteral("Sent: ") + line,
                                                               QStringLiteral("Send error: ")),
                                                    std::move(onSent))));
}

void CasparCGClient::playCue(const Cue &cue, SentReport onSent)
{
    // A cue without media is refused before any device is resolved; nothing was meant to go out,
    // so no commandNotSent is emitted.
    if (cue.mediaName.isEmpty()) {
        logLine(QStringLiteral("No media name specified for cue: ") + outsideExcerpt(cue.title));
        if (onSent)
            onSent(false);
        return;
    }
    // The device is the cue's own target, or the first in the list; an id that matches no link
    // ends in the no-connection branch of send.
    send(CasparCGCommand{resolveDeviceID(cue.targetDeviceID), cue.channel, cue.layer, cue.mediaName},
         std::move(onSent));
}

void CasparCGClient::playLoop(const QUuid &deviceID, qint64 channel, qint64 layer, const QString &mediaName,
                              std::function<void(bool sent)> onSent)
{
    // A no-op report lets the code below call onSent without checking it, so it still runs exactly
    // once.
    if (!onSent)
        onSent = [](bool) {};
    const QString target = channelLayer(channel, layer);
    // For example, channel 1 and layer 10 give "PLAY 1-10", then the quoted media name, then "
    // LOOP".
    const QString line =
        QStringLiteral("PLAY ") + target + QLatin1Char(' ') + amcpQuoted(mediaName) + QStringLiteral(" LOOP");
    ServerConnection *link = connection(deviceID);
    // Without a link this only logs and reports false; unlike linkOrNotSent, it emits no
    // commandNotSent.
    if (!link) {
        logLine(QStringLiteral("No connection for LOOP"));
        onSent(false);
        return;
    }
    const SendCompletion log =
        logOutcome(QStringLiteral("Looping ") + mediaName + QStringLiteral(" on ") + target,
                   QStringLiteral("Loop play error: "));
    // The completion holds copies of the log and the report, and writes the log line before
    // onSent; it does not pass through reportingNotSent, so a refused loop raises no signal.
    link->send(line, [log, onSent](const std::optional<LinkError> &error) {
        log(error);
        onSent(!error);
    });
}

void CasparCGClient::loadBackground(const QUuid &deviceID, qint64 channel, qint64 layer,
                                    const QString &mediaName)
{
    const QString target = channelLayer(channel, layer);
    // The line comes from loadBackgroundLine, so the text a view shows is exactly the text sent;
    // target is built separately only for the success log.
    const QString line = loadBackgroundLine(channel, layer, mediaName);
    ServerConnection *link = connection(deviceID);
    // A preload with no link is only logged: no signal, and no report, since the method takes
    // none.
    if (!link) {
        logLine(QStringLiteral("No connection for LOADBG"));
        return;
    }
    link->send(line,
               logOutcome(QStringLiteral("Preloaded (BG) ") + mediaName + QStringLiteral(" on ") + target,
                          QStringLiteral("LOADBG error: ")));
}

QString CasparCGClient::loadBackgroundLine(qint64 channel, qint64 layer, const QString &mediaName)
{
    // Static, so a view can show the line without a hub or a link.
    return QStringLiteral("LOADBG ") + channelLayer(channel, layer) + QLatin1Char(' ') +
           amcpQuoted(mediaName);
}

void CasparCGClient::preloadCue(const Cue &cue)
{
    // A cue without media has nothing to preload and is skipped without a log line.
    if (cue.mediaName.isEmpty())
        return;
    loadBackground(resolveDeviceID(cue.targetDeviceID), cue.channel, cue.layer, cue.mediaName);
}

void CasparCGClient::stopLayer(const QUuid &deviceID, qint64 channel, qint64 layer, SentReport onSent)
{
    // For example, channel 1 and layer 10 send "STOP 1-10" and log "Stopped 1-10" on success.
    sendLayerCommand(*this, deviceID, channel, layer, QStringLiteral("STOP "), QStringLiteral("Stopped "),
                     QStringLiteral("Stop layer error: "), std::move(onSent));
}

void CasparCGClient::pauseLayer(const QUuid &deviceID, qint64 channel, qint64 layer, SentReport onSent)
{
    sendLayerCommand(*this, deviceID, channel, layer, QStringLiteral("PAUSE "), QStringLiteral("Paused "),
                     QStringLiteral("Pause error: "), std::move(onSent));
}

void CasparCGClient::resumeLayer(const QUuid &deviceID, qint64 channel, qint64 layer, SentReport onSent)
{
    sendLayerCommand(*this, deviceID, channel, layer, QStringLiteral("RESUME "), QStringLiteral("Resumed "),
                     QStringLiteral("Resume error: "), std::move(onSent));
}

void CasparCGClient::seek(const QUuid &deviceID, qint64 channel, qint64 layer, qint64 frame,
                          SentReport onSent)
{
    const QString target = channelLayer(channel, layer);
    const QString frameText = QString::number(frame);
    // Frame 250 on 1-10 gives "CALL 1-10 SEEK 250"; the frame goes out unchecked, negative values
    // included.
    const QString line = QStringLiteral("CALL ") + target + QStringLiteral(" SEEK ") + frameText;
    ServerConnection *link = linkOrNotSent(*this, deviceID, line);
    if (!link) {
        if (onSent)
            onSent(false);
        return;
    }
    link->send(line, reportingSent(logOutcome(QStringLiteral("Seeked ") + target +
                                                  QStringLiteral(" to frame ") + frameText,
                                              QStringLiteral("Seek error: ")),
                                   std::move(onSent)));
}

void CasparCGClient::playMediaItem(const MediaItem &item)
{
    // An item without media is skipped silently, with neither a log line nor a signal.
    if (item.mediaName.isEmpty())
        return;
    const QUuid deviceID = resolveDeviceID(item.targetDeviceID);
    const CasparCGCommand play{deviceID, item.channel, item.layer, item.mediaName};
    // Templates use the CG ADD form on graphics layer 1, with a play-on-load flag of 1 and the
    // item's data quoted; clips use the command's own text. The line is built first, so a missing
    // link logs exactly this text.
    const QString line = item.isTemplate ? QStringLiteral("CG ") + channelLayer(item.channel, item.layer) +
                                               QStringLiteral(" ADD 1 ") + amcpQuoted(item.mediaName) +
                                               QStringLiteral(" 1 ") + amcpQuoted(item.templateDataJSON())
                                         : play.amcpString();
    ServerConnection *link = linkOrNotSent(*this, deviceID, line);
    if (!link)
        return;
    // Templates log their success, while clips log only failures; both emit commandNotSent when
    // the link refuses the line.
    if (item.isTemplate) {
        link->send(line, reportingNotSent(*this, deviceID,
                                          logOutcome(QStringLiteral("CG ADD: ") + item.mediaName +
                                                         QStringLiteral(" with data"),
                                                     QStringLiteral("CG ADD error: "))));
        return;
    }
    link->send(line,
               reportingNotSent(*this, deviceID, logErrorOnly(QStringLiteral("Play media item error: "))));
}

void CasparCGClient::stopMediaItem(const MediaItem &item)
{
    const QString target = channelLayer(item.channel, item.layer);
    // A template stops graphics layer 1 of the target; a clip stops the whole layer.
    const QString line = item.isTemplate ? QStringLiteral("CG ") + target + QStringLiteral(" STOP 1")
                                         : QStringLiteral("STOP ") + target;
    ServerConnection *link = linkOrNotSent(*this, resolveDeviceID(item.targetDeviceID), line);
    if (!link)
        return;
    // A refusal here is only logged: no reportingNotSent, so no commandNotSent.
    link->send(line, logErrorOnly(item.isTemplate ? QStringLiteral("CG STOP error: ")
                                                  : QStringLiteral("Stop media item error: ")));
}

void CasparCGClient::startCountdown(const Cue &cue)
{
    // Only countdown cues are handled; any other cue is ignored without a log line.
    if (cue.cueType != CueType::countdown)
        return;
    const QUuid deviceID = resolveDeviceID(cue.targetDeviceID);
    ServerConnection *link = connection(deviceID);
    // The link is checked before the duration, so a missing link emits commandNotSent, while a bad
    // duration below only logs.
    if (!link) {
        logLine(QStringLiteral("No connection for countdown cue: ") + outsideExcerpt(cue.title));
        emit commandNotSent(deviceID);
        return;
    }
    const std::optional<qint64> seconds = wholeSeconds(cue.duration);
    if (!seconds) {
        logLine(QStringLiteral("Countdown not started, duration out of range for cue: ") +
                outsideExcerpt(cue.title));
        return;
    }

    if (!cue.countdownBgVideo.isEmpty()) {
        // The background video loops on the layer just below the countdown (layer 20 puts it on
        // 19), and goes out on the link before the template line.
        link->send(QStringLiteral("PLAY ") + channelLayer(cue.channel, cue.layer - 1) + QLatin1Char(' ') +
                       amcpQuoted(cue.countdownBgVideo) + QStringLiteral(" LOOP"),
                   reportingNotSent(*this, deviceID, logErrorOnly(QStringLiteral("BG video error: "))));
    }

    // A duration of 125.7 gives 125 seconds, so "2" minutes and "5" seconds; a negative duration
    // such as -65 gives "-1" and "-5", since C++ division truncates toward zero.
    const QString minutesText = QString::number(*seconds / 60);
    const QString secondsText = QString::number(*seconds % 60);
    // The opacity is written through shortestDecimal, so 0.7 goes out as "0.7" and 1 as "1.0".
    const QMap<QString, QString> data{
        {QStringLiteral("minutes"), minutesText},
        {QStringLiteral("seconds"), secondsText},
        {QStringLiteral("accentColor"), cue.countdownAccentColor},
        {QStringLiteral("overlayOpacity"), shortestDecimal(cue.countdownOverlay)},
        {QStringLiteral("autoStart"), QStringLiteral("true")},
    };
    const QString json =
        QLatin1Char('{') + templateDataPairs(data).join(QStringLiteral(", ")) + QLatin1Char('}');
    const QString templateName = cue.mediaName.isEmpty() ? standardCountdownTemplate : cue.mediaName;
    const QString target = channelLayer(cue.channel, cue.layer);
    const QString line = QStringLiteral("CG ") + target + QStringLiteral(" ADD 1 ") +
                         amcpQuoted(templateName) + QStringLiteral(" 1 ") + amcpQuoted(json);
    // The full line is logged before it is sent, whatever the link later reports.
    logLine(QStringLiteral("CG ADD cmd: ") + line);
    link->send(line, reportingNotSent(*this, deviceID,
                                      logOutcome(QStringLiteral("Countdown started: ") + minutesText +
                                                     QStringLiteral("m ") + secondsText +
                                                     QStringLiteral("s on ") + target,
                                                 QStringLiteral("CG ADD countdown error: "))));
}

void CasparCGClient::stopCountdown(const Cue &cue, const std::optional<Cue> &nextCue)
{
    if (cue.cueType != CueType::countdown)
        return;
    const QUuid deviceID = resolveDeviceID(cue.targetDeviceID);
    const QString target = channelLayer(cue.channel, cue.layer);
    // linkOrNotSent is given the first line, so a missing link logs the graphics stop.
    ServerConnection *link =
        linkOrNotSent(*this, deviceID, QStringLiteral("CG ") + target + QStringLiteral(" STOP 1"));
    if (!link)
        return;
    // The graphics stop goes out before the layer stop, on the same link.
    link->send(QStringLiteral("CG ") + target + QStringLiteral(" STOP 1"),
               logErrorOnly(QStringLiteral("CG STOP countdown error: ")));
    link->send(QStringLiteral("STOP ") + target, logErrorOnly(QStringLiteral("Layer clear error: ")));
    if (cue.countdownBgVideo.isEmpty())
        return;

    const QString background = channelLayer(cue.channel, cue.layer - 1);
    // The preload put the next cue's clip into this layer's background; a cue on another server has not.
    const bool nextCuePreloadedThere = cue.preloadNext && nextCue &&
                                       resolveDeviceID(nextCue->targetDeviceID) == deviceID &&
                                       nextCue->channel == cue.channel && nextCue->layer == cue.layer - 1;
    if (nextCuePreloadedThere) {
        logLine(QStringLiteral("Skipping BG STOP on ") + background +
                QStringLiteral(" \u2014 next cue preloaded there"));
        return;
    }
    // Otherwise the looping background is stopped; a cue without a background video returned
    // above, after the two stops.
    link->send(QStringLiteral("STOP ") + background, logErrorOnly(QStringLiteral("BG video stop error: ")));
}

void CasparCGClient::updateMessage(const Cue &cue, const QString &message,
                                   std::function<void(bool sent)> onSent)
{
    if (!onSent)
        onSent = [](bool) {};
    // The message is JSON-quoted inside the object, and the whole object is then quoted again for
    // the AMCP line.
    const QString json = QStringLiteral("{\"message\": ") + jsonQuoted(message) + QLatin1Char('}');
    const QString line = QStringLiteral("CG ") + channelLayer(cue.channel, cue.layer) +
                         QStringLiteral(" UPDATE 1 ") + amcpQuoted(json);
    const QUuid deviceID = resolveDeviceID(cue.targetDeviceID);
    ServerConnection *link = linkOrNotSent(*this, deviceID, line);
    if (!link) {
        onSent(false);
        return;
    }
    logLine(QStringLiteral("CG UPDATE cmd: ") + line);
    const SendCompletion log =
        reportingNotSent(*this, deviceID, logErrorOnly(QStringLiteral("CG UPDATE message error: ")));
    // On a refusal, the log line and commandNotSent come first, from reportingNotSent, and then
    // onSent(false).
    link->send(line, [log, onSent](const std::optional<LinkError> &error) {
        log(error);
        onSent(!error);
    });
}

void CasparCGClient::stopCue(const Cue &cue)
{
    // A plain STOP on the cue's layer whatever the cue's type, sent to the device that playCue
    // resolves; failures are only logged.
    const QString line = QStringLiteral("STOP ") + channelLayer(cue.channel, cue.layer);
    if (ServerConnection *link = linkOrNotSent(*this, resolveDeviceID(cue.targetDeviceID), line))
        link->send(line, logErrorOnly(QStringLiteral("Stop error: ")));
}

void CasparCGClient::executeDeviceCommand(const DeviceCommand &command)
{
    // A command without a target is only logged; with no device id, no signal can name it.
    if (!command.targetDeviceID) {
        logLine(QStringLiteral("DeviceCommand: No device ID set"));
        return;
    }
    const QUuid deviceID = *command.targetDeviceID;
    // An ATEM link takes the command before any other check.
    if (executeAtemCommand(command, deviceID))
        return;

    // K-Frame devices are chosen by their type in the list, and take the SW-P-08 path below.
    const std::optional<Device> target = device(deviceID);
    if (target && target->deviceType == DeviceType::kFrame) {
        sendKFrameCommand(command, deviceID);
        return;
    }
    ServerConnection *link = connection(deviceID);
    if (!link) {
        logLine(QStringLiteral("DeviceCommand: No connection for device"));
        emit commandNotSent(deviceID);
        return;
    }
    const QString actionText = toString(command.action);
    const std::optional<QString> text = command.routingCommandText();
    // The link exists but the device has no text for the action, so nothing is sent and no
    // commandNotSent is emitted.
    if (!text) {
        logLine(QStringLiteral("Command ") + actionText + QStringLiteral(" not supported for this device"));
        return;
    }
    link->send(*text, reportingNotSent(*this, deviceID,
                                       logOutcome(QStringLiteral("Sent device command: ") + actionText,
                                                  QStringLiteral("Device command error: "))));
}

void CasparCGClient::sendKFrameCommand(const DeviceCommand &command, const QUuid &deviceID)
{
    ServerConnection *link = connection(deviceID);
    if (!link) {
        logLine(QStringLiteral("K-Frame: No connection for device"));
        emit commandNotSent(deviceID);
        return;
    }
    const QString actionText = toString(command.action);
    // SW-P-08 bytes are preferred whenever the command yields them, and go out as binary through
    // sendData.
    if (const std::optional<QByteArray> bytes = command.swp08Data()) {
        link->sendData(*bytes,
                       reportingNotSent(*this, deviceID,
                                        logOutcome(QStringLiteral("Sent K-Frame command: ") + actionText,
                                                   QStringLiteral("K-Frame SW-P-08 error: "))));
        return;
    }
    // A raw text line is the fallback, and only for a raw command whose text is not empty.
    if (command.action == DeviceCommandAction::rawCommand && !command.rawCommand.isEmpty()) {
        link->send(command.rawCommand,
                   reportingNotSent(*this, deviceID,
                                    logOutcome(QStringLiteral("Sent K-Frame raw: ") + command.rawCommand,
                                               QStringLiteral("K-Frame raw command error: "))));
        return;
    }
    // Nothing was sent, but the link exists, so the case is only logged.
    logLine(QStringLiteral("K-Frame command ") + actionText + QStringLiteral(" has no data to send"));
}

void CasparCGClient::clearLayer(const QUuid &deviceID, qint64 channel, qint64 layer)
{
    // Channel 1 and layer 10 give "CLEAR 1-10"; a missing link is logged and signalled by
    // linkOrNotSent.
    const QString line = QStringLiteral("CLEAR ") + channelLayer(channel, layer);
    if (ServerConnection *link = linkOrNotSent(*this, deviceID, line))
        link->send(line, logErrorOnly(QStringLiteral("Clear error: ")));
}

void CasparCGClient::clearChannel(const QUuid &deviceID, qint64 channel)
{
    // Without a layer, "CLEAR 1" clears the whole of channel 1.
    const QString line = QStringLiteral("CLEAR ") + QString::number(channel);
    if (ServerConnection *link = linkOrNotSent(*this, deviceID, line))
        link->send(line, logErrorOnly(QStringLiteral("Clear channel error: ")));
}
