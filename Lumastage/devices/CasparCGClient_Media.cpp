// Media and template lists, clip durations and thumbnails of the device hub.
#include "AmcpOneShotRequest.h"
#include "CasparCGClient.h"
#include "model/Log.h"
#include "model/OffGuiThread.h"
#include "model/TextRendering.h"
#include "model/TimerScale.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <memory>

namespace {

constexpr int durationDeadlineMs = 4000;
constexpr int thumbnailDeadlineMs = 6000;
// A thumbnail is one base64 line of a small picture; a server that keeps sending is cut off here.
constexpr qsizetype thumbnailReplyLimitBytes = 2000000;
constexpr qsizetype thumbnailBatchSize = 4;
constexpr int thumbnailBatchIntervalMs = 300;

using Outcome = AmcpOneShotRequest::Outcome;

// The clip name as the server knows it: the last path component loses its final dot and what follows.
// A leading dot names a hidden file, not an extension.
QString withoutExtension(const QString &name)
{
    const qsizetype componentStart = name.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= componentStart)
        return name;
    return name.left(dot);
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimBlanksAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

char32_t codePointAt(const QString &text, qsizetype index)
{
    const QChar c = text.at(index);
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    return c.unicode();
}

// True when every user-perceived character starts with a numeric code point, so that status lines and
// numbers such as "2024" never pass for clip names.
bool isAllNumeric(const QString &text)
{
    // Most names start with a letter: the grapheme walk is for the few that do not.
    if (text.isEmpty() || !QChar::isNumber(codePointAt(text, 0)))
        return text.isEmpty();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        if (!QChar::isNumber(codePointAt(text, start)))
            return false;
        start = next;
    }
    return true;
}

// Orders by Unicode code point: UTF-16 units compare alike except surrogates, which must sort above
// every other unit of the basic plane.
bool codePointLess(const QString &a, const QString &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t ua = a.at(i).unicode();
        char16_t ub = b.at(i).unicode();
        if (ua == ub)
            continue;
        const auto fix = [](char16_t u) -> int {
            return u >= 0xE000 ? u - 0x800 : u >= 0xD800 ? u + 0x2000 : u;
        };
        return fix(ua) < fix(ub);
    }
    return a.size() < b.size();
}

// CLS and TLS answer alike: a status line, then one name per line, quoted or as the first word.
QStringList parseListReply(const QString &reply)
{
    QStringList names;
    const QStringList pieces = reply.split(QLatin1Char('\n'));
    for (const QString &piece : pieces) {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        while (begin < end && piece.at(begin) == QLatin1Char('\r'))
            ++begin;
        while (end > begin && piece.at(end - 1) == QLatin1Char('\r'))
            --end;
        const QString line = trimBlanksAndTabs(piece.mid(begin, end - begin));
        if (line.isEmpty() || line.startsWith(QLatin1String("200")) || line.startsWith(QLatin1String("201")))
            continue;
        QString name;
        if (line.startsWith(QLatin1Char('"'))) {
            const qsizetype close = line.indexOf(QLatin1Char('"'), 1);
            if (close < 0)
                continue;
            name = line.mid(1, close - 1);
        } else {
            name = line.section(QLatin1Char(' '), 0, 0);
        }
        if (name.isEmpty() || isAllNumeric(name))
            continue;
        names.append(name);
    }
    std::sort(names.begin(), names.end(), codePointLess);
    return names;
}

// A whole-text floating-point literal as the C library reads it in the "C" locale; the process locale
// may write numbers with a decimal comma.
std::optional<double> readNumber(const QString &text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (text.isEmpty() || text.at(0).isSpace())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<double> durationFrom(const QString &frameCountText, const QString &rateText)
{
    const std::optional<double> frames = readNumber(frameCountText);
    if (!frames || !(*frames > 0 && *frames < 100000000))
        return std::nullopt;
    double seconds = 0;
    if (rateText.contains(QLatin1Char('/'))) {
        const QStringList parts = rateText.split(QLatin1Char('/'));
        if (parts.size() != 2)
            return std::nullopt;
        const std::optional<double> numerator = readNumber(parts.at(0));
        const std::optional<double> denominator = readNumber(parts.at(1));
        if (!numerator || !denominator || !(*denominator > 0))
            return std::nullopt;
        const double rate = *numerator / *denominator;
        // Below 1 it is a time base (seconds per frame, 1/25), otherwise frames per second (25/1).
        seconds = rate < 1 ? *frames * rate : *frames / rate;
    } else {
        const std::optional<double> rate = readNumber(rateText);
        if (!rate || !(*rate >= 1 && *rate <= 240))
            return std::nullopt;
        seconds = *frames / *rate;
    }
    if (!std::isfinite(seconds) || !(seconds >= 0.5 && seconds < 86400))
        return std::nullopt;
    return seconds;
}

bool isCinfLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

const QRegularExpression &statusLinePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{3}\\s"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

std::optional<QString> utf8Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The return code of a reply, read from its first line only: the data after it (base64 text above all)
// may hold any digits.
std::optional<int> firstLineStatus(const QByteArray &gathered)
{
    const qsizetype end = gathered.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    const QByteArray line = gathered.left(end).trimmed();
    if (line.size() < 3 ||
        !std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (line.size() > 3 && line.at(3) != ' ' && line.at(3) != '\t')
        return std::nullopt;
    return line.left(3).toInt();
}

bool isErrorStatus(const std::optional<int> &status)
{
    return status && *status >= 400 && *status < 600;
}

// 201 is a status line plus one data line; an error status is one line; anything else runs until an
// empty line, the end of the stream, the size bound or the deadline.
bool isFramedReplyComplete(const QByteArray &gathered)
{
    if (gathered.contains("\r\n\r\n"))
        return true;
    const std::optional<int> status = firstLineStatus(gathered);
    if (isErrorStatus(status))
        return true;
    if (status != 201)
        return false;
    qsizetype start = gathered.indexOf('\n') + 1;
    for (qsizetype end = gathered.indexOf('\n', start); end >= 0; end = gathered.indexOf('\n', start)) {
        if (!QByteArrayView(gathered).sliced(start, end - start).trimmed().isEmpty())
            return true;
        start = end + 1;
    }
    return false;
}

// The text of the whole lines gathered so far: a line cut inside its rate ("1/2" of "1/25") would give a
// wrong duration.
std::optional<QString> wholeLines(const QByteArray &gathered)
{
    const qsizetype lastBreak = gathered.lastIndexOf('\n');
    return utf8Text(QByteArrayView(gathered).first(lastBreak + 1));
}

// Complete as a framed reply (a 201's one data line, with or without a usable duration), or once whole
// lines give a duration whatever their status line.
bool isDurationReplyComplete(const QByteArray &gathered)
{
    if (isFramedReplyComplete(gathered))
        return true;
    const std::optional<QString> text = wholeLines(gathered);
    return text && CasparCGClient::parseCINF(*text).has_value();
}

std::optional<QImage> thumbnailFromReply(const QByteArray &gathered)
{
    if (gathered.isEmpty() || isErrorStatus(firstLineStatus(gathered)))
        return std::nullopt;
    const std::optional<QString> text = utf8Text(gathered);
    if (!text)
        return std::nullopt;
    return CasparCGClient::parseThumbnailResponse(*text);
}

// The bytes a picture of this size and format holds.
qint64 imageBytes(QSize size, QImage::Format format)
{
    const qint64 bitsPerLine = qint64(size.width()) * QImage::toPixelFormat(format).bitsPerPixel();
    // Lines are padded to 32 bits.
    return (bitsPerLine + 31) / 32 * 4 * size.height();
}

// Scaling takes a picture as it is in these formats; any other is first copied into a wider one (what Qt's
// smooth scaling does), and that copy is held beside the decoded picture.
std::optional<QImage::Format> scalingCopyFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return std::nullopt;
    case QImage::Format_RGBA64:
    case QImage::Format_Grayscale16:
        return QImage::Format_RGBA64_Premultiplied;
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4:
        return QImage::Format_RGBA32FPx4_Premultiplied;
    default:
        return QImage::Format_ARGB32_Premultiplied;
    }
}

// The most a decoder holds at once for a picture of this size and format that must end at the shown size:
// the whole picture at its own depth, and the copy that scaling makes. A JPEG or a true-colour 8-bit PNG,
// decoded straight to the shown size, holds less; this is their bound all the same. A format the decoder does
// not tell beforehand counts as the widest it can decode to.
qint64 decodingBytes(QSize size, QImage::Format format, bool scaled)
{
    if (format == QImage::Format_Invalid)
        format = QImage::Format_RGBA32FPx4;
    qint64 bytes = imageBytes(size, format);
    if (scaled) {
        if (const std::optional<QImage::Format> copy = scalingCopyFormat(format))
            bytes += imageBytes(size, *copy);
    }
    return bytes;
}

// The picture in the bytes, at most at the size the browser shows: the header gives the size and the depth
// before any pixel is decoded, so a small file that would unpack to a huge picture costs nothing but its
// refusal.
std::optional<QImage> decodeThumbnail(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isEmpty())
        return std::nullopt;
    const bool scaled = size.boundedTo(CasparCGClient::thumbnailMaxSize) != size;
    if (decodingBytes(size, reader.imageFormat(), scaled) > CasparCGClient::thumbnailDecodeLimitBytes)
        return std::nullopt;
    if (scaled)
        reader.setScaledSize(
            size.scaled(CasparCGClient::thumbnailMaxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// A request's in-flight key is this followed by the picture's thumbnail key.
QString inFlightKeyPrefix(const QUuid &deviceID)
{
    return deviceID.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('_');
}

bool validPort(qint64 port)
{
    return port >= 0 && port <= 65535;
}

} // namespace

void CasparCGClient::fetchMediaList(const std::optional<QUuid> &deviceID)
{
    refreshList(ServerList::media, deviceID);
}

void CasparCGClient::fetchMediaList(const QUuid &deviceID, std::function<void()> completion)
{
    fetchList(ServerList::media, deviceID, std::move(completion));
}

void CasparCGClient::fetchTemplateList(const QUuid &deviceID, std::function<void()> completion)
{
    fetchList(ServerList::templates, deviceID, std::move(completion));
}

void CasparCGClient::fetchList(ServerList list, const QUuid &deviceID, std::function<void()> completion)
{
    if (!completion)
        completion = [] {};
    ServerConnection *link = connection(deviceID);
    if (!link) {
        completion();
        return;
    }
    QPointer<CasparCGClient> self(this);
    link->sendWithResponse(listCommand(list), [self, list, deviceID, completion](const LinkReply &reply) {
        if (!reply.ok()) {
            logLine((list == ServerList::media ? QStringLiteral("Failed to fetch media list (async): ")
                                               : QStringLiteral("Failed to fetch template list (async): ")) +
                    reply.error->description);
            if (self)
                self->recordListError(list, deviceID, self->listReplyArrived(), reply.error->description);
            completion();
            return;
        }
        takeListReply(self, list, deviceID, reply.text, std::nullopt,
                      [completion](const ListReplyOutcome &) { completion(); });
    });
}

QStringList CasparCGClient::mediaList(const std::optional<QUuid> &deviceID) const
{
    return deviceID ? m_mediaLists.value(*deviceID) : QStringList();
}

void CasparCGClient::fetchTemplateList(const std::optional<QUuid> &deviceID)
{
    refreshList(ServerList::templates, deviceID);
}

void CasparCGClient::refreshList(ServerList list, const std::optional<QUuid> &deviceID)
{
    const bool media = list == ServerList::media;
    ServerConnection *link = deviceID ? connection(*deviceID) : nullptr;
    if (!link) {
        logLine(media ? QStringLiteral("No connection for media list")
                      : QStringLiteral("No connection for template list"));
        return;
    }
    refreshStarted(list);
    QPointer<CasparCGClient> self(this);
    const QUuid id = *deviceID;
    link->sendWithResponse(listCommand(list), [self, list, media, id](const LinkReply &reply) {
        if (!self)
            return;
        if (!reply.ok()) {
            self->recordListError(list, id, self->listReplyArrived(), reply.error->description);
            self->refreshEnded(list);
            logLine((media ? QStringLiteral("Failed to fetch media list: ")
                           : QStringLiteral("Failed to fetch template list: ")) +
                    reply.error->description);
            return;
        }
        // The flag stays up until the names are stored, so the browser says it is loading meanwhile. A list
        // that a later reply has overtaken is not stored, and so not reported as loaded.
        takeListReply(self, list, id, reply.text, std::nullopt,
                      [self, list, media](const ListReplyOutcome &outcome) {
                          if (!self)
                              return;
                          self->refreshEnded(list);
                          if (outcome.stored)
                              logLine((media ? QStringLiteral("Loaded %1 media files")
                                             : QStringLiteral("Loaded %1 templates"))
                                          .arg(outcome.names.size()));
                      });
    });
}

QStringList CasparCGClient::templateList(const std::optional<QUuid> &deviceID) const
{
    return deviceID ? m_templateLists.value(*deviceID) : QStringList();
}

std::optional<QString> CasparCGClient::mediaListError(const std::optional<QUuid> &deviceID) const
{
    return listError(ServerList::media, deviceID);
}

std::optional<QString> CasparCGClient::templateListError(const std::optional<QUuid> &deviceID) const
{
    return listError(ServerList::templates, deviceID);
}

std::optional<QString> CasparCGClient::listError(ServerList list, const std::optional<QUuid> &deviceID) const
{
    const QHash<QUuid, ListReplyState> &states =
        list == ServerList::media ? m_mediaReplies : m_templateReplies;
    const ListReplyState state = deviceID ? states.value(*deviceID) : ListReplyState();
    return state.failed > state.stored ? std::optional<QString>(state.error) : std::nullopt;
}

bool CasparCGClient::isListed(const QStringList &names, const QString &name)
{
    const QString baseName = withoutExtension(name);
    return std::any_of(names.begin(), names.end(), [&](const QString &listed) {
        return listed.compare(name, Qt::CaseInsensitive) == 0 ||
               listed.compare(baseName, Qt::CaseInsensitive) == 0;
    });
}

void CasparCGClient::checkMediaExists(const QString &clipName, const QUuid &deviceID,
                                      std::function<void(bool)> completion)
{
    checkListed(ServerList::media, clipName, deviceID, std::move(completion));
}

void CasparCGClient::checkTemplateExists(const QString &templateName, const QUuid &deviceID,
                                         std::function<void(bool)> completion)
{
    checkListed(ServerList::templates, templateName, deviceID, std::move(completion));
}

void CasparCGClient::checkListed(ServerList list, const QString &name, const QUuid &deviceID,
                                 std::function<void(bool)> completion)
{
    if (!completion)
        completion = [](bool) {};
    // A list once fetched is trusted however old it is; only a missing or empty one asks the server.
    const QHash<QUuid, QStringList> &lists = list == ServerList::media ? m_mediaLists : m_templateLists;
    const auto known = lists.constFind(deviceID);
    if (known != lists.cend() && !known->isEmpty()) {
        completion(isListed(*known, name));
        return;
    }
    ServerConnection *link = connection(deviceID);
    if (!link) {
        completion(false);
        return;
    }
    QPointer<CasparCGClient> self(this);
    link->sendWithResponse(
        listCommand(list), [self, list, deviceID, name, completion](const LinkReply &reply) {
            if (!reply.ok()) {
                completion(false);
                return;
            }
            takeListReply(self, list, deviceID, reply.text, name,
                          [completion](const ListReplyOutcome &outcome) { completion(outcome.listed); });
        });
}

void CasparCGClient::takeListReply(const QPointer<CasparCGClient> &hub, ServerList list, const QUuid &id,
                                   const QString &text, const std::optional<QString> &askedName,
                                   std::function<void(const ListReplyOutcome &)> then)
{
    const quint64 number = hub ? hub->listReplyArrived() : 0;
    // The application, not the hub, is the context: the callers' completions run also when the hub has gone.
    runOffGuiThread(
        QCoreApplication::instance(),
        [text, askedName] {
            ListReplyOutcome outcome;
            outcome.names = parseListReply(text);
            outcome.listed = askedName && isListed(outcome.names, *askedName);
            return outcome;
        },
        [hub, list, id, number, then = std::move(then)](ListReplyOutcome outcome) {
            outcome.stored = hub && hub->storeListReply(list, id, number, outcome.names);
            then(outcome);
        });
}

QStringList CasparCGClient::parseCLS(const QString &reply)
{
    return parseListReply(reply);
}

QStringList CasparCGClient::parseTLS(const QString &reply)
{
    return parseListReply(reply);
}

void CasparCGClient::fetchDuration(const QString &clipName, const QUuid &deviceID,
                                   std::function<void(std::optional<double>)> completion)
{
    if (!completion)
        completion = [](std::optional<double>) {};
    const std::optional<Device> target = device(deviceID);
    if (!target || !validPort(target->port)) {
        completion(std::nullopt);
        return;
    }
    // A connection of its own, so that the answer never mixes with the replies waiting on the live link.
    AmcpOneShotRequest::start(
        target->host, quint16(target->port), QStringLiteral("CINF ") + amcpQuoted(withoutExtension(clipName)),
        scaledMs(durationDeadlineMs), ServerConnection::maxReceiveBufferBytes, isDurationReplyComplete,
        [completion](Outcome outcome, const QByteArray &gathered) {
            std::optional<double> seconds;
            const std::optional<QString> text = outcome == Outcome::complete     ? wholeLines(gathered)
                                                : outcome == Outcome::peerClosed ? utf8Text(gathered)
                                                                                 : std::nullopt;
            if (text)
                seconds = parseCINF(*text);
            completion(seconds);
        });
}

std::optional<double> CasparCGClient::parseCINF(const QString &reply)
{
    qsizetype start = 0;
    while (start <= reply.size()) {
        qsizetype end = start;
        while (end < reply.size() && !isCinfLineBreak(reply.at(end)))
            ++end;
        const QString piece = reply.mid(start, end - start).trimmed();
        start = end + 1;
        if (piece.isEmpty() || statusLinePattern().match(piece).hasMatch() ||
            !piece.contains(QLatin1Char('"')))
            continue;
        QStringList parts;
        qsizetype partStart = 0;
        for (qsizetype i = 0; i <= piece.size(); ++i) {
            if (i == piece.size() || isBlankOrTab(piece.at(i))) {
                if (i > partStart)
                    parts.append(piece.mid(partStart, i - partStart));
                partStart = i + 1;
            }
        }
        if (parts.size() < 4)
            continue;
        if (const std::optional<double> seconds = durationFrom(parts.at(parts.size() - 2), parts.last()))
            return seconds;
    }
    return std::nullopt;
}

std::optional<QImage> CasparCGClient::thumbnail(const QString &clipName, const QUuid &deviceID) const
{
    const auto device = m_thumbnails.constFind(deviceID);
    if (device == m_thumbnails.cend())
        return std::nullopt;
    const auto image = device->constFind(clipName.toUpper());
    if (image == device->cend())
        return std::nullopt;
    return *image;
}

void CasparCGClient::fetchThumbnail(const QString &clipName, const QUuid &deviceID)
{
    const QString thumbnailKey = clipName.toUpper();
    const QString inFlightKey = inFlightKeyPrefix(deviceID) + thumbnailKey;
    const auto cached = m_thumbnails.constFind(deviceID);
    if (cached != m_thumbnails.cend() && cached->contains(thumbnailKey))
        return;
    if (m_thumbnailsInFlight.contains(inFlightKey))
        return;
    m_thumbnailsInFlight.insert(inFlightKey);
    const std::optional<Device> target = device(deviceID);
    if (!target || !validPort(target->port)) {
        m_thumbnailsInFlight.remove(inFlightKey);
        emit thumbnailNotFetched(deviceID, thumbnailKey);
        return;
    }
    QPointer<CasparCGClient> self(this);
    const quint64 dropsBefore = m_thumbnailDrops.value(deviceID);
    AmcpOneShotRequest::start(
        target->host, quint16(target->port),
        QStringLiteral("THUMBNAIL RETRIEVE ") + amcpQuoted(withoutExtension(clipName)),
        scaledMs(thumbnailDeadlineMs), thumbnailReplyLimitBytes, isFramedReplyComplete,
        [self, inFlightKey, deviceID, dropsBefore, thumbnailKey](Outcome, const QByteArray &gathered) {
            // Every ending, the deadline included, reaches here, so the in-flight key never stays behind. The
            // key stays until the picture is decoded, so it is not asked for again meanwhile.
            if (!self)
                return;
            runOffGuiThread(
                self, [gathered] { return thumbnailFromReply(gathered); },
                [self, inFlightKey, deviceID, dropsBefore, thumbnailKey](const std::optional<QImage> &image) {
                    self->finishThumbnail(inFlightKey, deviceID, dropsBefore, thumbnailKey, image);
                },
                self->m_thumbnailDecoders);
        });
}

void CasparCGClient::requestThumbnails(const QUuid &deviceID)
{
    requestThumbnailBatch(deviceID, mediaList(deviceID), 0);
}

void CasparCGClient::dropThumbnails(const QUuid &deviceID)
{
    // The requests under way end unheard, and their keys go now, so that the pictures can be asked for again
    // at once rather than when those requests end.
    ++m_thumbnailDrops[deviceID];
    const QString keyPrefix = inFlightKeyPrefix(deviceID);
    m_thumbnailsInFlight.removeIf([&](const QString &key) { return key.startsWith(keyPrefix); });
    const auto device = m_thumbnails.constFind(deviceID);
    if (device == m_thumbnails.cend())
        return;
    for (const QImage &image : *device)
        m_thumbnailBytes -= image.sizeInBytes();
    m_thumbnailOrder.removeIf([&](const QPair<QUuid, QString> &stored) { return stored.first == deviceID; });
    m_thumbnails.remove(deviceID);
    emit thumbnailsChanged();
}

std::optional<QImage> CasparCGClient::parseThumbnailResponse(const QString &reply)
{
    QString collected;
    const QStringList pieces = reply.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QString line = piece.trimmed();
        if (line.isEmpty() || statusLinePattern().match(line).hasMatch())
            continue;
        collected += line;
    }
    if (collected.isEmpty())
        return std::nullopt;
    // Characters outside the base64 alphabet are skipped.
    const QByteArray bytes = QByteArray::fromBase64(collected.toUtf8());
    if (bytes.isEmpty())
        return std::nullopt;
    return decodeThumbnail(bytes);
}

void CasparCGClient::storeMediaList(const QUuid &id, const QStringList &names)
{
    m_mediaLists.insert(id, names);
    emit mediaListsChanged();
}

void CasparCGClient::storeTemplateList(const QUuid &id, const QStringList &names)
{
    m_templateLists.insert(id, names);
    emit templateListsChanged();
}

void CasparCGClient::storeList(ServerList list, const QUuid &id, const QStringList &names)
{
    if (list == ServerList::media)
        storeMediaList(id, names);
    else
        storeTemplateList(id, names);
}

bool CasparCGClient::storeListReply(ServerList list, const QUuid &id, quint64 replyNumber,
                                    const QStringList &names)
{
    ListReplyState &state = (list == ServerList::media ? m_mediaReplies : m_templateReplies)[id];
    if (replyNumber < state.stored)
        return false;
    const bool hadError = state.failed > state.stored;
    state.stored = replyNumber;
    storeList(list, id, names);
    if (hadError && state.failed < state.stored)
        emit listErrorsChanged();
    return true;
}

void CasparCGClient::recordListError(ServerList list, const QUuid &id, quint64 replyNumber,
                                     const QString &description)
{
    ListReplyState &state = (list == ServerList::media ? m_mediaReplies : m_templateReplies)[id];
    state.failed = replyNumber;
    state.error = description;
    emit listErrorsChanged();
}

QString CasparCGClient::listCommand(ServerList list)
{
    return list == ServerList::media ? QStringLiteral("CLS") : QStringLiteral("TLS");
}

void CasparCGClient::setLoadingMedia(bool loading)
{
    if (m_isLoadingMedia == loading)
        return;
    m_isLoadingMedia = loading;
    emit isLoadingMediaChanged();
}

void CasparCGClient::refreshStarted(ServerList list)
{
    if (list == ServerList::media) {
        ++m_mediaRefreshes;
        setLoadingMedia(true);
    } else {
        ++m_templateRefreshes;
        setLoadingTemplates(true);
    }
}

void CasparCGClient::refreshEnded(ServerList list)
{
    if (list == ServerList::media)
        setLoadingMedia(--m_mediaRefreshes > 0);
    else
        setLoadingTemplates(--m_templateRefreshes > 0);
}

void CasparCGClient::setLoadingTemplates(bool loading)
{
    if (m_isLoadingTemplates == loading)
        return;
    m_isLoadingTemplates = loading;
    emit isLoadingTemplatesChanged();
}

void CasparCGClient::finishThumbnail(const QString &inFlightKey, const QUuid &deviceID, quint64 dropsBefore,
                                     const QString &thumbnailKey, const std::optional<QImage> &image)
{
    // Dropped while it was on its way: its key, if any, now belongs to a newer request.
    if (m_thumbnailDrops.value(deviceID) != dropsBefore)
        return;
    m_thumbnailsInFlight.remove(inFlightKey);
    if (!image) {
        emit thumbnailNotFetched(deviceID, thumbnailKey);
        return;
    }
    storeThumbnail(deviceID, thumbnailKey, *image);
    emit thumbnailsChanged();
}

void CasparCGClient::storeThumbnail(const QUuid &deviceID, const QString &thumbnailKey, const QImage &image)
{
    const QPair<QUuid, QString> entry(deviceID, thumbnailKey);
    QHash<QString, QImage> &images = m_thumbnails[deviceID];
    if (const auto old = images.constFind(thumbnailKey); old != images.cend()) {
        m_thumbnailBytes -= old->sizeInBytes();
        m_thumbnailOrder.removeOne(entry);
    }
    images.insert(thumbnailKey, image);
    m_thumbnailBytes += image.sizeInBytes();
    m_thumbnailOrder.append(entry);
    while (m_thumbnailBytes > thumbnailCacheBytes && m_thumbnailOrder.size() > 1) {
        const QPair<QUuid, QString> oldest = m_thumbnailOrder.takeFirst();
        m_thumbnailBytes -= m_thumbnails[oldest.first].take(oldest.second).sizeInBytes();
    }
}

void CasparCGClient::requestThumbnailBatch(const QUuid &deviceID, const QStringList &names,
                                           qsizetype position)
{
    if (position >= names.size())
        return;
    const qsizetype end = std::min(position + thumbnailBatchSize, names.size());
    for (qsizetype i = position; i < end; ++i)
        fetchThumbnail(names.at(i), deviceID);
    // Paced so that a long list never opens hundreds of connections at once.
    QTimer::singleShot(scaledMs(thumbnailBatchIntervalMs), this,
                       [this, deviceID, names, end] { requestThumbnailBatch(deviceID, names, end); });
}
