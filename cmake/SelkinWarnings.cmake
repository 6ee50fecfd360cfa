# The warnings our own code is built with. Every target of ours links
# selkin_warnings (PRIVATE), so the flags reach our sources and nothing else.
#
# Qt and GoogleTest come in as imported targets, whose headers CMake passes as
# system includes; none of these flags fires inside them, so the window, the
# application shell, the tests and the benchmarks take the same set as the
# serial layer, the engine, the simulator and the command line.
option(SELKIN_WARNINGS_AS_ERRORS "Treat compiler warnings as errors (the ci-* presets turn this on)" OFF)
if(SELKIN_WARNINGS_AS_ERRORS)
  set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
endif()

add_library(selkin_warnings INTERFACE)
target_compile_options(selkin_warnings INTERFACE
  -Wall -Wextra -Wpedantic
  -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor)
