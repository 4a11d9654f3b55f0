// Moves a whole show between the show model and its file document, and the other document steps that
// change the model as a whole: a new show and the callsheet export.
#pragma once

#include "CallsheetExport.h"
#include "ConvertedRundown.h"
#include "engine/CueListViewModel.h"
#include "model/ShowFile.h"

// The model's show as a document stamped now: the hub's device list, loop items as not playing, no legacy
// server settings.
ShowFile makeShowFile(const CueListViewModel &model);

// Loads a document into the model without marking it changed: the running cue is left (its media keep
// playing on the devices), the armed show start and a waiting preload are dropped, a non-empty device list
// (or two legacy servers) replaces the hub's, and only show and cue starts still ahead are armed again. The
// current project path is the caller's to set.
void applyShowFile(CueListViewModel &model, const ShowFile &show);

// The document a converted rundown opens as: no devices (the hub keeps its list), no loop items, the
// planned start and the scheduled first cue of the rundown.
ShowFile showFileFromRundown(const ConvertedRundown &rundown, const QDateTime &now);

// An empty, unchanged "Untitled Show" without a project path; media on the devices and the device list stay.
void newShow(CueListViewModel &model);

// Exports the callsheet carrying the show's version and advances the show to the next version, whatever
// the operator then does in the save panel.
void exportCallsheet(CueListViewModel &model, const CallsheetExportHooks &hooks);
