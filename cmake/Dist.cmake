# The program folder as a user gets it, and a zip of it:
#   dist/Tuvora/  Tuvora.exe TuvoraSchedule.exe TuvoraBooster.exe Zarnkit4.dll
#                 plug-in libraries, *.ini language files, Base\
get_property(dist_targets GLOBAL PROPERTY TUVORA_DIST_TARGETS)
set(TUVORA_DIST_ROOT ${TUVORA_SOURCE_DIR}/dist)
set(TUVORA_DIST_DIR ${TUVORA_DIST_ROOT}/Tuvora)
file(GLOB lang_files CONFIGURE_DEPENDS ${TUVORA_SOURCE_DIR}/lang/*.ini)
get_property(dist_files GLOBAL PROPERTY TUVORA_DIST_FILES)

set(copy_commands "")
foreach(t ${dist_targets})
  list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${t}> ${TUVORA_DIST_DIR}/)
endforeach()
foreach(f ${lang_files})
  list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy ${f} ${TUVORA_DIST_DIR}/)
endforeach()
# Extra files: pairs of "source|relative destination".
foreach(pair ${dist_files})
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 src)
  list(GET parts 1 dst)
  list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy ${src} ${TUVORA_DIST_DIR}/${dst})
endforeach()

add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TUVORA_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TUVORA_DIST_DIR}/Base
  ${copy_commands}
  COMMAND ${CMAKE_COMMAND} -E chdir ${TUVORA_DIST_ROOT}
          ${CMAKE_COMMAND} -E tar cf Tuvora.zip --format=zip Tuvora
  DEPENDS ${dist_targets}
  COMMENT "Program folder in dist/Tuvora and dist/Tuvora.zip"
  VERBATIM)
