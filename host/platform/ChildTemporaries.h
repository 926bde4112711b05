// Windows only: the temporary files (AtomicFile.h) that a supervised child writes in its parent's
// place. Such a file can be opened only through the handle its maker keeps, so the parent lets the
// child inherit the handles and names them in the child's environment; the child adopts them, and
// its OpenStream (Files.h) then finds them.
#pragma once

#include <string>
#include <vector>

namespace atshost {

// Those of the temporary files of this process that named lists (a child's arguments), as text to
// hand to the child, which inherits their handles.
std::string TemporariesForChild(const std::vector<std::string>& named);

// Registers the temporary files the parent handed down (TemporariesForChild's text) as this
// process's own, so that OpenStream opens them through their handles.
void AdoptTemporaries(const std::string& handedDown);

}  // namespace atshost
