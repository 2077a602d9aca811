# ctest script: PROGRAM run with ARGS must print a sanitizer report and end
# with a failure exit; a report that is only printed would let its test pass.
#   cmake -DPROGRAM=path "-DARGS=a;b" -P ExpectSanitizerFailure.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${out}${err}" MATCHES "runtime error:")
  message(FATAL_ERROR "no sanitizer report from ${PROGRAM}:\n${out}${err}")
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} printed a sanitizer report and still exited 0:\n${err}")
endif()
message(STATUS "the report ended ${PROGRAM} with ${result}")
