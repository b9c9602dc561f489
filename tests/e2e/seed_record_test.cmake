# The build's settings-record step: it writes a record into a game directory
# that has none, and leaves one that is there (here a damaged one) byte for
# byte as it was.
#   cmake -DMKSAVE=<mksave> -DSCRIPT=<seed_system_record.cmake> -DWORK=<dir> -P seed_record_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/fresh ${WORK}/played/save)
set(record ${WORK}/fresh/save/system.dat)

execute_process(COMMAND ${CMAKE_COMMAND} -DMKSAVE=${MKSAVE} -DGAME_DIR=${WORK}/fresh -P ${SCRIPT} RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${record})
  message(FATAL_ERROR "no record was written into a game directory without one")
endif()
execute_process(COMMAND ${MKSAVE} print ${record} OUTPUT_VARIABLE fields RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT fields MATCHES "unlock-level 7\n" OR NOT fields MATCHES "bgm-level 8\n")
  message(FATAL_ERROR "the written record is not the demo's:\n${fields}")
endif()

set(own ${WORK}/played/save/system.dat)
file(WRITE ${own} "a player's record, damaged")
execute_process(COMMAND ${CMAKE_COMMAND} -DMKSAVE=${MKSAVE} -DGAME_DIR=${WORK}/played -P ${SCRIPT} RESULT_VARIABLE result)
file(READ ${own} after)
if(NOT result EQUAL 0 OR NOT after STREQUAL "a player's record, damaged")
  message(FATAL_ERROR "a record that was there was replaced")
endif()
file(REMOVE_RECURSE ${WORK})
