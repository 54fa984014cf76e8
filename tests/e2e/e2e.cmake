# End-to-end tests against the zurazazur-sim executable (real sockets on 127.0.0.1 and a real
# pseudo-terminal) and in-process tests of the box state machine.
function(brenox_add_e2e_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE brenox_sim GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/core)
    target_compile_definitions(${name} PRIVATE ZURAZAZUR_SIM_PATH="$<TARGET_FILE:zurazazur-sim>"
        BRENOX_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
        BRENOX_SIM_ASSETS_DIR="${PROJECT_SOURCE_DIR}/sim/assets")
    add_dependencies(${name} zurazazur-sim)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60)
endfunction()

brenox_add_e2e_test(test_sim_e2e ${CMAKE_CURRENT_LIST_DIR}/sim_e2e_test.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/sim_faults_test.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/sim_inputs_test.cpp)
brenox_add_e2e_test(test_sim_box ${CMAKE_CURRENT_LIST_DIR}/sim_box_test.cpp)
