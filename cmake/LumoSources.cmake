# lumo_glob(VAR dir): the .cpp files directly inside dir (not its subfolders).
# New files are picked up when the build is next configured.
function(lumo_glob var dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# An empty translation unit, so that a library whose folder has no source yet
# still configures.
set(LUMO_EMPTY_SOURCE ${CMAKE_BINARY_DIR}/lumo_empty.cpp)
if(NOT EXISTS ${LUMO_EMPTY_SOURCE})
  file(WRITE ${LUMO_EMPTY_SOURCE} "// intentionally empty\n")
endif()
