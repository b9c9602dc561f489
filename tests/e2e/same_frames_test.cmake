# Runs a play script twice and fails unless both runs presented the same
# frames (the runner's digest of every frame, and their count).
#   cmake -DPLAY=<lumo_play> -DSCRIPT=<script> -DWORK=<dir> -P same_frames_test.cmake
foreach(run 1 2)
  execute_process(COMMAND ${PLAY} --out ${WORK}/run${run} --digest ${WORK}/digest${run}.txt ${SCRIPT}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "run ${run} of ${SCRIPT} failed")
  endif()
  file(READ ${WORK}/digest${run}.txt digest${run})
endforeach()
if(NOT digest1 STREQUAL digest2)
  message(FATAL_ERROR "two runs presented different frames: ${digest1} and ${digest2}")
endif()
message(STATUS "both runs: ${digest1}")
