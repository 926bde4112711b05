// check-train's report: for people, the hosts, plug-ins, vehicle spec and wiring, then a line per
// finding and a summary; for CI, JSON (everything, with the wiring) and JUnit XML (a testcase
// per registry row). The files are written into the temporary files the caller's OutputSet made.
#pragma once

#include <cstdio>
#include <string>

#include "host/commands/check-train/Checks.h"

namespace atshost::checktrain {

struct ReportHeader {
    std::string tool;    // "atshost 1.2.3"
    std::string folder;  // as given
};

// The findings by severity, errors first, each in the order found.
std::vector<const Finding*> Ordered(const Findings& findings);

void PrintReport(std::FILE* out, const ReportHeader& header, const CheckRun& run);

// "2 errors, 1 warning, 3 notes".
std::string Summary(const Findings& findings);

// false when the file could not be written.
bool WriteJson(const std::string& path, const ReportHeader& header, const CheckRun& run,
               int exitStatus);
bool WriteJunit(const std::string& path, const ReportHeader& header, const CheckRun& run);

}  // namespace atshost::checktrain
