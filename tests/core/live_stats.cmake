brenox_add_core_test(test_live_stats ${CMAKE_CURRENT_LIST_DIR}/bus_statistics_test.cpp)
