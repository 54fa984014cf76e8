brenox_add_core_test(test_settings ${CMAKE_CURRENT_LIST_DIR}/settings_store_test.cpp)
