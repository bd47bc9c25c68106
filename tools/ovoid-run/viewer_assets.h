// The viewer's style, page body and script, compiled in from tools/ovoid-run/viewer/ by
// viewer/embed.cmake, so that the runner writes a page without reading any file.
#pragma once

namespace ovoid_run {

extern const char kViewerStyle[];   ///< viewer.css
extern const char kViewerBody[];    ///< viewer_body.html: the controls, the canvas, the state
extern const char kViewerScript[];  ///< viewer.js

}  // namespace ovoid_run
