# The plugin's codec, channel and registration, natively; its library loaded by our host program.
add_executable(test_hidlink_plugin ${CMAKE_CURRENT_LIST_DIR}/hidlink_plugin_test.cpp)
target_link_libraries(test_hidlink_plugin PRIVATE hidlink_plugin_objects hidlink_in_process_host
                      GTest::gtest GTest::gtest_main)
gtest_discover_tests(test_hidlink_plugin DISCOVERY_MODE PRE_TEST)

add_test(NAME hidlink_host_native COMMAND hidlink_host $<TARGET_FILE:hidlink_plugin>)
