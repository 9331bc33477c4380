#pragma once

// The ways of converting files the benchmark compares: the program's file tool, and what a shell
// user would type instead (tr into a temporary file and mv, the same with the temporary file
// synced first, sed -i). Each is spawned as a shell would start it and timed from the spawn to
// its end; stderr goes to a file, so that a terminal's progress line costs nothing and what the
// program said can be shown.

#include "FigureTable.h"

#include <optional>
#include <string>
#include <vector>

// The program measured: ZW_BENCH_PROGRAM where set (a stand-in shows that the checks bite), else
// the built zeichwandel.
std::string ProgramUnderTest();

enum class Way { Program, TrMv, TrSyncMv, SedInPlace };
inline constexpr Way Ways[] = {Way::Program, Way::TrMv, Way::TrSyncMv, Way::SedInPlace};

std::string WayName(Way way);

struct Timed {
    std::optional<double> seconds; // nothing when the run failed, noted as a fault
    double peakBytes = 0;          // ProgramWithPeak's only
};

// Converts the files at `paths` DOS => Windows in place, in one call of the way.
Timed ConvertInPlace(Way way, const std::vector<std::string>& paths, const std::string& errorLog,
                     const std::string& what, Faults& faults);

// The program alone over `paths`, run by the references' helper so that its peak memory is its
// own (see reference_helper peak-of).
Timed ProgramWithPeak(const std::vector<std::string>& paths, const std::string& errorLog,
                      const std::string& what, Faults& faults);

// The filter from `in` to the new file `out`: the program's `-` or tr; straight from file to
// file, or with `cat` feeding it through a pipe and taking its output through another.
Timed Filter(bool program, bool pipes, const std::string& in, const std::string& out,
             const std::string& errorLog, const std::string& what, Faults& faults);
