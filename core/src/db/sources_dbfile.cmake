# Database file (AES Crypt around JSON), view model, database lists and the parse worker.
target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../crypto/aescrypt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/json_members.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/database_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selected_database.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parse_worker.cpp
)
