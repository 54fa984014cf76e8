brenox_add_core_test(test_db_file
    ${CMAKE_CURRENT_LIST_DIR}/aescrypt_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_text_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database_selection_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selected_database_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo_assets_test.cpp
)

add_executable(aescrypt_cli ${CMAKE_CURRENT_LIST_DIR}/aescrypt_cli.cpp)
target_link_libraries(aescrypt_cli PRIVATE brenox_core)
add_test(NAME db_aescrypt_interop
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/aescrypt_interop.py $<TARGET_FILE:aescrypt_cli>)
add_test(NAME db_demo_dbc_syntax
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/demo_dbc_check.py
                 ${PROJECT_SOURCE_DIR}/sim/assets/demo_can.dbc)
add_test(NAME db_tool_show
         COMMAND brenox-tool db show ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/db/door.json.aes)
set_tests_properties(db_tool_show PROPERTIES
    PASS_REGULAR_EXPRESSION "\"node_sender\": {\n    \"291\": \"Gateway\"\n  }")
add_test(NAME db_tool_show_wrong_password
         COMMAND ${CMAKE_COMMAND} -E env BRENOX_DB_PASSWORD=wrong
                 $<TARGET_FILE:brenox-tool> db show ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/db/door.json.aes)
set_tests_properties(db_tool_show_wrong_password PROPERTIES
    PASS_REGULAR_EXPRESSION "wrong password or damaged file header")

# The tool on the demo databases: inspect, convert, show the converted file.
add_test(NAME db_tool_demo_assets
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/db_tool_test.sh $<TARGET_FILE:brenox-tool>
                 ${PROJECT_SOURCE_DIR}/sim/assets)

# The node choice of `brenox-tool db convert --nodes`.
brenox_add_core_test(test_db_convert_nodes ${CMAKE_CURRENT_LIST_DIR}/db_convert_nodes_test.cpp)
target_link_libraries(test_db_convert_nodes PRIVATE brenox_tool_nodes)

# ARXML through the bundled converter, as the application imports it.
add_test(NAME db_tool_arxml
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/arxml_tool_test.sh $<TARGET_FILE:brenox-tool>
                 ${PROJECT_SOURCE_DIR}/tests/fixtures/arxml ${PROJECT_SOURCE_DIR}/../shared/data
                 ${PROJECT_SOURCE_DIR})

# Bad sources and unwritable outputs: an error, a non-zero exit, the old database untouched.
add_test(NAME db_tool_bad_input
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/db_bad_input_test.sh $<TARGET_FILE:brenox-tool>
                 ${PROJECT_SOURCE_DIR}/sim/assets)
