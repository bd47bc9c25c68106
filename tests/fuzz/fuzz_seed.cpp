// Writes and reads fuzz inputs in their text form (fuzz_codec.h):
//   ovoid_fuzz_seed encode SCENE.txt OUT      text to the bytes the fuzzer reads
//   ovoid_fuzz_seed decode INPUT              any input (a crash file too) as text
//   ovoid_fuzz_seed check SEEDS_DIR CORPUS_DIR
//                                             every SEEDS_DIR/NAME.txt encodes to CORPUS_DIR/NAME
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_codec.h"

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  // Fails only when the file cannot be opened; an empty file reads as empty text.
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Encode(const std::string& path, std::vector<uint8_t>& bytes) {
  std::string text, error;
  if (!ReadFile(path, text)) {
    std::cerr << path << ": cannot read\n";
    return false;
  }
  // EncodeText appends to the vector it is given, so callers pass an empty one.
  if (!ovoid_fuzz::EncodeText(text, bytes, error)) {
    std::cerr << path << ": " << error << "\n";
    return false;
  }
  return true;
}

// The input as text, one command a line.
std::string DecodeText(const std::string& data) {
  // Decodes until the bytes run out; a command cut short reads its missing bytes as zero.
  ovoid_fuzz::ByteReader reader{reinterpret_cast<const uint8_t*>(data.data()), data.size()};
  std::string text;
  while (!reader.AtEnd()) text += ovoid_fuzz::CommandText(ovoid_fuzz::DecodeCommand(reader)) + "\n";
  return text;
}

// Whether the text form of an input encodes to bytes that read as the same commands.
bool RoundTrips(const std::string& path) {
  std::string data, error;
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, data)) return false;
  const std::string text = DecodeText(data);
  // The texts are compared rather than the bytes, because different bytes can decode to the same
  // commands, for example opcodes equal modulo the command count.
  return ovoid_fuzz::EncodeText(text, bytes, error) &&
         DecodeText(std::string(bytes.begin(), bytes.end())) == text;
}

int Check(const std::string& seeds, const std::string& corpus) {
  DIR* dir = opendir(seeds.c_str());
  if (dir == nullptr) return std::cerr << seeds << ": cannot open\n", 1;
  int checked = 0, failed = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // A name must be longer than ".txt" and end with it; anything else in the directory is
    // ignored.
    if (name.size() < 5 || name.substr(name.size() - 4) != ".txt") continue;
    std::vector<uint8_t> bytes;
    std::string stored;
    const std::string target = corpus + "/" + name.substr(0, name.size() - 4);
    ++checked;
    if (!Encode(seeds + "/" + name, bytes)) {
      ++failed;
    } else if (!ReadFile(target, stored) || stored != std::string(bytes.begin(), bytes.end())) {
      std::cerr << target << ": differs from the encoding of " << name
                << " (re-run ovoid_fuzz_seed encode)\n";
      ++failed;
    } else if (!RoundTrips(target)) {
      std::cerr << target << ": its text form does not encode back to the same commands\n";
      ++failed;
    }
  }
  closedir(dir);
  std::cout << checked << " seed texts, " << failed << " not matching their corpus files\n";
  // An empty seed directory also fails, since checked must be above zero.
  return failed == 0 && checked > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "encode" && argc == 4) {
    std::vector<uint8_t> bytes;
    if (!Encode(argv[2], bytes)) return 1;
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream state is read after the write, so a failed write returns 1.
    return out ? 0 : 1;
  }
  if (verb == "decode" && argc == 3) {
    std::string data;
    if (!ReadFile(argv[2], data)) return std::cerr << argv[2] << ": cannot read\n", 1;
    ovoid_fuzz::ByteReader reader{reinterpret_cast<const uint8_t*>(data.data()), data.size()};
    while (!reader.AtEnd())
      std::cout << ovoid_fuzz::CommandText(ovoid_fuzz::DecodeCommand(reader)) << "\n";
    return 0;
  }
  if (verb == "check" && argc == 4) return Check(argv[2], argv[3]);
  std::cerr
      << "usage: ovoid_fuzz_seed encode TEXT OUT | decode INPUT | check SEEDS_DIR CORPUS_DIR\n";
  // Bad usage returns 2, separate from the 1 that reports a failed command.
  return 2;
}
