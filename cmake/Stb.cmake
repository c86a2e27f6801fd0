# stb's headers, from Debian's libstb-dev: stb::headers (the include folder that holds stb/,
# for header-only use such as stb_truetype) and, outside the browser build, stb::stb (those plus
# Debian's libstb, which carries the compiled stb_image and stb_image_write).
if(EMSCRIPTEN)
  # The host's headers through the browser build's own folder (see cmake/web/Web.cmake).
  set(SUNPETAL_STB_INCLUDE_DIR ${SUNPETAL_WEB_INCLUDE})
else()
  find_path(SUNPETAL_STB_INCLUDE_DIR stb/stb_truetype.h)
endif()
if(NOT SUNPETAL_STB_INCLUDE_DIR OR NOT EXISTS "${SUNPETAL_STB_INCLUDE_DIR}/stb/stb_truetype.h")
  message(FATAL_ERROR "stb/stb_truetype.h not found: install Debian's libstb-dev "
                      "(scripts/install-deps.sh does), or set SUNPETAL_STB_INCLUDE_DIR to the folder holding stb/")
endif()
add_library(stb::headers INTERFACE IMPORTED)
target_include_directories(stb::headers SYSTEM INTERFACE ${SUNPETAL_STB_INCLUDE_DIR})
if(NOT EMSCRIPTEN)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  add_library(stb::stb INTERFACE IMPORTED)
  target_link_libraries(stb::stb INTERFACE stb::headers PkgConfig::STB)
endif()
