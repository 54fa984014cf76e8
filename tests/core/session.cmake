brenox_add_core_test(test_session
    ${CMAKE_CURRENT_LIST_DIR}/live_session_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/alloc_count.cpp)
