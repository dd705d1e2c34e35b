# The Windows build of the Engine (make windows), included by the top-level CMakeLists.txt.
# morvane.exe is linked statically, so it runs without the compiler's libraries beside it.
# host_test.exe holds the unit tests of the host layer that the Windows build has to pass: the
# pure pieces (command-line splitting, path parts, the progress line's text) and the Windows
# host itself; GoogleTest is compiled for it from Debian's source copy (libgtest-dev).
target_link_options(morvane PRIVATE -static)

set(MORVANE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
if(EXISTS ${MORVANE_GTEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${MORVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_executable(host_test
                 ${CMAKE_SOURCE_DIR}/engine/common/command_line_split_test.cpp
                 ${CMAKE_SOURCE_DIR}/engine/common/path_parts_test.cpp
                 ${CMAKE_SOURCE_DIR}/engine/common/progress_test.cpp
                 ${CMAKE_SOURCE_DIR}/engine/common/host_windows_test.cpp)
  target_compile_options(host_test PRIVATE ${MORVANE_WARNINGS})
  target_link_libraries(host_test PRIVATE morvane_common gtest gtest_main)
  target_link_options(host_test PRIVATE -static)
  set_target_properties(host_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
else()
  message(WARNING "No GoogleTest sources in ${MORVANE_GTEST_SOURCE}: host_test.exe is not built")
endif()

# The window program, when Qt for Windows is there (scripts/install-windows-deps.sh builds it).
include(${CMAKE_CURRENT_LIST_DIR}/windows_gui.cmake)
