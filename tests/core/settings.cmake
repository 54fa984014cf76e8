brenox_add_core_test(test_settings ${CMAKE_CURRENT_LIST_DIR}/settings_store_test.cpp)
brenox_add_core_test(test_atomic_file ${CMAKE_CURRENT_LIST_DIR}/atomic_file_test.cpp)
