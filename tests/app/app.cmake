# Qt Test suites of the application, run on the offscreen platform. Under the sanitizers, the
# system OpenSSL's lifetime allocations made when Qt loads its TLS backend are not ours to free.
set(brenox_qt_test_env "QT_QPA_PLATFORM=offscreen"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan_qt.supp")
add_executable(test_app_shell ${CMAKE_CURRENT_LIST_DIR}/app_shell_test.cpp)
set_target_properties(test_app_shell PROPERTIES AUTOMOC ON)
target_link_libraries(test_app_shell PRIVATE brenox_app Qt6::Test)
add_test(NAME test_app_shell COMMAND test_app_shell)
set_tests_properties(test_app_shell PROPERTIES ENVIRONMENT "${brenox_qt_test_env}" TIMEOUT 120)

add_executable(test_home_page ${CMAKE_CURRENT_LIST_DIR}/home_page_test.cpp)
set_target_properties(test_home_page PROPERTIES AUTOMOC ON)
target_link_libraries(test_home_page PRIVATE brenox_app Qt6::Test)
add_test(NAME test_home_page COMMAND test_home_page)
set_tests_properties(test_home_page PROPERTIES ENVIRONMENT "${brenox_qt_test_env}" TIMEOUT 120)

add_executable(test_node_list_dialog ${CMAKE_CURRENT_LIST_DIR}/node_list_dialog_test.cpp)
set_target_properties(test_node_list_dialog PROPERTIES AUTOMOC ON)
target_link_libraries(test_node_list_dialog PRIVATE brenox_app Qt6::Test)
add_test(NAME test_node_list_dialog COMMAND test_node_list_dialog)
set_tests_properties(test_node_list_dialog PROPERTIES ENVIRONMENT "${brenox_qt_test_env}" TIMEOUT 120)

add_executable(test_database_import ${CMAKE_CURRENT_LIST_DIR}/database_import_test.cpp)
set_target_properties(test_database_import PROPERTIES AUTOMOC ON)
target_link_libraries(test_database_import PRIVATE brenox_app Qt6::Test)
target_compile_definitions(test_database_import PRIVATE
    BRENOX_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data")
add_test(NAME test_database_import COMMAND test_database_import)
set_tests_properties(test_database_import PROPERTIES ENVIRONMENT "${brenox_qt_test_env}" TIMEOUT 300)

add_executable(test_database_select ${CMAKE_CURRENT_LIST_DIR}/database_select_test.cpp)
set_target_properties(test_database_select PROPERTIES AUTOMOC ON)
target_link_libraries(test_database_select PRIVATE brenox_app Qt6::Test)
add_test(NAME test_database_select COMMAND test_database_select)
set_tests_properties(test_database_select PROPERTIES ENVIRONMENT "${brenox_qt_test_env}" TIMEOUT 120)
