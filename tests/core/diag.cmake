brenox_add_core_test(test_diag
    ${CMAKE_CURRENT_LIST_DIR}/coding_params_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iso_tp_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iso_tp_request_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uds_catalogue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uds_exchange_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ordered_json_test.cpp
)
