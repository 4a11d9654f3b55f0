// Keeps a Qt 6.4 sound sink from holding the sound library's lock for good once the sound server has gone.
#pragma once

// Qt 6.4's PulseAudio sink (QPulseAudioSink::write, through which the FFmpeg media backend writes every
// file's sound and the output window its silence) takes the sound library's main-loop lock and returns
// without letting go of it when pa_stream_begin_write or pa_stream_write fails. Both fail once the sound
// server has gone (killed, crashed, restarted with the user's session): the thread that wrote kept the lock,
// and the GUI thread froze at the next sound call, or in Qt's own release of the lost connection. This file
// defines both functions in the program itself, ahead of the sound library's own: a write to a stream that
// can take none any more is accepted and dropped, so Qt's sink goes on to its own unlock. Nothing is heard
// of such a write; the stream was lost anyway.
//
// Qt 6.8.2's sink lets go of the lock on both failures (Qt's change logs name no fix; versions between 6.4.2
// and 6.8.2 were not read): from that version on both functions pass straight through. The file goes when
// the project's Qt floor reaches 6.8.2.
// The build links it in and exports both by name (devices/CMakeLists.txt).
