# The engine's libraries, lowest first. Each library holds the sources of its
# folder and may include the headers of the libraries it links (LUMO_LAYER_DEPS),
# never those of a library above it; CheckLayerOrder.cmake holds the build to it.
#
#   lumo_platform <- lumo_core <- lumo_drawables <- lumo_text, lumo_sound
#                 <- lumo_scenario <- lumo_screens <- lumo_app
#
# core/ is two layers in one folder: its services (device, input, pacer, loader,
# settings record, ...) form lumo_core, below every other subsystem, while the
# application object, the scene manager and its scene rows, which drive every
# screen, form lumo_app on top. core/main.cpp is the game executable's own.

# The files of core/ (without extension) that belong to lumo_app.
set(LUMO_APP_CORE_FILES application_object scene_manager scene_rows)
# The files of core/ that only the game executable compiles.
set(LUMO_GAME_CORE_FILES main)

# The libraries each library may include, besides its own headers.
set(LUMO_LAYER_DEPS_lumo_platform "")
set(LUMO_LAYER_DEPS_lumo_platform_sdl lumo_platform)
set(LUMO_LAYER_DEPS_lumo_platform_headless lumo_platform)
set(LUMO_LAYER_DEPS_lumo_core lumo_platform)
set(LUMO_LAYER_DEPS_lumo_drawables lumo_core lumo_platform)
set(LUMO_LAYER_DEPS_lumo_text lumo_drawables lumo_core lumo_platform)
set(LUMO_LAYER_DEPS_lumo_sound lumo_drawables lumo_core lumo_platform)
set(LUMO_LAYER_DEPS_lumo_scenario lumo_text lumo_sound lumo_drawables lumo_core lumo_platform)
set(LUMO_LAYER_DEPS_lumo_screens lumo_scenario lumo_text lumo_sound lumo_drawables lumo_core lumo_platform)
set(LUMO_LAYER_DEPS_lumo_app
    lumo_screens lumo_scenario lumo_text lumo_sound lumo_drawables lumo_core lumo_platform)
set(LUMO_LAYER_DEPS_lumo_game
    lumo_app lumo_screens lumo_scenario lumo_text lumo_sound lumo_drawables lumo_core lumo_platform
    lumo_platform_sdl)

# lumo_layer_of(VAR path): the library of a source path relative to the
# source root ("text/letter.h" -> lumo_text), or "" for a path outside the engine.
function(lumo_layer_of var path)
  set(layer "")
  if(path MATCHES "^platform/sdl/")
    set(layer lumo_platform_sdl)
  elseif(path MATCHES "^platform/headless/")
    set(layer lumo_platform_headless)
  elseif(path MATCHES "^platform/")
    set(layer lumo_platform)
  elseif(path MATCHES "^core/([^/.]+)\\.[^/]+$")
    set(stem ${CMAKE_MATCH_1})
    if(stem IN_LIST LUMO_APP_CORE_FILES)
      set(layer lumo_app)
    elseif(stem IN_LIST LUMO_GAME_CORE_FILES)
      set(layer lumo_game)
    else()
      set(layer lumo_core)
    endif()
  elseif(path MATCHES "^core/")
    set(layer lumo_core)
  elseif(path MATCHES "^(drawables|text|sound|scenario|screens)/")
    set(layer lumo_${CMAKE_MATCH_1})
  endif()
  set(${var} ${layer} PARENT_SCOPE)
endfunction()
