# ov_add_test(NAME name SOURCES ... LIBS ... [PROGRAM program] [QT_MAIN] [LABELS ...] [ENV ...] [TIMEOUT s])
# A GoogleTest program run through CTest. Tests run headless (offscreen Qt) and each gets a
# private XDG runtime folder, so two tests never meet in each other's published windows, and a
# private XDG config folder, so no test writes the user's own settings (the grids' layouts).
# QT_MAIN: the shared main that makes the offscreen QApplication first (tests that show windows).
# PROGRAM: the test's source file goes into that program, with the other files of its folder that
# name it, instead of a program of its own: they compile together (a unity build, so the headers
# they share are read once a unit) and link once. The CTest test `name` still runs only the tests
# of its file, in a process of its own; the CTest test `program` fails when the program holds a
# test that none of its files' CTest tests runs. Files of one program share their libraries,
# their main and every file-local name of their unit (a helper two files need goes in a shared
# header; one a file keeps to itself gets a name of its own). A file that changes what a whole
# process sees (a global test environment, a main of its own) or must not have another file's
# library in its process gets a program of its own.
function(ov_add_test)
  cmake_parse_arguments(T "QT_MAIN" "NAME;TIMEOUT;PROGRAM" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT OV_TESTS)
    return()
  endif()
  if(T_PROGRAM)
    ov_test_program_add(${T_PROGRAM} "${T_QT_MAIN}" "${T_SOURCES}" "${T_LIBS}")
    set(target ${T_PROGRAM})
    set(sources ${T_SOURCES})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "ov_add_test(${T_NAME}): a test in a shared program has one source file")
    endif()
    get_filename_component(file ${sources} NAME)
    set(args --test_file=${file})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
    set_property(TARGET ${T_NAME} PROPERTY OV_TEST_CODE ON)
    # Every test may use the platform's test doubles and window helpers (ovtesting).
    if(T_QT_MAIN)
      target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ovtest_main ovtesting GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ovtesting GTest::gtest GTest::gmock GTest::gtest_main)
    endif()
    set(target ${T_NAME})
    set(args "")
  endif()
  # Five minutes: a program that starts the engine and ovsim's servers takes half a minute on a
  # quick machine and four times that on a loaded two-core one, where a tighter limit fails it
  # for being slow rather than for hanging.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The web pages' engine (Chromium) will not start its sandbox as root, and a program that opens a
  # page then ends at once: the tests turn that sandbox off themselves, so a test runs the same
  # from scripts/test or from a plain ctest in the build folder.
  set(web_pages "QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
  set(runtime_dir ${CMAKE_BINARY_DIR}/runtime/${T_NAME})
  file(MAKE_DIRECTORY ${runtime_dir})
  file(CHMOD ${CMAKE_BINARY_DIR}/runtime ${runtime_dir} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  ov_test_command(command ${target} ${args})
  add_test(NAME ${T_NAME} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${web_pages};XDG_RUNTIME_DIR=${runtime_dir};XDG_CONFIG_HOME=${runtime_dir}/config;OV_SOURCE_DIR=${PROJECT_SOURCE_DIR};OV_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${T_ENV}")
endfunction()

# The command that runs test program `target` with `args` for CTest: in the AddressSanitizer build
# through the wrapper that tells LeakSanitizer's own rare crash at exit from a failing program.
function(ov_test_command out target)
  if(OV_SANITIZE STREQUAL "address")
    set(${out} ${PROJECT_SOURCE_DIR}/scripts/run-test $<TARGET_FILE:${target}> ${ARGN} PARENT_SCOPE)
  else()
    set(${out} $<TARGET_FILE:${target}> ${ARGN} PARENT_SCOPE)
  endif()
endfunction()

# ov_test_program_add(program qt_main sources libs): a test file joins `program` (made by the
# first file that names it; see ov_add_test's PROGRAM).
function(ov_test_program_add program qt_main sources libs)
  if(NOT TARGET ${program})
    add_executable(${program})
    set_property(TARGET ${program} PROPERTY OV_TEST_CODE ON)
    set_property(TARGET ${program} PROPERTY OV_TEST_QT_MAIN "${qt_main}")
    # Sixteen files a unit, as the product's libraries (CMAKE_UNITY_BUILD_BATCH_SIZE).
    set_property(TARGET ${program} PROPERTY UNITY_BUILD ON)
    if(qt_main)
      target_link_libraries(${program} PRIVATE ovtest_main ovtesting GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${program} PRIVATE ovtest_plain_main ovtesting GTest::gtest GTest::gmock)
    endif()
    ov_test_command(command ${program}
                    "--check_test_files=$<JOIN:$<TARGET_PROPERTY:${program},OV_TEST_FILES>,$<COMMA>>")
    add_test(NAME ${program} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${program} PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  get_target_property(program_qt_main ${program} OV_TEST_QT_MAIN)
  if(NOT "${program_qt_main}" STREQUAL "${qt_main}")
    message(FATAL_ERROR "${program}: its tests all take the shared window main (QT_MAIN) or none does")
  endif()
  target_sources(${program} PRIVATE ${sources})
  target_link_libraries(${program} PRIVATE ${libs})
  foreach(src ${sources})
    if(src MATCHES "\\.cpp$")
      get_filename_component(file ${src} NAME)
      set_property(TARGET ${program} APPEND PROPERTY OV_TEST_FILES ${file})
    endif()
  endforeach()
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
    # The replaying main, compiled once for every target.
    if(NOT TARGET ovfuzz_replay_main)
      add_library(ovfuzz_replay_main STATIC ${PROJECT_SOURCE_DIR}/platform/fuzz/ReplayMain.cpp)
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} ovfuzz_replay_main)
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

# The build's targets of `dir` and of every folder below it, in `out`.
function(ov_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    ov_targets_below(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# ov_moc_where_needed(dir): AUTOMOC on the targets below `dir` whose own sources (or the header
# beside a source) declare a Qt meta-object, and only on them. Called once all targets exist, so a
# class that gains Q_OBJECT needs no CMake line; the rest of the build pays no moc step.
function(ov_moc_where_needed dir)
  ov_targets_below(${dir} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    set(files "")
    foreach(src ${sources})
      if(src MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
      list(APPEND files ${path})
      if(path MATCHES "\\.cpp$")
        string(REGEX REPLACE "\\.cpp$" ".h" header ${path})
        list(APPEND files ${header})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    foreach(file ${files})
      if(EXISTS ${file})
        file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(hits)
          set_property(TARGET ${t} PROPERTY AUTOMOC ON)
          break()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# ov_tests_unoptimised(dir): in the checked builds, test code compiles at -O0 (after the build's
# -O1, so it wins): the tests' own files, mostly GoogleTest and gmock templates, compile about a
# third faster so, and what they check runs in the libraries, which stay at -O1. Test code is what
# ov_add_test builds and every program of a `tests` folder (helpers, test peers).
function(ov_tests_unoptimised dir)
  if(OV_SANITIZE STREQUAL "")
    return()
  endif()
  ov_targets_below(${dir} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(test_code ${t} OV_TEST_CODE)
    get_target_property(source_dir ${t} SOURCE_DIR)
    # Matched below the tree's top only: a clone under a folder named `tests` is no test code.
    file(RELATIVE_PATH source_dir ${PROJECT_SOURCE_DIR} ${source_dir})
    if(test_code OR (type STREQUAL "EXECUTABLE" AND source_dir MATCHES "(^|/)tests(/|$)"))
      target_compile_options(${t} PRIVATE -O0)
    endif()
  endforeach()
endfunction()

# ov_unity_in_checked_builds(target...): unity builds of the named targets in the checked builds
# (release and benchmark builds compile file by file, so what a benchmark measures does not depend
# on which files share a unit; OV_UNITY_IN_RELEASE makes a release build that only checks that
# everything compiles take the unity builds too).
function(ov_unity_in_checked_builds)
  if(NOT OV_UNITY OR (OV_SANITIZE STREQUAL "" AND NOT OV_UNITY_IN_RELEASE))
    return()
  endif()
  foreach(t ${ARGN})
    if(TARGET ${t})
      set_property(TARGET ${t} PROPERTY UNITY_BUILD ON)
    endif()
  endforeach()
endfunction()

# ov_unity_skip(dir file...): files of the folder `dir` (from the top of the tree) that a unity
# build compiles alone.
function(ov_unity_skip dir)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/${dir}/ OUTPUT_VARIABLE files)
  set_source_files_properties(${files} DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# ov_add_bitmaps(target resource_name <qt_add_resources' arguments>)
# A library's own bitmaps, compiled in as they are stored. Their PNGs hold uncompressed rows
# (scripts/store-png): libpng inflates a PNG a row at a time, and a button's short rows take
# zlib's slow path before the first frame. Compressed by rcc, they would be inflated again whole.
# A macro, so that OUTPUT_TARGETS' variable is set where it is called.
macro(ov_add_bitmaps target name)
  qt_add_resources(${target} ${name} OPTIONS --no-compress ${ARGN})
endmacro()

# ov_pem_key(out file): the key a PEM file holds, as its label and its Base64 body with every blank
# and line end taken out ("PUBLIC KEY:MCow..."); empty when the file holds no whole PEM block. Two
# files of the same key give the same text whatever their line ends, wrapping, trailing lines or
# words before the block, as the programs' PEM reader reads them alike.
function(ov_pem_key out file)
  file(READ "${file}" pem)
  set(key "")
  if(pem MATCHES "-----BEGIN ([A-Z0-9 ]+)-----([^-]*)-----END ([A-Z0-9 ]+)-----")
    set(label "${CMAKE_MATCH_1}")
    set(body "${CMAKE_MATCH_2}")
    if(label STREQUAL CMAKE_MATCH_3)
      string(REGEX REPLACE "[ \t\r\n]" "" body "${body}")
      set(key "${label}:${body}")
    endif()
  endif()
  set(${out} "${key}" PARENT_SCOPE)
endfunction()
