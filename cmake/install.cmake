# cmake --install: the public headers under include/QuorvelinLib/ (the paths
# the sources use), the subsystem archives, the package configuration for
# find_package(QuorvelinLib) with the target QuorvelinLib::QuorvelinLib,
# quorvelinlib.pc for pkg-config, and the kelvastor tool.
include(CMakePackageConfigHelpers)

# Every header of every subsystem folder, whatever the folders are when the
# install runs.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/QuorvelinLib/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/QuorvelinLib
        FILES_MATCHING PATTERN "*.h")

install(TARGETS ${QVL_SUBSYSTEMS} QuorvelinLib EXPORT QuorvelinLibTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS kelvastor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(qvl_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/QuorvelinLib)
install(EXPORT QuorvelinLibTargets NAMESPACE QuorvelinLib:: DESTINATION ${qvl_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuorvelinLibConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/QuorvelinLibConfig.cmake INSTALL_DESTINATION ${qvl_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QuorvelinLibConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/QuorvelinLibConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/QuorvelinLibConfigVersion.cmake
        DESTINATION ${qvl_cmake_dir})

# pkg-config: the archives in link order (core, which the others need, last)
# and a prefix found from the .pc file's own place, so the tree can move.
set(QVL_PC_LIBS "")
foreach(lib ${QVL_SUBSYSTEMS})
  string(PREPEND QVL_PC_LIBS "-l${lib} ")
endforeach()
string(STRIP "${QVL_PC_LIBS}" QVL_PC_LIBS)
file(RELATIVE_PATH QVL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" QVL_PC_TO_PREFIX "${QVL_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvelinlib.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quorvelinlib.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quorvelinlib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
