# Signing of the files the engine's signature check accepts (plug-ins, bases, base lists).
# include() this file wherever a target or file is signed; it is guarded.
#
#   ZARNKIT_SIGNING_KEY   cache path of a PEM RSA-2048 private key. Empty (the default): a
#                         development key pair is made once under the build tree,
#                         <build>/signing/zarnkit-dev-key.pem. A key inside the source tree
#                         (outside the build tree) is refused: the private key never goes in git.
#   ZARNKIT_PUBLIC_KEY_HEADER  generated header with that key's public half (asc4.dll builds it in).
#   zarnkit_sign_target(target)                    signs the target's file after each link.
#   zarnkit_sign_file(input output [LIST] [DEPENDS ...])
#                         copies input to output and signs the copy (LIST: base-list form);
#                         add the output to a target's sources or DEPENDS to have it made.
#   zarnkit_ship_signed_file(input relative-dst [LIST])
#                         signs a copy of input (a base, a base list) at build time and ships
#                         it into the program folder at relative-dst (e.g. "Base/main.avb").
#   ZARNKIT_SIGN_COMMAND  the command line, for custom commands of your own:
#                         ${ZARNKIT_SIGN_COMMAND} sign|sign-list <file>
include_guard(GLOBAL)

find_program(ZARNKIT_OPENSSL openssl REQUIRED)
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(ZARNKIT_SIGNING_KEY "" CACHE FILEPATH "PEM RSA-2048 private key that signs plug-ins, bases and lists")
set(ZARNKIT_SIGN_TOOL ${TUVORA_SOURCE_DIR}/tools/signing/zarnsign.py CACHE INTERNAL "")

if(ZARNKIT_SIGNING_KEY)
  get_filename_component(_zarnkit_key ${ZARNKIT_SIGNING_KEY} ABSOLUTE)
  file(RELATIVE_PATH _in_source ${TUVORA_SOURCE_DIR} ${_zarnkit_key})
  file(RELATIVE_PATH _in_build ${CMAKE_BINARY_DIR} ${_zarnkit_key})
  if(NOT _in_source MATCHES "^\\.\\./" AND _in_build MATCHES "^\\.\\./")
    message(FATAL_ERROR "ZARNKIT_SIGNING_KEY lies in the source tree; keep private keys out of it")
  endif()
  if(NOT EXISTS ${_zarnkit_key})
    message(FATAL_ERROR "ZARNKIT_SIGNING_KEY ${_zarnkit_key} does not exist")
  endif()
else()
  set(_zarnkit_key ${CMAKE_BINARY_DIR}/signing/zarnkit-dev-key.pem)
  if(NOT EXISTS ${_zarnkit_key})
    message(STATUS "Making a development signing key: ${_zarnkit_key}")
  endif()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${ZARNKIT_SIGN_TOOL} keygen --key ${_zarnkit_key}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
# Cache entries, not variables: the guard skips later includes in other folders.
set(ZARNKIT_SIGNING_KEY_FILE ${_zarnkit_key} CACHE INTERNAL "")
set(ZARNKIT_PUBLIC_KEY_HEADER ${CMAKE_BINARY_DIR}/signing/zarnkit_public_key.h CACHE INTERNAL "")
execute_process(COMMAND ${Python3_EXECUTABLE} ${ZARNKIT_SIGN_TOOL} public-header --key ${_zarnkit_key}
                        --out ${ZARNKIT_PUBLIC_KEY_HEADER}
                COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY ${TUVORA_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zarnkit_key})
set(ZARNKIT_SIGN_COMMAND ${Python3_EXECUTABLE} ${ZARNKIT_SIGN_TOOL} --key ${_zarnkit_key} CACHE INTERNAL "")

function(zarnkit_sign_target target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${ZARNKIT_SIGN_COMMAND} sign $<TARGET_FILE:${target}>
    COMMENT "Signing $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
endfunction()

function(zarnkit_sign_file input output)
  cmake_parse_arguments(ARG "LIST" "" "DEPENDS" ${ARGN})
  set(form sign)
  if(ARG_LIST)
    set(form sign-list)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${input} ${output}
    COMMAND ${ZARNKIT_SIGN_COMMAND} ${form} ${output}
    DEPENDS ${input} ${ZARNKIT_SIGN_TOOL} ${ARG_DEPENDS}
    COMMENT "Signing ${output}"
    VERBATIM)
endfunction()

function(zarnkit_ship_signed_file input relative_dst)
  cmake_parse_arguments(ARG "LIST" "" "" ${ARGN})
  set(output ${CMAKE_BINARY_DIR}/signed/${relative_dst})
  if(ARG_LIST)
    zarnkit_sign_file(${input} ${output} LIST)
  else()
    zarnkit_sign_file(${input} ${output})
  endif()
  string(MAKE_C_IDENTIFIER "signed_${relative_dst}" target)
  add_custom_target(${target} ALL DEPENDS ${output})
  tuvora_ship_file(${output} ${relative_dst})
endfunction()
