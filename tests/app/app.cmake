# Qt Test suites of the application, run on the offscreen platform. Under the sanitizers, the
# system OpenSSL's lifetime allocations made when Qt loads its TLS backend are not ours to free.
set(brenox_qt_test_env "QT_QPA_PLATFORM=offscreen"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan_qt.supp")

# brenox_add_qt_test(test_<name> <source> <timeout seconds>)
function(brenox_add_qt_test name source timeout)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${source})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE brenox_app Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${brenox_qt_test_env}" TIMEOUT ${timeout})
endfunction()

brenox_add_qt_test(test_app_shell app_shell_test.cpp 120)
brenox_add_qt_test(test_home_page home_page_test.cpp 120)
brenox_add_qt_test(test_node_list_dialog node_list_dialog_test.cpp 120)
brenox_add_qt_test(test_database_import database_import_test.cpp 300)
target_compile_definitions(test_database_import PRIVATE
    BRENOX_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data"
    BRENOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
brenox_add_qt_test(test_database_select database_select_test.cpp 120)
brenox_add_qt_test(test_assignment_page assignment_page_test.cpp 120)
# The cards page against the simulated box over loopback TCP.
brenox_add_qt_test(test_cards_page cards_page_test.cpp 120)
target_compile_definitions(test_cards_page PRIVATE
    ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
    BRENOX_DEMO_DBC="${PROJECT_SOURCE_DIR}/sim/assets/demo_can.dbc")
add_dependencies(test_cards_page zurazazur-sim)
brenox_add_qt_test(test_live_hub live_hub_test.cpp 120)
brenox_add_qt_test(test_dialog_theme dialog_theme_test.cpp 300)
# The trace sheet against the simulated box, and offline for trace files.
brenox_add_qt_test(test_trace_sheet trace_sheet_test.cpp 180)
target_compile_definitions(test_trace_sheet PRIVATE
    ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
    BRENOX_DEMO_DBC="${PROJECT_SOURCE_DIR}/sim/assets/demo_can.dbc")
add_dependencies(test_trace_sheet zurazazur-sim)
# The diagnose screens against the simulated box's ECU.
brenox_add_qt_test(test_diagnostics diagnostics_test.cpp 120)
target_compile_definitions(test_diagnostics PRIVATE ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>")
add_dependencies(test_diagnostics zurazazur-sim)
# The credential store: the memory fallback, and the keychain store without a secret service.
brenox_add_qt_test(test_credential_store credential_store_test.cpp 60)
# The MQTT bridge and the local server: a mosquitto broker started by the test, the simulator,
# headless Brenox processes and this process subscribing.
brenox_add_qt_test(test_net_services net_services_test.cpp 120)
target_compile_definitions(test_net_services PRIVATE
    ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
    BRENOX_APP_PATH="$<TARGET_FILE:brenox>")
add_dependencies(test_net_services zurazazur-sim brenox)
# The chart page, the dashboard and the value chart against the simulated box.
brenox_add_qt_test(test_charts charts_test.cpp 180)
target_link_libraries(test_charts PRIVATE Qt6::Charts)
target_compile_definitions(test_charts PRIVATE
    ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
    BRENOX_DEMO_DBC="${PROJECT_SOURCE_DIR}/sim/assets/demo_can.dbc")
add_dependencies(test_charts zurazazur-sim)
# Firmware flash against the simulated box and the application update against a local server.
brenox_add_qt_test(test_maintenance maintenance_test.cpp 180)
target_compile_definitions(test_maintenance PRIVATE
    ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
    BRENOX_SIGN_TOOL="$<TARGET_FILE:brenox-sign>")
add_dependencies(test_maintenance zurazazur-sim brenox-sign)
# The preferences page, the box Wi-Fi dialog and the settings file, offscreen.
brenox_add_qt_test(test_preferences preferences_test.cpp 120)
# Secrets: a broker that wants a password, the page and a headless logger handing it over, and
# old pass phrases leaving the settings file.
brenox_add_qt_test(test_secrets secrets_test.cpp 180)
target_compile_definitions(test_secrets PRIVATE
    ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
    BRENOX_APP_PATH="$<TARGET_FILE:brenox>")
add_dependencies(test_secrets zurazazur-sim brenox)
# The link as a real box behaves (quiet bus, a box that restarts, a dropped link) against the
# simulated box.
brenox_add_qt_test(test_box_link box_link_test.cpp 180)
target_compile_definitions(test_box_link PRIVATE
    ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
    BRENOX_DEMO_DBC="${PROJECT_SOURCE_DIR}/sim/assets/demo_can.dbc")
add_dependencies(test_box_link zurazazur-sim)
# What a user sees of the window: texts, theme, menu, keys, wheel, cards strip and coding read,
# against a stand-in box and the simulated box. "Help" finds the guide beside the program.
brenox_add_qt_test(test_window window_test.cpp 180)
target_link_libraries(test_window PRIVATE Qt6::Charts)
target_compile_definitions(test_window PRIVATE
    ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
    BRENOX_DEMO_DBC="${PROJECT_SOURCE_DIR}/sim/assets/demo_can.dbc")
add_dependencies(test_window zurazazur-sim)
add_custom_command(TARGET test_window POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/docs/user-guide.md
            $<TARGET_FILE_DIR:test_window>/user-guide.md)
