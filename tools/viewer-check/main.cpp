// viewer-check: checks a replay page (ovoid-run --html) as a headless browser left it.
//
//   viewer-check state DOM TRANSCRIPT FRAME   the state is complete and error-free, shows
//                                            FRAME, and holds every position of that frame
//                                            with the transcript's float32 bits
//   viewer-check point DOM OBJECT             prints X,Y: where the object shows on the canvas
//   viewer-check picked DOM OBJECT...         the page's picks, in order, found these objects
//                                            (0: nothing)
//   viewer-check screenshot DOM PNG [MIN]     the canvas in the screenshot is not blank and
//                                            shows at least MIN (default 40) pixels of the
//                                            colour of every object on it
//
// DOM is what chromium --dump-dom printed. Exit status 0 when the check holds, 1 when it
// does not (every problem on standard error), 2 for bad usage or unreadable files.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "json_value.h"
#include "page_checks.h"
#include "png_image.h"

using namespace viewer_check;

namespace {

constexpr const char* kUsage =
    "usage: viewer-check state DOM TRANSCRIPT FRAME\n"
    "       viewer-check point DOM OBJECT\n"
    "       viewer-check picked DOM OBJECT...\n"
    "       viewer-check screenshot DOM PNG [MIN]\n";

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Fail(const std::vector<std::string>& problems) {
  for (const std::string& p : problems) std::fprintf(stderr, "viewer-check: %s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}

// The page's state from a dumped DOM.
bool LoadState(const std::string& path, JsonValue& state) {
  std::string dom, json, error;
  if (!ReadFile(path, dom)) {
    std::fprintf(stderr, "viewer-check: cannot read %s\n", path.c_str());
    return false;
  }
  if (!StateText(dom, json)) {
    std::fprintf(stderr, "viewer-check: %s has no <pre id=\"ovoid-state\"> (%zu bytes)\n",
                 path.c_str(), dom.size());
    return false;
  }
  if (!ParseJson(json, state, error)) {
    std::fprintf(stderr, "viewer-check: the state in %s is not JSON: %s\n", path.c_str(),
                 error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& command = args[0];
  JsonValue state;
  if (!LoadState(args[1], state)) return 2;

  if (command == "state" && args.size() == 4) {
    std::string transcript;
    uint32_t frame = 0;
    if (!ReadFile(args[2], transcript) || !ParseUint(args[3], frame)) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    return Fail(CheckState(state, transcript, frame));
  }
  uint32_t number = 0;
  if (command == "point" && args.size() == 3 && ParseUint(args[2], number)) {
    double x = 0, y = 0;
    if (!ScreenPoint(state, number, x, y))
      return Fail({"object " + args[2] + " is not on the canvas"});
    std::printf("%.1f,%.1f\n", x, y);
    return 0;
  }
  if (command == "picked") {
    std::vector<uint32_t> want;
    for (std::size_t i = 2; i < args.size(); ++i) {
      if (!ParseUint(args[i], number)) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      want.push_back(number);
    }
    return Fail(CheckPicks(state, want));
  }
  if (command == "screenshot" && (args.size() == 3 || args.size() == 4)) {
    uint32_t minPixels = 40;
    std::string png, error;
    if ((args.size() == 4 && !ParseUint(args[3], minPixels)) || !ReadFile(args[2], png)) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    Image image;
    if (!DecodePng(png, image, error)) return Fail({args[2] + ": " + error});
    std::vector<std::string> counts;
    const std::vector<std::string> problems = CheckScreenshot(state, image, minPixels, counts);
    std::string line;
    for (const std::string& c : counts) line += (line.empty() ? "" : ", ") + c;
    std::printf("%ux%u, %s\n", image.width, image.height, line.c_str());
    return Fail(problems);
  }
  std::fputs(kUsage, stderr);
  return 2;
}
