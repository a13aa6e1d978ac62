# Removes what the installs from this build put in place, by the manifests
# that CMake writes into the build folder (install_manifest.txt for a whole
# install, install_manifest_<component>.txt for one component):
#   cmake --build build --target uninstall                        # every manifest
#   sudo cmake -DCOMPONENTE=servidor -P build/desinstalar.cmake   # one component
# It removes the files listed and the folders that this leaves empty, up to
# the prefix's own bin/, lib/, share/ and the like; it never removes a
# cores.bin (the player's colours, written beside the executable by the
# program, never by the install), and says where it left one.
# Included from CMakeLists.txt, it defines the target and writes
# build/desinstalar.cmake, which runs it without building anything (and so
# without leaving files of root's in the build folder).

if(NOT CMAKE_SCRIPT_MODE_FILE)
  include(GNUInstallDirs)
  set(topo bin sbin lib lib32 lib64 libexec share etc include var)
  foreach(d BINDIR SBINDIR LIBEXECDIR LIBDIR DATADIR SYSCONFDIR INCLUDEDIR LOCALSTATEDIR)
    string(REGEX REPLACE "/.*" "" primeira "${CMAKE_INSTALL_${d}}")
    list(APPEND topo "${primeira}")
  endforeach()
  list(REMOVE_DUPLICATES topo)
  file(WRITE ${PROJECT_BINARY_DIR}/desinstalar.cmake
    "if(NOT PASTA_MANIFESTOS)\n  set(PASTA_MANIFESTOS \"${PROJECT_BINARY_DIR}\")\nendif()\n"
    "set(PASTAS_DO_PREFIXO \"${topo}\")\n"
    "include(\"${CMAKE_CURRENT_LIST_FILE}\")\n")
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/desinstalar.cmake
    COMMENT "Removing what was installed from this build"
    VERBATIM)
  return()
endif()

cmake_minimum_required(VERSION 3.25)
if(NOT PASTA_MANIFESTOS)
  message(FATAL_ERROR "run build/desinstalar.cmake, or set PASTA_MANIFESTOS to the build folder")
endif()
if(NOT PASTAS_DO_PREFIXO)
  set(PASTAS_DO_PREFIXO bin sbin lib lib32 lib64 libexec share etc include var)
endif()

if(DEFINED COMPONENTE)
  set(manifestos "${PASTA_MANIFESTOS}/install_manifest_${COMPONENTE}.txt")
  if(NOT EXISTS "${manifestos}")
    message(STATUS "Nothing of \"${COMPONENTE}\" is installed from ${PASTA_MANIFESTOS} (no ${manifestos}).")
    return()
  endif()
else()
  file(GLOB manifestos "${PASTA_MANIFESTOS}/install_manifest.txt" "${PASTA_MANIFESTOS}/install_manifest_*.txt")
  if(NOT manifestos)
    message(STATUS "Nothing is installed from ${PASTA_MANIFESTOS} (no install_manifest*.txt there).")
    return()
  endif()
endif()

# Folders left empty, from the file's own up to one of the prefix's top folders.
function(remover_pastas_vazias arquivo)
  get_filename_component(pasta "${arquivo}" DIRECTORY)
  while(pasta AND NOT pasta STREQUAL "/")
    get_filename_component(nome "${pasta}" NAME)
    if(nome IN_LIST PASTAS_DO_PREFIXO OR IS_SYMLINK "${pasta}")
      break()
    endif()
    # rmdir removes only an empty folder.
    execute_process(COMMAND rmdir -- "${pasta}" RESULT_VARIABLE r OUTPUT_QUIET ERROR_QUIET)
    if(NOT r EQUAL 0)
      break()
    endif()
    get_filename_component(pasta "${pasta}" DIRECTORY)
  endwhile()
endfunction()

set(falhas FALSE)
set(cores "")
foreach(manifesto IN LISTS manifestos)
  file(STRINGS "${manifesto}" arquivos)
  set(restam "")
  set(removidos "")
  foreach(arquivo IN LISTS arquivos)
    get_filename_component(nome "${arquivo}" NAME)
    if(nome STREQUAL "cores.bin")
      continue()
    endif()
    if(IS_DIRECTORY "${arquivo}" AND NOT IS_SYMLINK "${arquivo}")
      # A manifest lists files; a folder in its place is not the install's.
      list(APPEND restam "${arquivo}")
      continue()
    endif()
    if(EXISTS "${arquivo}" OR IS_SYMLINK "${arquivo}")
      execute_process(COMMAND ${CMAKE_COMMAND} -E rm -f -- "${arquivo}" RESULT_VARIABLE r ERROR_VARIABLE erro)
      if(EXISTS "${arquivo}" OR IS_SYMLINK "${arquivo}")
        list(APPEND restam "${arquivo}")
        continue()
      endif()
      message(STATUS "Removed: ${arquivo}")
    endif()
    list(APPEND removidos "${arquivo}")
  endforeach()
  foreach(arquivo IN LISTS removidos)
    remover_pastas_vazias("${arquivo}")
    get_filename_component(pasta "${arquivo}" DIRECTORY)
    if(EXISTS "${pasta}/cores.bin")
      list(APPEND cores "${pasta}/cores.bin")
    endif()
  endforeach()
  if(restam)
    list(JOIN restam "\n  " lista)
    get_filename_component(nome "${manifesto}" NAME)
    if(nome MATCHES "^install_manifest_(.+)\\.txt$")
      set(comando "sudo ${CMAKE_COMMAND} -DCOMPONENTE=${CMAKE_MATCH_1} -P ${CMAKE_SCRIPT_MODE_FILE}")
    else()
      set(comando "sudo ${CMAKE_COMMAND} -P ${CMAKE_SCRIPT_MODE_FILE}")
    endif()
    message(NOTICE "From ${manifesto}, could not remove:\n  ${lista}\n"
                   "If that install was made as root, remove it with:\n  ${comando}")
    set(falhas TRUE)
  else()
    file(REMOVE "${manifesto}")
  endif()
endforeach()

list(REMOVE_DUPLICATES cores)
foreach(arquivo IN LISTS cores)
  message(STATUS "Left ${arquivo}: the colours and \"2 cliques pra abrir\" that Quinvara saved there. "
                 "Delete it yourself if you no longer want them.")
endforeach()
if(falhas)
  message(FATAL_ERROR "Some installed files are still there (see above).")
endif()
