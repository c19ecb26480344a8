# The limits every test runs under, and the share of generated inputs the
# tests run in this tree.
#
# CTest ends a test after TOVANIC_TEST_TIMEOUT seconds; Qt Test's watchdog
# ends a test after one of its functions has run TOVANIC_TEST_FUNCTION_TIMEOUT
# seconds, so that a forgotten modal box fails the test instead of hanging it.
# Each test is sized to take at most a quarter of both on a two-core machine,
# in every tree.
set(TOVANIC_TEST_TIMEOUT 120)
set(TOVANIC_TEST_FUNCTION_TIMEOUT 60)

# Tests that loop over generated inputs run all of them in a plain tree and
# one in TOVANIC_TEST_WORK_SHARE of them under the sanitizers, which make each
# input ten to twenty times slower (compiled in as TOVANIC_TEST_WORK_SHARE).
if(TOVANIC_SANITIZE STREQUAL "")
    set(TOVANIC_TEST_WORK_SHARE 1)
else()
    set(TOVANIC_TEST_WORK_SHARE 8)
endif()

# What the sanitizers of the tree are told in every test: stop at the first
# report, and pass over what the suppression files name.
set(TOVANIC_TEST_SANITIZER_ENVIRONMENT)
if(TOVANIC_SANITIZE STREQUAL "address")
    set(TOVANIC_TEST_SANITIZER_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
        "UBSAN_OPTIONS=print_stacktrace=1"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
elseif(TOVANIC_SANITIZE STREQUAL "thread")
    set(TOVANIC_TEST_SANITIZER_ENVIRONMENT
        "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
endif()

# The platform a test runs on unless it names another: Qt's offscreen
# platform with one ordinary desktop screen, large enough for the window at
# the scale factors the tests use (the platform's own screen is 800 × 800,
# smaller than the window).
set(TOVANIC_TEST_PLATFORM "offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/desktop_screen.json")

# tovanic_test_limits(test [PLATFORM qpa] [ENVIRONMENT VAR=value ...]): runs
# the test under the limits above, on the platform above or the one given,
# with the options of the tree's sanitizers.
function(tovanic_test_limits test)
    cmake_parse_arguments(ARG "" "PLATFORM" "ENVIRONMENT" ${ARGN})
    if(NOT ARG_PLATFORM)
        set(ARG_PLATFORM ${TOVANIC_TEST_PLATFORM})
    endif()
    math(EXPR function_ms "${TOVANIC_TEST_FUNCTION_TIMEOUT} * 1000")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${TOVANIC_TEST_TIMEOUT} ENVIRONMENT
        "QT_QPA_PLATFORM=${ARG_PLATFORM};QTEST_FUNCTION_TIMEOUT=${function_ms};${TOVANIC_TEST_SANITIZER_ENVIRONMENT};${ARG_ENVIRONMENT}")
endfunction()
