// The status document: one snapshot of the running show for the pages, button controllers and the cloud push.
// Written whole for the cloud push, and in two parts for the HTTP route (see the header); both go through the
// same writers below, so the two forms cannot drift apart.
#include "WebDashboardStatus.h"

#include "engine/CueListViewModel.h"

#include <algorithm>
#include <cmath>

namespace WebDashboardStatus {
namespace {

// Rounds to steps of 1/factor: roundTo(12.345, 10) is round(123.45) / 10 = 12.3. A factor of 1000
// keeps the milliseconds of a figure in seconds.
double roundTo(double value, double factor)
{
    return std::round(value * factor) / factor;
}

double secondsSinceEpoch(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

// Negative when `to` lies before `from`. Whole milliseconds are divided down, so 1500 ms gives
// 1.5.
double secondsUntil(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

QString hoursMinutes(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// A value the switch does not name also falls out of it to "done".
QString stateText(CueState state)
{
    switch (state) {
    case CueState::live:
        return QStringLiteral("live");
    case CueState::standby:
        return QStringLiteral("standby");
    case CueState::done:
        break;
    }
    return QStringLiteral("done");
}

// A compact JSON writer straight into UTF-8: a tree of JSON objects for a long show costs more than the rest
// of the request put together.
class JsonWriter {
public:
    // afterValue makes the first thing written take a leading comma, so a fragment can carry on an
    // object that another writer opened.
    enum class Start { fresh, afterValue };
    explicit JsonWriter(Start start = Start::fresh) : m_first(start == Start::fresh) {}

    QByteArray out;

    // The new bracket's first member takes no comma.
    void begin(char bracket)
    {
        separate();
        out += bracket;
        m_first = true;
    }
    // Whatever follows a closed bracket is a further member, so it takes a comma.
    void end(char bracket)
    {
        out += bracket;
        m_first = false;
    }
    void key(const char *name)
    {
        separate();
        out += '"';
        out += name;
        out += "\":";
        m_first = true; // the value follows without a comma
    }
    void string(const QString &text)
    {
        separate();
        out += '"';
        const QByteArray utf8 = text.toUtf8();
        // Most texts need no escaping: copy runs of plain bytes in one go.
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            const auto u = static_cast<unsigned char>(utf8.at(i));
            if (u >= 0x20 && u != '"' && u != '\\')
                continue;
            out.append(utf8.constData() + runStart, i - runStart);
            runStart = i + 1;
            if (u == '"' || u == '\\') {
                out += '\\';
                out += char(u);
            } else {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            }
        }
        out.append(utf8.constData() + runStart, utf8.size() - runStart);
        out += '"';
    }
    // Whole values are written as integers, others in their shortest exact form, as JSON readers expect.
    void number(double value)
    {
        separate();
        // Non-finite values have no JSON form, so they become null. Below 2^53 every whole double
        // is an exact integer, so 12.0 is written "12", while 0.1 takes the shortest form "0.1".
        if (!std::isfinite(value))
            out += "null";
        else if (value == std::floor(value) && std::abs(value) < 9007199254740992.0)
            out += QByteArray::number(qint64(value));
        else
            out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    }
    void boolean(bool value)
    {
        separate();
        out += value ? "true" : "false";
    }
    void null()
    {
        separate();
        out += "null";
    }
    // A value someone else writes in later, at the offset returned.
    qsizetype hole()
    {
        // After a key this adds no comma, so the offset is exactly where the bare value belongs.
        // Nothing is written there, and the next member follows directly.
        separate();
        return out.size();
    }

private:
    // Every value, key, hole and opening bracket calls this first. Commas therefore fall only
    // between members, never after a colon or an opening bracket.
    void separate()
    {
        if (!m_first)
            out += ',';
        m_first = false;
    }
    bool m_first = true;
};

// Where a cue's moment-dependent values sit in its written form.
struct CueMarks {
    // stateAt is the offset of the opening quote of the state's text. untilAt stays -1 unless a
    // hole was left.
    qsizetype stateAt = 0;
    qsizetype untilAt = -1;
};

// One element of "cues". Without a moment (wallNow null) the time until a scheduled start is left as a hole.
CueMarks writeCue(JsonWriter &json, const Cue &cue, const QString &state, const QDateTime &wallNow)
{
    CueMarks marks;
    json.begin('{');
    json.key("title");
    json.string(cue.title);
    json.key("duration");
    json.number(cue.duration);
    json.key("type");
    json.string(toString(cue.cueType));
    json.key("state");
    // Taken before the string is written. After a key no comma comes, so the offset lands on the
    // quote, and "done" spans six bytes from there.
    marks.stateAt = json.out.size();
    json.string(state);
    json.key("notes");
    json.string(cue.notes);
    if (cue.scheduledStartTime) {
        json.key("scheduledStartTime");
        json.number(secondsSinceEpoch(*cue.scheduledStartTime));
        json.key("timeUntilScheduled");
        // cueList() passes a null moment, so every scheduled cue in the cue list gets a hole that
        // bodyPieces() fills later.
        if (wallNow.isNull())
            marks.untilAt = json.hole();
        else
            json.number(secondsUntil(wallNow, *cue.scheduledStartTime));
        json.key("scheduledTimeStr");
        json.string(hoursMinutes(*cue.scheduledStartTime));
    }
    json.end('}');
    return marks;
}

void writeHead(JsonWriter &json, const CueListViewModel &model)
{
    // The object is left open and ends on the "cues" key. That key leaves no comma pending, so the
    // array written next becomes its value.
    const double elapsed = model.elapsedTime();
    const std::optional<Cue> current = model.currentCue();
    const double duration = current ? current->duration : 0;
    json.begin('{');
    json.key("showName");
    json.string(model.showName());
    json.key("currentCueIndex");
    if (model.currentCueIndex())
        json.number(double(*model.currentCueIndex()));
    else
        json.null();
    json.key("elapsed");
    json.number(roundTo(elapsed, 10));
    json.key("remaining");
    // Goes negative once the cue runs past its duration.
    json.number(roundTo(duration - elapsed, 10));
    json.key("progress");
    // Capped at 1 and kept to thousandths: 30 s into a 120 s cue gives 0.25. With no duration, or
    // no current cue, it is 0.
    json.number(duration > 0 ? roundTo(std::min(elapsed / duration, 1.0), 1000) : 0);
    json.key("isRunning");
    json.boolean(model.isRunning());
    json.key("isOvertime");
    json.boolean(model.isOvertime());
    json.key("isWebinarEnded");
    json.boolean(model.showEndTime().has_value());
    json.key("showElapsed");
    json.number(roundTo(model.showElapsedTime(), 10));
    json.key("isScheduleActive");
    json.boolean(model.isScheduleActive());
    json.key("cues");
}

// Opens nothing: it carries on the object after the cue array. The writer must therefore already
// have a value behind it, so that its first key takes a comma.
void writeMiddle(JsonWriter &json, const CueListViewModel &model, const QDateTime &wallNow)
{
    const double now = secondsSinceEpoch(wallNow);
    const double showElapsed = model.showElapsedTime();
    json.key("timestamp");
    json.number(now);
    json.key("cueStartedAt");
    // The cue's start in epoch seconds: now 1000.5 with 20.25 s elapsed gives 980.25. It is 0
    // while nothing runs.
    json.number(model.isRunning() ? roundTo(now - model.elapsedTime(), 1000) : 0);
    json.key("showStartedAt");
    json.number(showElapsed > 0 ? roundTo(now - showElapsed, 1000) : 0);
    if (const std::optional<double> untilStart = model.timeUntilScheduledStart()) {
        json.key("timeUntilStart");
        json.number(roundTo(*untilStart, 10));
    }
    if (model.scheduledStartTime()) {
        json.key("scheduledTime");
        json.string(hoursMinutes(*model.scheduledStartTime()));
    }
}

// The next scheduled cue among (index, title, start) in running order, as "nextScheduledCue" when there is
// one.
template <typename Scheduled>
void writeNextScheduled(JsonWriter &json, const Scheduled &scheduled, const QDateTime &wallNow)
{
    // Cues that start at or before the moment are skipped. Of the rest, the one with the smallest
    // time until its start wins; on a tie the earlier in running order stays, since only a
    // strictly smaller figure replaces it.
    const typename Scheduled::value_type *next = nullptr;
    double nextTimeUntil = 0;
    for (const auto &candidate : scheduled) {
        if (candidate.start <= wallNow)
            continue;
        const double timeUntil = secondsUntil(wallNow, candidate.start);
        // Compared against the kept figure as written (rounded), as the displays have always chosen.
        if (next && !(timeUntil < nextTimeUntil))
            continue;
        // The kept figure is rounded: a cue 10.04 s away is held as 10.0. A later cue 10.02 s away
        // is then not smaller, so it does not replace it.
        next = &candidate;
        nextTimeUntil = roundTo(timeUntil, 10);
    }
    if (!next)
        return;
    json.key("nextScheduledCue");
    json.begin('{');
    json.key("index");
    json.number(double(next->index));
    json.key("title");
    json.string(next->title);
    json.key("timeUntil");
    json.number(nextTimeUntil);
    json.key("scheduledTime");
    json.string(hoursMinutes(next->start));
    json.end('}');
}

void writeAtem(JsonWriter &json, const std::optional<AtemNames> &atem)
{
    // Without names nothing is written, not even the key, so the member is absent rather than
    // null.
    if (!atem)
        return;
    json.key("atem");
    json.begin('{');
    json.key("pgm");
    json.string(atem->pgm);
    json.key("pvw");
    json.string(atem->pvw);
    json.end('}');
}

// The cues the live part names, beyond those that are "done".
QList<std::pair<qsizetype, QByteArray>> notDone(const CueListViewModel &model)
{
    QList<std::pair<qsizetype, QByteArray>> states;
    const qsizetype count = model.cues().size();
    // Only these cues are looked at: cue 0 while no cue is current, otherwise the current cue and
    // the one after it. Indices outside the list are skipped.
    QList<qsizetype> candidates{0};
    if (const std::optional<qsizetype> current = model.currentCueIndex())
        candidates = {*current, *current + 1};
    for (const qsizetype index : std::as_const(candidates)) {
        if (index < 0 || index >= count)
            continue;
        const CueState state = model.cueState(index);
        if (state == CueState::done)
            continue;
        // Each state gets a fresh writer, so it comes out as a bare JSON string with its quotes,
        // ready to stand where "done" stood.
        JsonWriter json;
        json.string(stateText(state));
        states.append({index, json.out});
    }
    return states;
}

} // namespace

CueList cueList(const QList<Cue> &cues)
{
    CueList list;
    list.stateAt.reserve(cues.size());
    JsonWriter json;
    qsizetype bytes = 0;
    // An estimate of 96 bytes per cue plus its title and notes in UTF-16 units, and two more for
    // the brackets. The written size may differ.
    for (const Cue &cue : cues)
        bytes += 96 + cue.title.size() + cue.notes.size();
    json.out.reserve(bytes + 2);
    const QString done = stateText(CueState::done);
    json.begin('[');
    for (qsizetype index = 0; index < cues.size(); ++index) {
        const Cue &cue = cues.at(index);
        // Written with "done" and a null moment, so the text depends only on the cues. That is why
        // it can be built away from the GUI thread.
        const CueMarks marks = writeCue(json, cue, done, QDateTime());
        list.stateAt.append(marks.stateAt);
        if (cue.scheduledStartTime)
            list.scheduled.append({index, marks.untilAt, *cue.scheduledStartTime, cue.title});
    }
    json.end(']');
    list.json = std::move(json.out);
    return list;
}

Live live(const CueListViewModel &model, const QDateTime &wallNow, const std::optional<AtemNames> &atem)
{
    Live part;
    part.wallNow = wallNow;
    JsonWriter head;
    writeHead(head, model);
    part.head = std::move(head.out);
    // head starts fresh. middle and atem start after a value, so each begins with its comma; atem
    // stays empty when there are no names.
    JsonWriter middle(JsonWriter::Start::afterValue);
    writeMiddle(middle, model, wallNow);
    part.middle = std::move(middle.out);
    JsonWriter atemPart(JsonWriter::Start::afterValue);
    writeAtem(atemPart, atem);
    part.atem = std::move(atemPart.out);
    part.states = notDone(model);
    return part;
}

QList<QByteArray> bodyPieces(const Live &live, const CueList &cues)
{
    // What goes into the cue list, in the order of its offsets: the states of the cues that are not done
    // (over their "done"), and the times until the scheduled starts.
    struct Edit {
        qsizetype at;
        qsizetype replaced;
        QByteArray text;
    };
    QList<Edit> edits;
    edits.reserve(live.states.size() + cues.scheduled.size());
    // A state for an index beyond the list is dropped, since the list may be older than the model.
    for (const auto &[index, text] : live.states) {
        if (index < cues.stateAt.size())
            edits.append({cues.stateAt.at(index), 6, text});
    }
    for (const CueList::Scheduled &scheduled : cues.scheduled) {
        JsonWriter value;
        // A fresh writer, so the value carries no comma: the hole sits right after its key's
        // colon. The replaced length of 0 makes this an insertion.
        value.number(secondsUntil(live.wallNow, scheduled.start));
        edits.append({scheduled.valueAt, 0, value.out});
    }
    // The slices below walk forward, so the edits must come in offset order. Example: a state at
    // 40 and a hole at 90 give the slice 0–40, the state, the slice 46–90, the time, then 90 to
    // the end.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.at < b.at; });

    QList<QByteArray> pieces;
    pieces.reserve(2 * edits.size() + 3);
    pieces.append(live.head);
    // fromRawData does not copy, so these pieces stay valid only as long as cues.json does.
    const auto slice = [&](qsizetype from, qsizetype to) {
        if (to > from)
            pieces.append(QByteArray::fromRawData(cues.json.constData() + from, to - from));
    };
    qsizetype from = 0;
    for (const Edit &edit : std::as_const(edits)) {
        slice(from, edit.at);
        pieces.append(edit.text);
        from = edit.at + edit.replaced;
    }
    slice(from, cues.json.size());
    // The tail carries on from the live middle, adds the next-scheduled and ATEM members, then
    // closes the object that head opened.
    JsonWriter tail(JsonWriter::Start::afterValue);
    tail.out = live.middle;
    writeNextScheduled(tail, cues.scheduled, live.wallNow);
    tail.out += live.atem;
    tail.out += '}';
    pieces.append(tail.out);
    return pieces;
}

QByteArray body(const Live &live, const CueList &cues)
{
    // The sizes are summed first, so the body is allocated once and each piece copied once.
    const QList<QByteArray> pieces = bodyPieces(live, cues);
    qsizetype size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    QByteArray out;
    out.reserve(size);
    for (const QByteArray &piece : pieces)
        out.append(piece.constData(), piece.size());
    return out;
}

QByteArray replyHead(qsizetype bodyBytes)
{
    // An exact Content-Length with Connection: close; the CORS header lets pages from any origin
    // read the reply.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(bodyBytes) + "\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
}

// The same writers in one pass, with a real moment: every cue's state comes from the model, and
// the times until starts are written in place.
QByteArray wholeBody(const CueListViewModel &model, const QDateTime &wallNow,
                     const std::optional<AtemNames> &atem)
{
    const QList<Cue> &cues = model.cues();
    JsonWriter json;
    json.out.reserve(256 + cues.size() * 160);
    writeHead(json, model);
    json.begin('[');
    QList<CueList::Scheduled> scheduled;
    for (qsizetype index = 0; index < cues.size(); ++index) {
        const Cue &cue = cues.at(index);
        writeCue(json, cue, stateText(model.cueState(index)), wallNow);
        if (cue.scheduledStartTime)
            scheduled.append({index, 0, *cue.scheduledStartTime, cue.title});
    }
    json.end(']');
    writeMiddle(json, model, wallNow);
    writeNextScheduled(json, scheduled, wallNow);
    writeAtem(json, atem);
    json.end('}');
    return json.out;
}

QByteArray reply(const QByteArray &body)
{
    return replyHead(body.size()) + body;
}

} // namespace WebDashboardStatus

QList<QByteArray> WebDashboardStatusReply::pieces() const
{
    // A reply made complete (no show) is sent as one piece.
    if (!m_cues)
        return {m_reply};
    QList<QByteArray> pieces = WebDashboardStatus::bodyPieces(m_live, *m_cues);
    qsizetype bodyBytes = 0;
    for (const QByteArray &piece : std::as_const(pieces))
        bodyBytes += piece.size();
    // The header needs the body's length, so it goes in front only after the pieces are summed.
    pieces.prepend(WebDashboardStatus::replyHead(bodyBytes));
    return pieces;
}

QByteArray WebDashboardStatusReply::reply() const
{
    if (!m_cues)
        return m_reply;
    return WebDashboardStatus::reply(WebDashboardStatus::body(m_live, *m_cues));
}
