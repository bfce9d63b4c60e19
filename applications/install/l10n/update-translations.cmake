# Brings the translation sources up to date with the texts of the code:
#   cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<top> -DLIST_FILE=<file> -DLOCALES=de_DE,fr_FR
#         -P update-translations.cmake
# updates setup.<locale>.ts beside this script for each locale (the target
# installl10n_update runs it). New texts come in unfinished,
# texts that left the code are dropped.
#
# The inputs are the compiled classes (every library folder, the setup
# plug-in, the application), the compiled-in forms and scripts; tests,
# fuzz targets and benchmarks stay out.
foreach(variable LUPDATE SOURCE_DIR LIST_FILE LOCALES)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

file(GLOB sources
    ${SOURCE_DIR}/libraries/*/*.cpp ${SOURCE_DIR}/libraries/*/*.h
    ${SOURCE_DIR}/plugins/setup/core/*.cpp ${SOURCE_DIR}/plugins/setup/core/*.h
    ${SOURCE_DIR}/plugins/setup/handlers/*.cpp ${SOURCE_DIR}/plugins/setup/handlers/*.h
    ${SOURCE_DIR}/plugins/setup/pages/*.cpp ${SOURCE_DIR}/plugins/setup/pages/*.h
    ${SOURCE_DIR}/applications/install/*.cpp ${SOURCE_DIR}/applications/install/*.h)
file(GLOB_RECURSE resources
    ${SOURCE_DIR}/applications/install/appresources/*.ui
    ${SOURCE_DIR}/applications/install/appresources/*.js
    ${SOURCE_DIR}/libraries/plugin/*.ui ${SOURCE_DIR}/libraries/ui/*.ui ${SOURCE_DIR}/plugins/setup/pages/*.ui)
list(FILTER resources EXCLUDE REGEX "/tests/")
list(APPEND sources ${resources})
list(SORT sources)
string(REPLACE ";" "\n" lines "${sources}")
file(WRITE ${LIST_FILE} "${lines}\n")

string(REPLACE "," ";" locales "${LOCALES}")
foreach(locale ${locales})
    set(ts ${CMAKE_CURRENT_LIST_DIR}/setup.${locale}.ts)
    execute_process(
        COMMAND ${LUPDATE} -silent -locations none -no-obsolete -source-language en_US
                -target-language ${locale} @${LIST_FILE} -ts ${ts}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "lupdate failed for ${ts}")
    endif()
endforeach()
