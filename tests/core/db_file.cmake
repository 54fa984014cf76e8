brenox_add_core_test(test_db_file
    ${CMAKE_CURRENT_LIST_DIR}/aescrypt_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database_selection_test.cpp
)

add_executable(aescrypt_cli ${CMAKE_CURRENT_LIST_DIR}/aescrypt_cli.cpp)
target_link_libraries(aescrypt_cli PRIVATE brenox_core)
add_test(NAME db_aescrypt_interop
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/aescrypt_interop.py $<TARGET_FILE:aescrypt_cli>)
add_test(NAME db_demo_dbc_syntax
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/demo_dbc_check.py
                 ${PROJECT_SOURCE_DIR}/sim/assets/demo_can.dbc)
