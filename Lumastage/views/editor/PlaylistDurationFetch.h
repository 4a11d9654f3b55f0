// "Alle duren ophalen": every clip of a playlist that has no duration yet is measured from its local file or
// asked of its server, all at once; when the last request has answered the cue's total is recomputed.
#pragma once

class CueDetailView;

class PlaylistDurationFetch {
public:
    // Starts a run unless one is running. The form's isFetchingAllPlaylistDurations holds from here until
    // the final step, which runs once on the GUI thread after every started request has answered, and
    // after this call has returned also when no request was started. Every answer is stored in the clip it
    // was asked for, found by id; a clip deleted meanwhile gets nothing.
    static void run(CueDetailView *form);
};
