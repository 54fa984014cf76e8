brenox_add_core_test(test_db_import
    ${CMAKE_CURRENT_LIST_DIR}/database_import_test.cpp
)
