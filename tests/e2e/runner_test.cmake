# The runner's own failures: a bad play script is refused with its file and
# line (status 2); a frame that differs from its expected picture fails the
# run, and the frame drawn and the difference are written and named.
#   cmake -DPLAY=<lumo_play> -DEXPECTED=<a picture of the title> -DWORK=<dir> -P runner_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/expected)

file(WRITE ${WORK}/bad.play "limit 100\nwait forever\n")
execute_process(COMMAND ${PLAY} --out ${WORK}/bad ${WORK}/bad.play RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 2 OR NOT errors MATCHES "bad.play:2: wait frame N")
  message(FATAL_ERROR "a bad script gave ${result}: ${errors}")
endif()

# The title's picture where the logo stands.
configure_file(${EXPECTED} ${WORK}/expected/logo.png COPYONLY)
file(WRITE ${WORK}/mismatch.play "limit 100\nwait frame 20\nexpect logo\n")
execute_process(COMMAND ${PLAY} --expected ${WORK}/expected --out ${WORK}/mismatch ${WORK}/mismatch.play
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 1 OR NOT errors MATCHES "mismatch.play:3: frame 20 differs from .*logo.png in [0-9]+ pixels")
  message(FATAL_ERROR "a mismatch gave ${result}: ${errors}")
endif()
foreach(written logo.actual.png logo.diff.png)
  if(NOT EXISTS ${WORK}/mismatch/${written} OR NOT errors MATCHES "${written}")
    message(FATAL_ERROR "the mismatch did not write and name ${written}: ${errors}")
  endif()
endforeach()

# The checks of the moment fail where they do not hold: at frame 20 the logo
# runs, in a window.
file(WRITE ${WORK}/moment.play "limit 100\nwait frame 20\nexpect scene title\nexpect display full\n")
execute_process(COMMAND ${PLAY} --out ${WORK}/moment ${WORK}/moment.play RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 1 OR NOT errors MATCHES "moment.play:3: the scene is [0-9]+, not 0"
   OR NOT errors MATCHES "moment.play:4: the display is a window")
  message(FATAL_ERROR "checks that do not hold gave ${result}: ${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
