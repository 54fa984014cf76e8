target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/console.cpp
    ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/calendar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_text_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ordered_json.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_advice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_platform.cpp
)
