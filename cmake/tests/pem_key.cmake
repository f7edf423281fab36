# ov_pem_key, run with cmake -P: the same key in other spellings of its file is the same key, and
# another key or a file without one is not. -DTEST_KEY=<ovsim's test key> -DWORK_DIR=<a scratch folder>
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../OvHelpers.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(READ ${TEST_KEY} pem)
string(REGEX MATCH "-----BEGIN PUBLIC KEY-----\n([^\n]+)\n-----END PUBLIC KEY-----" block "${pem}")
set(body "${CMAKE_MATCH_1}")
if(NOT block OR NOT body)
  message(FATAL_ERROR "${TEST_KEY} is not a one-line PEM public key")
endif()
string(SUBSTRING "${body}" 0 20 head)
string(SUBSTRING "${body}" 20 -1 tail)
string(REPLACE "A" "B" otherBody "${body}")

# name, file text, whether it is the test key
set(cases
    same "${pem}" 1
    one-more-newline "${pem}\n" 1
    crlf "-----BEGIN PUBLIC KEY-----\r\n${body}\r\n-----END PUBLIC KEY-----\r\n" 1
    words-before "ovsim's key\n${pem}" 1
    rewrapped "-----BEGIN PUBLIC KEY-----\n${head}\n${tail}\n-----END PUBLIC KEY-----\n" 1
    no-final-newline "-----BEGIN PUBLIC KEY-----\n${body}\n-----END PUBLIC KEY-----" 1
    another-key "-----BEGIN PUBLIC KEY-----\n${otherBody}\n-----END PUBLIC KEY-----\n" 0
    another-label "-----BEGIN PRIVATE KEY-----\n${body}\n-----END PRIVATE KEY-----\n" 0
    empty "" 0)

ov_pem_key(testKey ${TEST_KEY})
if(NOT testKey)
  message(FATAL_ERROR "no key read from ${TEST_KEY}")
endif()
set(failed 0)
list(LENGTH cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR t "${i} + 1")
  math(EXPR e "${i} + 2")
  list(GET cases ${i} name)
  list(GET cases ${t} text)
  list(GET cases ${e} expected)
  file(WRITE ${WORK_DIR}/${name}.pem "${text}")
  ov_pem_key(key ${WORK_DIR}/${name}.pem)
  if(key STREQUAL testKey)
    set(same 1)
  else()
    set(same 0)
  endif()
  if(NOT same EQUAL expected)
    message(SEND_ERROR "${name}: read as the test key: ${same}, expected ${expected}")
    set(failed 1)
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(failed)
  message(FATAL_ERROR "ov_pem_key failed")
endif()
