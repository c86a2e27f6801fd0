# The browser build (Emscripten): the header-only libraries come from the host's Debian packages
# through a folder of their own (the host's /usr/include as a whole would shadow Emscripten's C
# library), the store, the REST client and navigation use the browser's own facilities, and
# nothing starts a thread (threads need cross-origin isolation headers on every page).
# The desktop layers (SDL2, libepoxy) and the benchmarks (Google Benchmark) have no browser build.
set(SUNPETAL_DESKTOP OFF CACHE BOOL "" FORCE)
set(SUNPETAL_BENCH OFF CACHE BOOL "" FORCE)

set(SUNPETAL_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${SUNPETAL_WEB_INCLUDE})
foreach(lib glm nlohmann stb)
  if(NOT EXISTS ${SUNPETAL_WEB_INCLUDE}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${SUNPETAL_WEB_INCLUDE}/${lib} SYMBOLIC)
  endif()
endforeach()

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${SUNPETAL_WEB_INCLUDE})
include_directories(SYSTEM ${CMAKE_CURRENT_LIST_DIR}/include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${SUNPETAL_WEB_INCLUDE})
# find_package(nlohmann_json 3) in the folders finds the target above.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/nlohmann_json)

# Exceptions are part of the game's error handling; libc++ 13 needs them switched on.
add_compile_options(-fexceptions)
# clang 14 warns that it takes coroutines from std::experimental (see include/coroutine).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
add_library(Threads::Threads INTERFACE IMPORTED)
