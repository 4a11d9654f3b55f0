// A stream's clock: how much of the sound written to it has been heard, whatever the sound server does.
#pragma once

#include <QtGlobal>

// The media backend's player paces its pictures by this clock, so it is what a listener hears: the sound
// server's read position less what its output still holds (a sound card, HDMI or Bluetooth output holds tens
// to hundreds of milliseconds; the clock of what the server has read ran that far ahead of the ear). While
// nothing hears the stream (no server, a server that hangs, an output that is missing) the clock runs on at
// real-time pace, as far as anything was written, so a picture never waits for a server. It never goes back.
class SoundStreamClock {
public:
    // A sound server's report on its stream (libpulse's pa_timing_info), as times of the stream's own.
    struct ServerReport {
        // What the server has read of its stream.
        qint64 readUs = 0;
        // The server passes the stream on to its output now (not corked, not run dry): the position moves on
        // from the report by the time that passed since it.
        bool playing = false;
        // How long ago the report was true, and how long its answer took to come.
        qint64 ageUs = 0;
        qint64 transportUs = 0;
        // What the output holds between the server's read and the listener's ear.
        qint64 sinkLatencyUs = 0;
    };

    explicit SoundStreamClock(qint64 nowNs) : m_tickNs(nowNs) {}

    // From here on a server stream is followed whose own time serverUs is the writer's time writtenUs: a new
    // stream joins at its start (0), one taken up again after a hang where the server's writing stands, so
    // that what the server still holds from before is heard first.
    void join(qint64 writtenUs, qint64 serverUs);
    // The time by the server's report on the stream it follows. A corked stream's report holds only what was
    // heard (its output gave back what it held).
    qint64 follow(const ServerReport &report, bool corked, qint64 nowNs, qint64 writtenUs);
    // The time while nothing hears the stream: on at real-time pace since the last reading.
    qint64 runOn(qint64 nowNs, qint64 writtenUs);
    // The time while it stands (paused, or the server still making a new stream).
    qint64 stand(qint64 nowNs);
    qint64 heardUs() const { return m_heardUs; }

private:
    qint64 settle(qint64 candidateUs, qint64 nowNs, qint64 writtenUs);

    qint64 m_heardUs = 0;
    // When the clock was last read: a clock that runs on counts from there.
    qint64 m_tickNs = 0;
    qint64 m_joinWrittenUs = 0;
    qint64 m_joinServerUs = 0;
};
