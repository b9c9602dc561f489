# The fuzz targets of the stored records: the save-file reader of the save
# screen and the settings-record reader, seeded with files that mksave writes
# at build time.
set(record_seeds ${CMAKE_CURRENT_BINARY_DIR}/seeds)
set(mksave_seeds
    "save --out ${record_seeds}/save_file/plain.dat"
    "save --out ${record_seeds}/save_file/stage.dat --chapter 4 --set script-offset=600 --set background=5 --set slot3=12 --set music=7 --set tint=2 --checkpoint valid=1 --checkpoint script-offset=500 --checkpoint picture=3"
    "save --out ${record_seeds}/save_file/header_only.dat --chapter 7 --no-thumbnail"
    "system --out ${record_seeds}/settings_record/default.dat"
    "system --out ${record_seeds}/settings_record/unlocked.dat --unlock-level 7 --unlock-all --display-mode 1 --text-wait-level -3")
set(seed_commands)
set(seed_outputs)
foreach(seed ${mksave_seeds})
  separate_arguments(arguments UNIX_COMMAND "${seed}")
  list(APPEND seed_commands COMMAND mksave ${arguments})
  string(REGEX MATCH "--out [^ ]+" out "${seed}")
  string(REPLACE "--out " "" out "${out}")
  list(APPEND seed_outputs ${out})
endforeach()
add_custom_command(OUTPUT ${seed_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${record_seeds}/save_file ${record_seeds}/settings_record
  ${seed_commands}
  DEPENDS mksave
  COMMENT "Writing the record fuzz seeds with mksave")
add_custom_target(record_fuzz_seeds ALL DEPENDS ${seed_outputs})

foreach(target save_file settings_record)
  add_executable(${target}_fuzzer ${target}_fuzzer.cpp)
  target_link_libraries(${target}_fuzzer PRIVATE lumo lumo_platform_headless)
  target_link_options(${target}_fuzzer PRIVATE -fsanitize=fuzzer)
  add_dependencies(${target}_fuzzer record_fuzz_seeds)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${target})
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz_${target}
    COMMAND ${target}_fuzzer -max_total_time=${LUMO_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
            ${corpus} ${record_seeds}/${target})
  set_tests_properties(fuzz_${target} PROPERTIES LABELS fuzz TIMEOUT 300)
endforeach()
