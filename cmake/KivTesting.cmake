# kiv_add_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <s>] [LABELS <l...>])
#
# Builds a Qt Test executable and registers it with CTest, labelled "unit"
# unless LABELS names others: "e2e" for the runs of the real installer on a
# private X server, "fuzz" for the fuzz tests. `ctest -L unit` runs the
# quick ones. Every run goes
# through kiv-test-env.sh, which gives the test a fresh temporary HOME,
# XDG_CONFIG_HOME, XDG_CONFIG_DIRS and TMPDIR and the offscreen platform,
# so no test touches the real settings store.
#
# Every test links the same Qt modules and reuses one precompiled header of
# Qt Test and the widget headers, built once by kiv_test_pch: compiling the
# Qt headers again for each test would take most of the build's time. Every
# test also links kivtestsupport (libraries/base/tests/support), the helpers
# the tests of all libraries share, and finds its headers.
set(KIV_TEST_ENV ${CMAKE_CURRENT_LIST_DIR}/kiv-test-env.sh)
set(KIV_TEST_QT Qt5::Test Qt5::Widgets Qt5::Script)

if(BUILD_TESTING)
    set(pch_source ${CMAKE_BINARY_DIR}/kiv_test_pch.cpp)
    if(NOT EXISTS ${pch_source})
        file(WRITE ${pch_source} "// The precompiled header of the tests.\n")
    endif()
    add_library(kiv_test_pch OBJECT ${pch_source})
    target_link_libraries(kiv_test_pch PRIVATE ${KIV_TEST_QT})
    # Test code needs no heavy optimisation; the code under test keeps its own.
    target_compile_options(kiv_test_pch PRIVATE $<$<CONFIG:Release>:-O1>)
    target_precompile_headers(kiv_test_pch PRIVATE <QtTest/QtTest> <QtWidgets/QtWidgets>)
endif()

function(kiv_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${KIV_TEST_QT} ${T_LIBS} kivtestsupport)
    target_precompile_headers(${name} REUSE_FROM kiv_test_pch)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
    # The tests include their moc files; the generated collection is empty.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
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
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
endfunction()
