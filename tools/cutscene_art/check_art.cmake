# Runs cutscene-art into a scratch folder and checks that the committed
# pictures of the data folder and of the mini adventure are what it draws.
set(scratch ${WORK}/cutscene-art-check)
foreach(pair "DATA;Cutscene_DemoPrologue;Cutscene_DemoCamp;Cutscene_DemoVictory;Cutscene_DemoDefeat"
             "MINI;Cutscene_MiniDefeat")
  list(POP_FRONT pair folder)
  file(REMOVE_RECURSE ${scratch})
  execute_process(COMMAND ${PROGRAM} ${scratch} ${pair} RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "cutscene-art failed with ${code}")
  endif()
  foreach(name ${pair})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${scratch}/Textures_Runtime/Cutscenes/${name}.png
                            ${${folder}}/Textures_Runtime/Cutscenes/${name}.png RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "${name}.png differs from what cutscene-art draws; run build/tools/cutscene-art")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${scratch})
