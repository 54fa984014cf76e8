# brenox --headless against zurazazur-sim over loopback TCP and a pseudo-terminal.
add_executable(test_app_e2e ${CMAKE_CURRENT_LIST_DIR}/app_headless_test.cpp)
target_link_libraries(test_app_e2e PRIVATE brenox_core GTest::gtest GTest::gtest_main)
target_include_directories(test_app_e2e PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/core)
target_compile_definitions(test_app_e2e PRIVATE
    ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
    BRENOX_APP_PATH="$<TARGET_FILE:brenox>")
add_dependencies(test_app_e2e zurazazur-sim brenox)
gtest_discover_tests(test_app_e2e DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60)
