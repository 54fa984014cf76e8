target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/preferences.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_import.cpp
    ${CMAKE_CURRENT_LIST_DIR}/work_folder.cpp
)
