# Shared by the tests beside each library.
include(GoogleTest)

# What the ThreadSanitizer and fuzz runs of scripts/test build.
add_custom_target(threads_all)
add_custom_target(fuzz_all)

# tq5520_add_test(<name> [CORE] SOURCES <files...> LIBS <targets...> [LABELS <label>])
# The test main runs the tests inside a QApplication on the offscreen
# platform, or with CORE inside a QCoreApplication, with no display platform
# at all. The only environment a test needs is the leak suppressions for what
# Qt keeps to the end.
function(tq5520_add_test name)
    cmake_parse_arguments(ARG "CORE" "LABELS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_CORE)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tq5520_coretestmain)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tq5520_testmain)
    endif()
    set(properties
        TIMEOUT 300
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
    if(ARG_LABELS)
        list(APPEND properties LABELS ${ARG_LABELS})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# Listed among a test's sources, this gives the whole test process a port
# folder of its own.
set(TQ5520_PORT_FOLDER_ENVIRONMENT ${PROJECT_SOURCE_DIR}/tests/support/PortFolderEnvironment.cpp)
