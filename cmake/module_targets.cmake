# Parts of app/ built as library targets of their own, with declared
# dependencies. Each compiles against an include root of its own that holds
# only what it declares (links into app/, made at configure time), so an
# include of anything else fails to compile instead of quietly tying the part
# to the rest of the application. scripts/include-graph checks the same
# declarations before the build.
#
# The parts are object libraries: their objects are linked into libApp.so, so
# the application still loads one library at start (no extra dynamic loading,
# relocation or install rule), and the static registrations the parts make
# (preview panes, slots) run exactly as before.

# korvel_add_module(<name> SOURCES <files...> USES <paths from app/...> LIBS <libs...>)
# USES names the folders and single headers the part may include, its own
# folders among them.
function(korvel_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES;LIBS" ${ARGN})
  # A new list of uses gets a fresh root, so a use struck off is gone at once.
  string(SHA1 uses_hash "${ARG_USES}")
  string(SUBSTRING ${uses_hash} 0 12 uses_hash)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/include_roots/${name}-${uses_hash})
  foreach(path IN LISTS ARG_USES)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "${name} uses ${path}, which is not in app/")
    endif()
    if(NOT IS_SYMLINK ${root}/${path})
      get_filename_component(parent ${root}/${path} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endif()
  endforeach()
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${root})
  target_link_libraries(${name} PRIVATE korvel_warnings ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${KORVEL_QT_PRECOMPILED_HEADERS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
