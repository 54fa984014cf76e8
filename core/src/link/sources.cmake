target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/box_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_request.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reconnect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/envelope.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_scan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_stream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_sync.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_check.cpp
)
