brenox_add_core_test(test_maint
    ${CMAKE_CURRENT_LIST_DIR}/firmware_signature_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flash_sequence_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/work_folder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preferences_test.cpp)
# The signing program as the application runs it.
add_test(NAME test_sign_tool COMMAND ${CMAKE_CURRENT_LIST_DIR}/sign_tool_test.sh $<TARGET_FILE:brenox-sign>)
brenox_add_core_test(test_wlan_join ${CMAKE_CURRENT_LIST_DIR}/wlan_join_test.cpp)
target_link_libraries(test_wlan_join PRIVATE brenox_platform)
# A shared settings file checked and applied without a window.
add_test(NAME settings_tool
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/settings_tool_test.sh $<TARGET_FILE:brenox-tool>)
