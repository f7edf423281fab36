# ov_add_test(NAME name SOURCES ... LIBS ... [QT_MAIN] [LABELS ...] [ENV ...])
# A GoogleTest program run through CTest. Tests run headless (offscreen Qt) and each gets a
# private XDG runtime folder, so two tests never meet in each other's published windows.
# QT_MAIN: the shared main that makes the offscreen QApplication first (tests that show windows).
function(ov_add_test)
  cmake_parse_arguments(T "QT_MAIN" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT OV_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  # Every test may use the platform's test doubles and window helpers (ovtesting).
  if(T_QT_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ovtest_main ovtesting GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ovtesting GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(runtime_dir ${CMAKE_BINARY_DIR}/runtime/${T_NAME})
  file(MAKE_DIRECTORY ${runtime_dir})
  file(CHMOD ${CMAKE_BINARY_DIR}/runtime ${runtime_dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  if(OV_SANITIZE STREQUAL "address")
    # Through the wrapper that tells LeakSanitizer's own rare crash at exit from a failing program.
    add_test(NAME ${T_NAME} COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-test $<TARGET_FILE:${T_NAME}>
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${runtime_dir};OV_SOURCE_DIR=${PROJECT_SOURCE_DIR};OV_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${T_ENV}")
endfunction()

# ov_add_bench(NAME name SOURCES ... LIBS ...)
function(ov_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT OV_BENCH)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# ov_fuzz_core(target): code that fuzz targets drive gets libFuzzer's coverage instrumentation, so
# the fuzzer is guided by the paths it takes there and not only by its harness file.
function(ov_fuzz_core target)
  if(OV_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# ov_add_fuzz(NAME name SOURCES ... LIBS ...): a libFuzzer target (OV_FUZZ builds; scripts/fuzz
# builds and runs every one of them). In the test build the same entry point gets a main that
# replays the inputs kept in corpus/<name> beside the target's source (seeds and the inputs that
# once crashed it), as a test of the same name: the targets keep compiling and their findings stay
# mended.
function(ov_add_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(OV_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY OV_FUZZ_TARGETS ${F_NAME})
  elseif(OV_TESTS)
    add_executable(${F_NAME} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/platform/fuzz/ReplayMain.cpp)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
    if(OV_SANITIZE STREQUAL "address")
      add_test(NAME ${F_NAME} COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-test $<TARGET_FILE:${F_NAME}> ${corpus}
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    else()
      add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${corpus} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    endif()
    set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 300 LABELS fuzz
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/runtime/${F_NAME}")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/runtime/${F_NAME})
    file(CHMOD ${CMAKE_BINARY_DIR}/runtime/${F_NAME} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endif()
endfunction()
