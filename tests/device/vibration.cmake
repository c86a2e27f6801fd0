# Tests of the device vibration facility. Included from this folder's CMakeLists.txt.
add_executable(test_vibration ${CMAKE_CURRENT_LIST_DIR}/VibrationTest.cpp)
target_link_libraries(test_vibration PRIVATE engine_vibration GTest::gtest_main)
gtest_discover_tests(test_vibration)
