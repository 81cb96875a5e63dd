# lumora_add_test(NAME SOURCES ... LIBS ... [GUI] [WEB] [XVFB] [LABELS ...] [TIMEOUT s])
#
# One Qt Test executable, registered with ctest. Each test gets its own empty HOME
# (the data directory ~/.Lumora is built from it), the offscreen platform, and for
# web views the switch that lets the web engine run as root under the test runner.
# XVFB runs the test under xvfb-run where offscreen is not enough. A test is
# labelled with its folder's name (or LABELS); GUI adds the label "gui" for the
# tests that build widgets, so that `ctest -L gui` or `ctest -LE gui` picks them.
find_program(XVFB_RUN xvfb-run)

# Under LUMORA_SANITIZE: leaks are errors, undefined behaviour ends the test with
# its stack, and tests/lsan.supp names the third-party libraries whose leaks are
# not ours.
# Web tests: Chromium inside the web engine frees some objects through a base
# class of another size, which ASan would stop at, so that one check is off
# there. Under Xvfb, Mesa's GL driver is unloaded before the leak check, and
# what it never freed would show without a library name to suppress: web tests
# paint with Qt Quick's software back end and leave GL to the X server
# (indirect), so the driver never enters the test or the program it starts. Other
# Xvfb tests leave GL to the X server the same way.
set(LUMORA_ASAN_OPTIONS "detect_leaks=1")
set(LUMORA_ASAN_WEB_OPTIONS "detect_leaks=1:new_delete_type_mismatch=0")
set(LUMORA_SANITIZER_ENV
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(lumora_add_test name)
  cmake_parse_arguments(T "GUI;WEB;XVFB;QUICK" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/testhome.cpp)
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    LUMORA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LUMORA_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")

  set(home ${CMAKE_BINARY_DIR}/test-homes/${name})
  set(cmd $<TARGET_FILE:${name}>)
  if(T_XVFB AND XVFB_RUN)
    set(cmd ${XVFB_RUN} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${name}>)
  endif()
  # A fresh HOME for every run: the wrapper empties it and runs the test inside it.
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-test.sh ${home} ${cmd})
  # No session bus here: without an address libdbus (through SDL) forks
  # dbus-launch from a threaded process, whose child can hang in malloc.
  set(env "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/lumora-test-bus")
  if(NOT (T_XVFB AND XVFB_RUN))
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(T_WEB)
    list(APPEND env "QTWEBENGINE_DISABLE_SANDBOX=1" "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
  endif()
  if(LUMORA_SANITIZE)
    list(APPEND env ${LUMORA_SANITIZER_ENV})
    if(T_WEB)
      # A web test that also shows a Qt Quick scene (the player in a tab) takes
      # full stacks too, for the pixmap cache's suppression.
      set(web_options "${LUMORA_ASAN_WEB_OPTIONS}")
      if(T_QUICK)
        string(APPEND web_options ":fast_unwind_on_malloc=0")
      endif()
      list(APPEND env "ASAN_OPTIONS=${web_options}" "QT_QUICK_BACKEND=software"
                      "LIBGL_ALWAYS_INDIRECT=1")
    else()
      if(T_QUICK)
        # Qt Quick scenes in widgets: the software scene graph (indirect GL gives
        # no RHI for the widget's flush), and full stacks so that Qt Quick's
        # process-long pixmap cache is matched by its suppression.
        list(APPEND env "ASAN_OPTIONS=${LUMORA_ASAN_OPTIONS}:fast_unwind_on_malloc=0"
                        "QT_QUICK_BACKEND=software")
      else()
        list(APPEND env "ASAN_OPTIONS=${LUMORA_ASAN_OPTIONS}")
      endif()
      # Widgets shown under Xvfb load Mesa's GL driver for the window too.
      if(T_XVFB AND XVFB_RUN)
        list(APPEND env "LIBGL_ALWAYS_INDIRECT=1")
      endif()
    endif()
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(NOT T_LABELS)
    get_filename_component(T_LABELS ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  endif()
  if(T_GUI)
    list(APPEND T_LABELS gui)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
