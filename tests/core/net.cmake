brenox_add_core_test(test_net_rules ${CMAKE_CURRENT_LIST_DIR}/net_rules_test.cpp)
brenox_add_core_test(test_secret_file ${CMAKE_CURRENT_LIST_DIR}/secret_file_test.cpp)
