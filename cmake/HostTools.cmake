# A cross build needs programs that run on the build machine: the converter
# that embeds the image data, the writer of the dialog templates, the writer of
# the manual pages, and (for the Windows tests) the Linux simulated radio that
# selkin-flash.exe talks to through Wine. They come from a small native build of this same tree inside
# the cross build's folder.
include(ExternalProject)

set(selkin_host_dir "${CMAKE_BINARY_DIR}/host")
set(SELKIN_HOST_BIN2CPP "${selkin_host_dir}/engine/selkin_bin2cpp")
set(SELKIN_HOST_RADIO_SIM "${selkin_host_dir}/sim/selkin-radio-sim")
set(SELKIN_HOST_DIALOG2RC "${selkin_host_dir}/dialog/selkin_dialog2rc")
set(SELKIN_HOST_MAN_PAGE "${selkin_host_dir}/packaging/man/selkin_man_page")

ExternalProject_Add(selkin_host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${selkin_host_dir}"
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=Release
    -DSELKIN_BUILD_UI=OFF
    -DSELKIN_BUILD_TESTS=OFF
    -DSELKIN_BUILD_BENCH=OFF
    -DSELKIN_IMAGE_DIR=${SELKIN_IMAGE_DIR}
    -DSELKIN_WARNINGS_AS_ERRORS=${SELKIN_WARNINGS_AS_ERRORS}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target selkin_bin2cpp selkin-radio-sim selkin_dialog2rc
                selkin_man_page
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${SELKIN_HOST_BIN2CPP}" "${SELKIN_HOST_RADIO_SIM}" "${SELKIN_HOST_DIALOG2RC}"
                   "${SELKIN_HOST_MAN_PAGE}"
  USES_TERMINAL_BUILD ON)
