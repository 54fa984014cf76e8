brenox_add_core_test(test_dbc
    ${CMAKE_CURRENT_LIST_DIR}/dbc_layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/can_config_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_golden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_database_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbc_scanner_test.cpp
)
# The scanner is private to the database readers.
target_include_directories(test_dbc PRIVATE ${PROJECT_SOURCE_DIR}/core/src/db)
