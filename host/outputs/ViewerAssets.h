// The trace page's script and style, embedded from host/outputs/viewer/ when atshost is built.
#pragma once

namespace atshost {

extern const char kViewerScript[];
extern const char kViewerStyle[];

}  // namespace atshost
