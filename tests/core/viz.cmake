brenox_add_core_test(test_viz
    ${CMAKE_CURRENT_LIST_DIR}/chart_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/indicators_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dashboard_state_test.cpp)
