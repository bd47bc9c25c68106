// The replay page of a run: one self-contained HTML file (no network access of any kind)
// that replays the run in 3D. The run's record is embedded as JSON; the viewer's script and
// style (tools/ovoid-run/viewer/) are compiled into the runner and written inline.
//
// Every float of the record is written as the shortest decimal that reads back as the same
// float, as in the transcript, so Math.fround of a number the page holds gives the
// transcript's bits. Meshes are written once, in their own coordinates; the page places
// them at each frame's position of their object.
#pragma once

#include <ostream>

#include "scene_run.h"

namespace ovoid_run {

/// The whole page.
void WriteHtml(const RunRecord& record, std::ostream& out);

/// The record as the page's JSON data:
///   {"scene": name, "frames": count,
///    "meshes": [{"v": [x, y, z, ...], "t": [i, j, k, ...]}, ...],
///    "objects": [{"n": number, "type": id, "registered": bool,
///                 "ellipsoids": [{"r": [rx, ry, rz], "o": [ox, oy, oz]}, ...],
///                 "mesh": index into meshes or -1,
///                 "runs": [[first frame, count], ...], "pos": [x, y, z, ...],
///                 "contacts": [frame, px, py, pz, nx, ny, nz, object, ...]}, ...],
///    "rays": [{"frame": f, "s": [...], "e": [...], "hit": bool, "p": [...], "nrm": [...],
///              "obj": number}, ...]}
/// Positions are listed frame by frame; "runs" says which frames they belong to (the
/// frames an object was registered at). A float that is not finite is the string "nan",
/// "inf" or "-inf".
void WriteViewerData(const RunRecord& record, std::ostream& out);

}  // namespace ovoid_run
