// What the sound-library context lock (PulseAudioContextLock.cpp) knows of the connections the process makes.
#pragma once

extern "C" {
struct pa_context;
struct pa_threaded_mainloop;
}

// The threaded main loop that the context was made on; nullptr for a context that was not made on one, or
// whose loop has been freed.
pa_threaded_mainloop *pulseAudioLoopOfContext(const pa_context *context);
