# Device vibration (headless recorder, desktop logger). Included from this folder's CMakeLists.txt.
add_library(engine_vibration STATIC ${CMAKE_CURRENT_LIST_DIR}/Vibration.cpp)
target_include_directories(engine_vibration PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(engine_vibration PUBLIC engine_core)
