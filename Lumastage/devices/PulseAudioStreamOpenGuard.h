// Keeps the open of a Qt sound sink from waiting for good on a sound server that does not answer.
#pragma once

#include <QtGlobal>

// Qt 6.4's PulseAudio sink (QPulseAudioSink::open, through which the FFmpeg media backend opens every file's
// sound and the output window its silence) asks the sound server for a stream and then waits, without any
// bound, until the stream is ready: `while (state != PA_STREAM_READY) pa_threaded_mainloop_wait(...)`. A
// stream that fails instead (the server died, or did not answer within the sound library's 30 s) never is,
// and a server that hangs (stopped, swapped out, stuck in its driver) never answers: the thread that opened
// waited for good, and with it every thread that later waited on that one (the player's, then the program's).
// This file defines pa_stream_connect_playback in the program itself, ahead of the sound library's own: it
// waits there, with the main-loop lock let go as Qt's wait does, until the stream is ready, has failed, or
// streamOpenBoundMs have passed. A stream that is not ready by then is given up: the sink is shown it as
// ready (pa_stream_get_state, and pa_stream_get_buffer_attr with the buffer asked for), goes on and writes
// into it, and what it writes is dropped (PulseAudioSinkWriteGuard.h). Qt's own failure path is no way out:
// the media backend writes to the sink's device without looking, and a failed open leaves it none (a crash).
// The program learns of each stream given up from pulseAudioStreamOpensGivenUp() and takes its sound away
// from whatever played on it.
//
// Qt's open has waited so since Qt 5 and still did in the versions read (up to 6.8.2): the guard is in
// force on every version. A stream opened from the sound library's own thread is not waited for there (that
// thread is the one that would make it ready). The build links it in and exports the three functions by
// name (devices/CMakeLists.txt).

// How long an open waits for its stream before giving it up. A healthy sound server answers within
// milliseconds, a loaded machine within a few hundred.
constexpr int streamOpenBoundMs = 2000;

// How many stream opens the process has given up so far; never goes down.
quint64 pulseAudioStreamOpensGivenUp();
