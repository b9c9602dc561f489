# Writes the demo's settings record, <game>/save/system.dat, with mksave when
# the game directory has none: the music room open (unlock level 7), every
# other field at its default. A record that is there already, the player's
# own or a damaged one, is left as it is.
#   cmake -DMKSAVE=<mksave> -DGAME_DIR=<dir> -P seed_system_record.cmake
if(NOT MKSAVE OR NOT GAME_DIR)
  message(FATAL_ERROR "seed_system_record.cmake needs MKSAVE and GAME_DIR")
endif()
set(record ${GAME_DIR}/save/system.dat)
if(EXISTS ${record} OR IS_SYMLINK ${record})
  return()
endif()
file(MAKE_DIRECTORY ${GAME_DIR}/save)
execute_process(COMMAND ${MKSAVE} system --out ${record}.new --unlock-level 7 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${record}.new)
  message(FATAL_ERROR "mksave could not write ${record}")
endif()
file(RENAME ${record}.new ${record})
message(STATUS "Wrote the demo's settings record ${record}")
