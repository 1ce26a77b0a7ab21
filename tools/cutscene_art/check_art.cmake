# Runs cutscene-art into a scratch folder and checks that the committed
# pictures of the data folder and of the mini adventure are what it draws.
set(scratch ${WORK}/cutscene-art-check)
foreach(pair "DATA;Cutscenes;Cutscene_DemoPrologue;Cutscene_DemoCamp;Cutscene_DemoVictory;Cutscene_DemoDefeat"
             "MINI;Cutscenes;Cutscene_MiniDefeat"
             "DATA;Portraits;Portrait_Brann;Portrait_Corvel;Portrait_Elena;Portrait_Ilyra;Portrait_Pip;Portrait_Wren")
  list(POP_FRONT pair folder kind)
  file(REMOVE_RECURSE ${scratch})
  execute_process(COMMAND ${PROGRAM} ${scratch} ${pair} RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "cutscene-art failed with ${code}")
  endif()
  foreach(name ${pair})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${scratch}/Textures_Runtime/${kind}/${name}.png
                            ${${folder}}/Textures_Runtime/${kind}/${name}.png RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "${name}.png differs from what cutscene-art draws; run build/tools/cutscene-art")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${scratch})
