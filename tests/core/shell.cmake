brenox_add_core_test(test_shell
    ${CMAKE_CURRENT_LIST_DIR}/app_theme_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/home_frame_test.cpp
)
