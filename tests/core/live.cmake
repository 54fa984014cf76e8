brenox_add_core_test(test_live
    ${CMAKE_CURRENT_LIST_DIR}/decoding_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_dispatcher_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trace_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/live_scenario_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cards_state_test.cpp)
brenox_add_core_test(test_slot_selection
    ${CMAKE_CURRENT_LIST_DIR}/slot_selection_test.cpp)
