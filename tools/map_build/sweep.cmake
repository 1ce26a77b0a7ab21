# Runs map-build with the game's retry (--attempts 10) for seeds 1 to 40 at
# one to four heroes; every run must build. Prints the most attempts a seed
# needed.
set(most 0)
set(failed "")
foreach(players RANGE 1 4)
  foreach(seed RANGE 1 40)
    execute_process(COMMAND ${PROGRAM} --data ${DATA} --adventure 1 --seed ${seed} --players ${players} --attempts 10
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      string(APPEND failed "seed ${seed} players ${players}: exit ${code}\n${out}${err}\n")
    else()
      string(REGEX MATCH "at attempt ([0-9]+) of" found "${out}")
      if(CMAKE_MATCH_1 GREATER most)
        set(most ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
endforeach()
message(STATUS "most attempts one seed needed: ${most}")
if(failed)
  message(FATAL_ERROR "builds that failed:\n${failed}")
endif()
