#pragma once

#include "FileOutcome.h"

#include <csignal>

// Converts what comes from the descriptor in and writes it to out as it comes, piece by piece
// (a filter, as tr is): any length, in one pass, holding one piece at a time. With
// BatchMode::Probe it only counts and writes nothing. Stops early, as failed, once *stop is set
// (a signal handler sets it; a read or write it interrupts returns at once).
FileOutcome FilterStream(int in, int out, BatchMode mode, const volatile std::sig_atomic_t* stop);
