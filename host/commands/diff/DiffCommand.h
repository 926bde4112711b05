// atshost diff: two CSV traces compared frame by frame and cell by cell, the differences printed
// and, with --html, a page of both runs on the same lanes.
#pragma once

namespace atshost {

// argv[1] is "diff". Exit status: 0 the traces are the same, 1 they differ, 2 a trace, the page
// or the command line cannot be used, 130 interrupted.
int DiffCommand(int argc, char** argv);

}  // namespace atshost
