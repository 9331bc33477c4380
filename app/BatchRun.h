#pragma once

#include "BatchReport.h"
#include "FileOutcome.h"

#include <csignal>
#include <string>
#include <vector>

// The file tool: works through names (bytes as given; "-" is standard input to standard output)
// one file after the other, reports each, and sums up. Returns the exit status: 0 when every
// file was converted or needed nothing, 1 when any failed. Stops before the next file once *stop
// is set.
int ConvertFiles(BatchMode mode, const std::vector<std::string>& names, bool quiet,
                 BatchReport::Streams streams, const volatile std::sig_atomic_t* stop);

// The same for the program's own standard streams. Ctrl+C, SIGTERM and SIGHUP let the current
// file finish and the summary be told; then the program ends by that signal, as a shell loop
// around it expects.
int RunFileTool(BatchMode mode, const std::vector<std::string>& names, bool quiet);
