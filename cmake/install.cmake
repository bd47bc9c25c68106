# What `cmake --install` puts where (GNUInstallDirs), so that a C or C++ engine finds Ovoid
# with find_package(Ovoid) (target Ovoid::ovoid) or with pkg-config (ovoid.pc):
#   LIBDIR      libovoid.so -> libovoid.so.1 -> libovoid.so.1.0.0 (Linux); libovoid.dll.a and
#               ovoid.def (Windows)
#   BINDIR      ovoid.dll (Windows), ovoid-run
#   INCLUDEDIR  ovoid/ovoid.h
#   LIBDIR/cmake/Ovoid  OvoidConfig.cmake, OvoidConfigVersion.cmake, OvoidTargets*.cmake
#   LIBDIR/pkgconfig    ovoid.pc
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The SONAME carries the major version: a new major version may change an export.
set_target_properties(ovoid PROPERTIES VERSION ${PROJECT_VERSION}
                                       SOVERSION ${PROJECT_VERSION_MAJOR})

install(TARGETS ovoid EXPORT OvoidTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/ovoid/ovoid.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ovoid)
if(WIN32)
  # For toolchains that make their own import library from the ordinals.
  install(FILES ${CMAKE_BINARY_DIR}/ovoid.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

set(ovoid_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Ovoid)
install(EXPORT OvoidTargets NAMESPACE Ovoid:: DESTINATION ${ovoid_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OvoidConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OvoidConfig.cmake INSTALL_DESTINATION ${ovoid_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OvoidConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OvoidConfig.cmake ${CMAKE_BINARY_DIR}/OvoidConfigVersion.cmake
        DESTINATION ${ovoid_cmake_dir})

# ovoid.pc finds its tree from its own place (${pcfiledir}), so an installed tree still
# works after it is moved or unpacked elsewhere, and holds no path of the machine it was
# made on.
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
  set(OVOID_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(OVOID_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
  set(OVOID_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
else()
  file(RELATIVE_PATH pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(OVOID_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  set(OVOID_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(OVOID_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/ovoid.pc.in ${CMAKE_BINARY_DIR}/ovoid.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/ovoid.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
