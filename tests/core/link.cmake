brenox_add_core_test(test_link ${CMAKE_CURRENT_LIST_DIR}/envelope_test.cpp)
brenox_add_core_test(test_record_stream ${CMAKE_CURRENT_LIST_DIR}/record_stream_test.cpp)
