brenox_add_core_test(test_link ${CMAKE_CURRENT_LIST_DIR}/envelope_test.cpp)
brenox_add_core_test(test_record_stream
    ${CMAKE_CURRENT_LIST_DIR}/record_stream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/receive_path_test.cpp
)
brenox_add_core_test(test_protocol
    ${CMAKE_CURRENT_LIST_DIR}/commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/box_info_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_sync_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_request_test.cpp
)
