target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/envelope.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_scan.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_stream.cpp
)
