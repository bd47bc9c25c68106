// ovoid-run: drives the library from a scene script, as a host engine would.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "library_loader.h"
#include "scene_html.h"
#include "scene_run.h"
#include "scene_script.h"
#include "scene_svg.h"

using namespace ovoid_run;

namespace {

// kUsage is a printf format: its single %s receives LibraryFileName(), both in Usage on error and
// in the --help output.
constexpr const char* kUsage =
    "usage: ovoid-run [--lib LIBRARY] [--csv FILE] [--svg FILE] [--html FILE] [--calls] SCENE\n"
    "  Runs the scene script against the Ovoid library and prints a transcript.\n"
    "  --lib LIBRARY  the library to load (default: $OVOID_LIBRARY, else %s next to\n"
    "                 this program, else in the lib folder of its installed tree)\n"
    "  --csv FILE     one row per frame and object: frame,object,x,y,z,contacts\n"
    "  --svg FILE     a side view and a top view of what happened\n"
    "  --html FILE    a page that replays the run in 3D (self-contained, works offline)\n"
    "  --calls        say on standard error how many export calls the run made\n";

// The function returns 2 so that callers can return its result directly as the exit status for bad
// arguments.
int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "ovoid-run: %s\n", problem);
  std::fprintf(stderr, kUsage, LibraryFileName());
  return 2;
}

// A library named by --lib or OVOID_LIBRARY is tried alone, with no fallback to the default
// places.
void* Load(const std::string& chosen, const char* argv0) {
  std::string error;
  if (!chosen.empty()) {
    void* library = OpenLibrary(chosen, error);
    if (library == nullptr)
      std::fprintf(stderr, "ovoid-run: cannot load %s: %s\n", chosen.c_str(), error.c_str());
    return library;
  }
  // Beside the program (a build folder, a Windows install), then, installed, the LIBDIR of
  // the program's own tree (bin/../lib), then the platform's own search.
  std::vector<std::string> places{ExecutableDirectory(argv0) + LibraryFileName()};
#if defined(OVOID_RUN_TREE_LIBDIR)
  places.push_back(ExecutableDirectory(argv0) + OVOID_RUN_TREE_LIBDIR + "/" + LibraryFileName());
#endif
  // Each failed place adds its own line, so the final message shows every place that was tried and
  // why it failed.
  std::string reasons;
  for (const std::string& place : places) {
    if (void* library = OpenLibrary(place, error)) return library;
    reasons += "\n  " + place + ": " + error;
  }
  // The last attempt uses the bare file name, which leaves the search to the platform's loader.
  if (void* library = OpenLibrary(LibraryFileName(), error)) return library;
  reasons += "\n  " + std::string(LibraryFileName()) + " (system search): " + error;
  std::fprintf(stderr, "ovoid-run: cannot load the library (use --lib):%s\n", reasons.c_str());
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // This is called before anything is printed, so it covers the whole transcript.
  SetBinaryStdout();
  std::string libraryPath;
  std::string csvPath;
  std::string svgPath;
  std::string htmlPath;
  std::string scenePath;
  bool countCalls = false;
  // Options and the single scene path may come in any order; a second path that is not an option
  // is refused.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf(kUsage, LibraryFileName());
      return 0;
    }
    if (arg == "--calls") {
      countCalls = true;
    } else if (arg == "--lib" || arg == "--csv" || arg == "--svg" || arg == "--html") {
      if (i + 1 >= argc) return Usage((arg + " needs a value").c_str());
      // The reference picks which path string receives the value, so one assignment serves all
      // four options.
      std::string& target = arg == "--lib"   ? libraryPath
                            : arg == "--csv" ? csvPath
                            : arg == "--svg" ? svgPath
                                             : htmlPath;
      // The pre-increment consumes the value, so a value that starts with '-' is not parsed again
      // as an option.
      target = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (scenePath.empty()) {
      scenePath = arg;
    } else {
      return Usage("only one scene at a time");
    }
  }
  if (scenePath.empty()) return Usage("no scene given");
  // The environment variable is used only when --lib was not given; an empty value counts as
  // unset.
  if (libraryPath.empty()) {
    if (const char* fromEnv = std::getenv("OVOID_LIBRARY"); fromEnv != nullptr && *fromEnv) {
      libraryPath = fromEnv;
    }
  }

  // The whole scene, OBJ files included, is read before the library sees a single call.
  Scene scene;
  std::string error;
  // A scene error is printed exactly as LoadScene wrote it and exits with 1; every other failure
  // below exits with 2.
  if (!LoadScene(scenePath, scene, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ofstream csv;
  std::ofstream svg;
  std::ofstream html;
  // The list of path and stream pairs lets the open loop and the close loop walk the same three
  // outputs.
  const auto outputs = {std::pair{&csvPath, &csv}, std::pair{&svgPath, &svg},
                        std::pair{&htmlPath, &html}};
  for (auto [path, stream] : outputs) {
    if (path->empty()) continue;
    // Files are opened before the library is loaded, so a path that cannot be written fails before
    // any export call.
    stream->open(*path, std::ios::binary | std::ios::trunc);
    if (!*stream) {
      std::fprintf(stderr, "ovoid-run: cannot write %s\n", path->c_str());
      return 2;
    }
  }

  // argv[0] can be absent when argc is 0, so null is passed in that case.
  void* library = Load(libraryPath, argc > 0 ? argv[0] : nullptr);
  if (library == nullptr) return 2;
  OvoidLibrary ovoid;
  std::string missing;
  // ResolveExports fills ovoid and lists the names it could not find in missing; the library is
  // closed before exiting.
  if (!ResolveExports(library, ovoid, missing)) {
    std::fprintf(stderr, "ovoid-run: the library lacks exports: %s\n", missing.c_str());
    CloseLibrary(library);
    return 2;
  }

  RunRecord record;
  RunScene(scene, ovoid, record, std::cout);
  // stdout is flushed before the call count goes to standard error, so the transcript is complete
  // first.
  std::cout.flush();
  if (countCalls) {
    std::fprintf(stderr, "ovoid-run: %llu export calls\n",
                 static_cast<unsigned long long>(record.calls));
  }
  // Every file is written from the finished record after the run, never while the library is
  // running.
  if (!csvPath.empty()) WriteCsv(record, csv);
  if (!svgPath.empty()) WriteSvg(record, svg);
  if (!htmlPath.empty()) WriteHtml(record, html);
  bool written = true;
  for (auto [path, stream] : outputs) {
    if (path->empty()) continue;
    // Closing first flushes buffered output, so a write error that shows up only at flush time is
    // caught by the check.
    stream->close();
    if (!*stream) {
      std::fprintf(stderr, "ovoid-run: writing %s failed\n", path->c_str());
      written = false;
    }
  }
  CloseLibrary(library);
  // The exit status is 0 only when standard output and every requested file were written without
  // error.
  return std::cout && written ? 0 : 2;
}
