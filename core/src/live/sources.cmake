target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/trace_row.cpp
)
