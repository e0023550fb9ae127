# quorvella_add_test(<name> SOURCES ... [LIBRARIES ...] [LABELS ...] [ENVIRONMENT ...] [WRAPPER ...])
# Builds one Qt Test executable and registers it with CTest. Every test runs headless; WRAPPER
# prefixes the command (for example a private session bus). Tiers: unit (the default: no web
# engine, no bus, no other program), qml (quorvella_add_qml_test in tests/Support) and e2e (real
# processes, web engine, bus, keyring). A test with a WRAPPER is e2e.

# Seconds a test may run before CTest stops it: what a busy machine needs, with room. scripts/memcheck
# sets a longer one for its run, since valgrind makes every test many times slower.
set(QUORVELLA_TEST_TIMEOUT 300 CACHE STRING "Seconds a test may run before CTest stops it")

function(quorvella_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT;WRAPPER" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBRARIES})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    if(T_WRAPPER AND NOT "e2e" IN_LIST T_LABELS)
        message(FATAL_ERROR "${name}: a test on a private bus or keyring is labelled e2e")
    endif()
    add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT ${QUORVELLA_TEST_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QML_DISABLE_DISK_CACHE=1;${T_ENVIRONMENT}")
endfunction()
