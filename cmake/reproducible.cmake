# Release builds whose bytes depend on the sources alone: the same files from any source and
# build folder, on any day (scripts/package builds twice and compares). Off for everyday
# builds, where a debugger wants the real source paths.
option(OVOID_REPRODUCIBLE "Path-independent, timestamp-free binaries (release packages)" OFF)
if(OVOID_REPRODUCIBLE)
  # Paths in debug information and __FILE__ name the folders by role, not by where they are.
  # The build folder comes last: GCC tries the last mapping first, and a build folder often
  # lies inside the source folder.
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                      -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  if(WIN32)
    # A PE header carries the link time unless told not to.
    add_link_options(-Wl,--no-insert-timestamp)
  else()
    # A hash of the output's contents, which hold no path.
    add_link_options(-Wl,--build-id=sha1)
  endif()
endif()
