brenox_add_core_test(test_ldf
    ${CMAKE_CURRENT_LIST_DIR}/ldf_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_schedule_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_block_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_golden_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ldf_scanner_test.cpp)
# The scanner is private to the database readers.
target_include_directories(test_ldf PRIVATE ${PROJECT_SOURCE_DIR}/core/src/db)
