cmake_minimum_required(VERSION 3.25)
# Runs a checker (PROGRAM) over FOLDER and compares its exit code with EXPECTED_CODE
# and, when EXPECTED is given, its output lines with that file.
execute_process(COMMAND ${PROGRAM} ${FOLDER}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code)
if(NOT code EQUAL EXPECTED_CODE)
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECTED_CODE}\n${output}\n${errors}")
endif()
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} expected)
  string(REPLACE "@FOLDER@" "${FOLDER}" expected "${expected}")
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs.\n--- got\n${output}--- expected\n${expected}")
  endif()
endif()
