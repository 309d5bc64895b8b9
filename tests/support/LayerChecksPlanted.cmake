# Plants each fault the folder-order checks exist for in a small tree of its
# own and fails unless the check names it; a tree without faults must pass.
# Run by CTest as
#   cmake -DCHECKS_DIR=<cmake> -DWORK_DIR=<scratch folder> -P LayerChecksPlanted.cmake

if(NOT CHECKS_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "LayerChecksPlanted: CHECKS_DIR and WORK_DIR must be set")
endif()

set(_failures "")

# Writes each "path>included,included" of ARGN under a fresh tree, runs `check`
# over it with `variable` naming the tree, and expects the check to pass when
# `expected` is empty, else to fail with `expected` in its message.
function(plant name check variable expected)
  set(_tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${_tree})
  foreach(_entry IN LISTS ARGN)
    string(REPLACE ">" ";" _parts "${_entry}")
    list(GET _parts 0 _path)
    set(_text "#pragma once\n")
    list(LENGTH _parts _count)
    if(_count GREATER 1)
      list(GET _parts 1 _included)
      string(REPLACE "," ";" _included "${_included}")
      foreach(_one IN LISTS _included)
        string(APPEND _text "#include \"${_one}\"\n")
      endforeach()
    endif()
    file(WRITE ${_tree}/${_path} "${_text}")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -D${variable}=${_tree} -P ${CHECKS_DIR}/${check}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  string(REGEX REPLACE "[ \t\n]+" " " _said "${_out}${_err}")
  if(expected STREQUAL "")
    if(NOT _result EQUAL 0)
      string(APPEND _failures "  ${name}: a tree without faults was refused: ${_said}\n")
    endif()
  elseif(_result EQUAL 0)
    string(APPEND _failures "  ${name}: passed, though it holds \"${expected}\"\n")
  else()
    string(FIND "${_said}" "${expected}" _at)
    if(_at EQUAL -1)
      string(APPEND _failures "  ${name}: refused without naming \"${expected}\": ${_said}\n")
    endif()
  endif()
  set(_failures "${_failures}" PARENT_SCOPE)
endfunction()

# The app: folders in order, the core's areas (capitalised) left to the core's check.
set(_app
  "model/Queue.hpp>Model/Metadata.hpp"
  "presenters/ViewText.hpp>model/Queue.hpp"
  "presenters/main/Rows.hpp>presenters/ViewText.hpp,model/Queue.hpp"
  "widgets/design/Look.hpp>presenters/main/Rows.hpp"
  "widgets/inspector/Pane.hpp>widgets/design/Look.hpp"
  "widgets/editors/Card.hpp>widgets/inspector/Pane.hpp"
  "widgets/shell/Cards.cpp>widgets/editors/Card.hpp,widgets/inspector/Pane.hpp,Shell/Notices.hpp")
plant(app-clean CheckAppLayers.cmake APP_DIR "" ${_app})
plant(app-model-reaches-widgets CheckAppLayers.cmake APP_DIR
  "model/Queue.hpp (model) reaches up to widgets/design" ${_app} "model/Queue.hpp>widgets/design/Look.hpp")
plant(app-inspector-reaches-its-cards CheckAppLayers.cmake APP_DIR
  "widgets/inspector/Pane.hpp (widgets/inspector) reaches up to widgets/editors"
  ${_app} "widgets/inspector/Pane.hpp>widgets/editors/Card.hpp")
plant(app-folder-unlisted CheckAppLayers.cmake APP_DIR
  "folder widgets/elsewhere is not in the layer list" ${_app} "widgets/elsewhere/Thing.hpp")
plant(app-includes-unlisted CheckAppLayers.cmake APP_DIR
  "includes unknown folder widgets/elsewhere" ${_app} "widgets/shell/Cards.cpp>widgets/elsewhere/Thing.hpp")

# The core: the same rule over its areas.
set(_core "Platform/Files.hpp" "Shell/Notices.hpp>Platform/Files.hpp")
plant(core-clean CheckLayers.cmake CORE_DIR "" ${_core})
plant(core-platform-reaches-shell CheckLayers.cmake CORE_DIR
  "Platform/Files.hpp (Platform) reaches up to Shell" ${_core} "Platform/Files.hpp>Shell/Notices.hpp")

file(REMOVE_RECURSE ${WORK_DIR})
if(_failures)
  message(FATAL_ERROR "The folder-order checks missed a planted fault:\n${_failures}")
endif()
message(STATUS "The folder-order checks find every planted fault")
