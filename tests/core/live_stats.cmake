brenox_add_core_test(test_live_stats
    ${CMAKE_CURRENT_LIST_DIR}/bus_statistics_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/headless_status_test.cpp)
