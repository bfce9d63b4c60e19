# kiv_add_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [LABELS <l...>])
#
# Builds a Qt Test executable and registers it with CTest. Every run goes
# through kiv-test-env.sh, which gives the test a fresh temporary HOME,
# XDG_CONFIG_HOME, XDG_CONFIG_DIRS and TMPDIR and the offscreen platform,
# so no test touches the real settings store.
set(KIV_TEST_ENV ${CMAKE_CURRENT_LIST_DIR}/kiv-test-env.sh)

function(kiv_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
    target_compile_definitions(${name} PRIVATE
        KIV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        KIV_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    add_test(NAME ${name}
             COMMAND ${KIV_TEST_ENV} $<TARGET_FILE:${name}>
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
