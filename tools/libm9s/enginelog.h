#pragma once

#include <string_view>

// Everything the engine writes on its standard error, its own lines and
// FFmpeg's log alike, goes through here: Taviro reads that stream for
// markers too, and no text of a source (a tag, a file name) may pass for
// one. The markers themselves go to standard output.
void WriteLog(std::string_view text);

// Writes what is still kept back of the log; before the engine ends.
void FlushLog();
