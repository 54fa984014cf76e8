brenox_add_core_test(test_link ${CMAKE_CURRENT_LIST_DIR}/envelope_test.cpp)
