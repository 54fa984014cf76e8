# Rules of the import and selection screens.
target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/database_import.cpp
)
