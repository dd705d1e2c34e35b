# morvaneGI.exe, the window program for Windows, from the same gui/ sources as on Linux, linked
# statically with Qt for Windows (its platform plugin and style included): one program without
# a console window and without any DLL beside it. It lands beside morvane.exe with a copy of
# examples/, the layout the window expects.
#
# windows_window_test.exe drives that window (QTest, by object name) against the real
# morvane.exe and the system's command processor; scripts/test-windows.sh runs it under Wine.
find_package(Qt6 QUIET COMPONENTS Widgets Test)
if(NOT Qt6Widgets_FOUND OR NOT Qt6Test_FOUND)
  message(WARNING "No Qt 6 for Windows: morvaneGI.exe is not built")
  return()
endif()
set(CMAKE_AUTOMOC ON)

file(GLOB windows_gui_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/gui/*.cpp)
list(FILTER windows_gui_sources EXCLUDE REGEX "_test\\.cpp$|/main\\.cpp$")
list(APPEND windows_gui_sources ${CMAKE_SOURCE_DIR}/engine/common/command_line_split.cpp)
add_library(morvanegi_window STATIC ${windows_gui_sources})
target_include_directories(morvanegi_window PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(morvanegi_window PRIVATE ${MORVANE_WARNINGS})
# <windows.h> without its min and max macros, which would replace std::min and std::max.
target_compile_definitions(morvanegi_window PRIVATE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(morvanegi_window PUBLIC Qt6::Widgets)

add_executable(morvaneGI WIN32 ${CMAKE_SOURCE_DIR}/gui/main.cpp)
target_compile_options(morvaneGI PRIVATE ${MORVANE_WARNINGS})
target_link_libraries(morvaneGI PRIVATE morvanegi_window)
target_link_options(morvaneGI PRIVATE -static -s)
add_custom_target(program_folder_examples
                  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/examples
                          ${CMAKE_BINARY_DIR}/examples
                  COMMENT "Copying examples/ beside morvaneGI.exe")
add_dependencies(morvaneGI morvane program_folder_examples)

# The test runs in the build folder: it copies morvane.exe (MORVANE_ENGINE) and the examples
# from there into the program folders it makes.
add_executable(windows_window_test ${CMAKE_SOURCE_DIR}/gui/windows/window_test.cpp)
target_compile_options(windows_window_test PRIVATE ${MORVANE_WARNINGS})
target_compile_definitions(windows_window_test PRIVATE MORVANE_EXAMPLES_DIR="examples" NOMINMAX
                                                       WIN32_LEAN_AND_MEAN)
target_link_libraries(windows_window_test PRIVATE morvanegi_window Qt6::Test)
target_link_options(windows_window_test PRIVATE -static)
set_target_properties(windows_window_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                     ${CMAKE_BINARY_DIR}/tests)
add_dependencies(windows_window_test morvaneGI)
