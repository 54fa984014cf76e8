target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/trace_row.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_load.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interchange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/candump.cpp
    ${CMAKE_CURRENT_LIST_DIR}/asc.cpp
)
