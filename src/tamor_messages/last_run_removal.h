// Taking back the messages of the last tamor run from the queue: the run's
// block of entries at the end of MESSPNT.EXT and its texts at the end of
// MESS.EXT, so that a second run in one turn, or a run that failed or was
// killed, can be undone before the host delivers the queue.
//
// The block begins at the last announcement to race 1 and reaches the end of
// the queue: announcements to races 1, 2, ... in order, each with the same
// announcement text, then, after all 11, gate reports in the order of gate
// id and, within a gate, race. A run cut short leaves a shorter block.
// Every entry's text is recognised by making the message again from the
// numbers it shows and comparing byte for byte.
//
// Nothing is removed, with status 1, from a queue that is not consistent but
// for the traces of a run (blocks queued twice, bytes of MESS.EXT no entry
// references, at most one entry's bytes beyond Count: a post cut short),
// from a game directory that holds a message file in a second spelling, when
// anything after the last announcement to race 1 is not one of tamor's
// messages in a run's order, or when a message file breaks the run's rules
// for files it writes (a regular file, no link of either kind, not
// read-only).
//
// The removal, under the run's lock: the new Count first, then MESS.EXT
// shortened to where the block's first text began (when no entry before the
// block references a byte behind that point; else the bytes stay, and no
// entry references them), then MESSPNT.EXT shortened to its new Count. Each
// step leaves a queue that the host reads whole: with the block or without
// it.
#pragma once

#include <ostream>

#include "platform/disk.h"
#include "tamor_messages/report_output.h"

namespace tamor::tamor_messages {

struct Options;

// A block that holds every announcement and that the queue holds once (not
// doubled) is taken only with --only-run: a removal run once too often
// would take the turn's one good run.
//
// --remove-last-run [--apply] [--only-run] [--json] GAMEDIR. Gives the exit
// status: 0 removed (or would be) and the queue consistent afterwards, 1
// nothing removed (the reason is shown), 3 removed (or would be) but the
// queue still not consistent (still doubled), 2 a file cannot be read or
// written, or the report not written.
int RemoveLastRun(Disk& disk, const Options& options, Output& out, std::ostream& err);

}  // namespace tamor::tamor_messages
