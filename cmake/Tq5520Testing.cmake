# Shared by the tests beside each library.
include(GoogleTest)

# What the ThreadSanitizer and fuzz runs of scripts/test build.
add_custom_target(threads_all)
add_custom_target(fuzz_all)

# tq5520_add_test(<name> [CORE] SOURCES <files...> LIBS <targets...> [LABELS <label>])
# The test main runs the tests inside a QApplication on the offscreen
# platform, or with CORE inside a QCoreApplication, with no display platform
# at all. The only environment a test needs is the leak suppressions for what
# Qt keeps to the end. On Windows there is no Qt: a plain main, and the tests
# are listed when CTest runs, under Wine.
function(tq5520_add_test name)
    cmake_parse_arguments(ARG "CORE" "LABELS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(WIN32)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tq5520_plaintestmain)
        set(properties TIMEOUT 300 RESOURCE_LOCK wine)
        if(ARG_LABELS)
            list(APPEND properties LABELS ${ARG_LABELS})
        endif()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
        return()
    endif()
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
    # Programs under Wine share one Wine server, which mapping a port restarts:
    # one such test at a time, also under ctest -j.
    if(ARG_LABELS STREQUAL "wine")
        list(APPEND properties RESOURCE_LOCK wine)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# tq5520_add_fuzz_replay_test(<name> SOURCES <files...> LIBS <targets...>)
# A test, in every build, that puts the corpus and regressions folders of the
# fuzz target in fuzz/ through the fuzz target's checks (FUZZ_INPUT_FOLDERS).
function(tq5520_add_fuzz_replay_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    tq5520_add_test(${name} CORE SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
    target_include_directories(${name} PRIVATE fuzz)
    target_compile_definitions(${name} PRIVATE
        FUZZ_INPUT_FOLDERS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus:${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions")
endfunction()

# Listed among a test's sources, this gives the whole test process a port
# folder of its own.
set(TQ5520_PORT_FOLDER_ENVIRONMENT ${PROJECT_SOURCE_DIR}/tests/support/PortFolderEnvironment.cpp)

# tq5520_add_fuzz_target(<name> SOURCES <files...> [LIBS <targets...>] [OPTIONS <fuzzer options...>])
# A libFuzzer target (built only with -DTQ5520_FUZZ=ON and clang, with
# AddressSanitizer and UBSan), part of fuzz_all, and a CTest test labelled
# fuzz that runs it for 20 seconds over the corpus and regressions folders
# beside it. New inputs go to the build folder; the committed ones are only
# read. The code under test is listed among the sources, so that the fuzzer
# sees its branches.
function(tq5520_add_fuzz_target name)
    if(NOT TQ5520_FUZZ)
        return()
    endif()
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(WARNING "TQ5520_FUZZ needs clang; ${name} is left out")
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;OPTIONS" ${ARGN})
    set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${flags})
    target_link_options(${name} PRIVATE ${flags})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_dependencies(fuzz_all ${name})

    set(found ${CMAKE_CURRENT_BINARY_DIR}/found)
    file(MAKE_DIRECTORY ${found})
    add_test(NAME ${name}
        COMMAND ${name} -max_total_time=20 -timeout=10 -print_final_stats=1 ${ARG_OPTIONS}
                -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/
                ${found} ${CMAKE_CURRENT_SOURCE_DIR}/corpus ${CMAKE_CURRENT_SOURCE_DIR}/regressions
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES
        LABELS fuzz
        TIMEOUT 180
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endfunction()
