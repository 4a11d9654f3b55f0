// Keeps Qt's sound engine trying to reach the sound server until it is back.
#pragma once

// Qt's PulseAudio engine (QPulseAudioEngine, Qt 6.4.2 and still in 6.8.2) tries to reach the sound server
// again 3 s after it lost it, and again each time an attempt fails later on, but gives up for good when
// pa_context_connect fails at once, which it does while nobody listens on the server's socket: a server
// that took longer than 3 s to come back was never reached again, and the program stayed without sound
// until it was restarted. This file defines pa_context_connect and pa_threaded_mainloop_wait in the
// program itself, ahead of the sound library's own: a connection that failed at once is reported as
// started, and the engine's wait for its outcome returns at once to find it failed, which is the path on
// which the engine tries again 3 s later.
//
// No Qt release mends this yet (read up to 6.8.2): the guard is in force on every version.
// The build links it in and exports both by name (devices/CMakeLists.txt).
