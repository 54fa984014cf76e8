target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/trace_row.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bus_statistics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/value_statistics.cpp
)
