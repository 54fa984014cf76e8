target_sources(brenox_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/coding_params.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iso_tp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iso_tp_request.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uds_catalogue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uds_exchange.cpp
)
