// Scratch file paths for tests. ctest runs tests in parallel processes that share the temp
// folder, so every process writes into a folder of its own, named by its process id. Files
// keep their plain names inside it, so a scene that names an OBJ file beside it finds the one
// this process wrote, never one that an earlier run left behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

/// This process's scratch folder, created on first use, with a trailing slash.
inline const std::string& TestTempDir() {
  static const std::string dir = [] {
    std::string path = ::testing::TempDir() + "ovoid_" + std::to_string(getpid()) + "/";
    mkdir(path.c_str(), 0700);
    return path;
  }();
  return dir;
}

inline std::string TestTempPath(const std::string& name) {
  return TestTempDir() + name;
}

/// Writes text to the scratch file of that name and gives its path; a failed write fails the
/// test.
inline std::string WriteTempFile(const std::string& name, const std::string& text) {
  const std::string path = TestTempPath(name);
  std::ofstream out(path, std::ios::binary);
  out << text;
  EXPECT_TRUE(out.good()) << "cannot write " << path;
  return path;
}
