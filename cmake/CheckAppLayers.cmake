# Fails when a file of src/app includes a file of a folder at its own level or
# above: every folder may use only the folders listed before it. Run by CTest as
#   cmake -DAPP_DIR=<src/app> -P CheckAppLayers.cmake
# A folder is model/, shell/, or one folder inside presenters/ or widgets/ (the
# files directly in presenters/ are a folder of their own). A new folder must be
# placed in this list before anything includes it.
set(TESSARY_APP_LAYERS
  model                 # the application model over the core (Qt Core)
  presenters            # the view texts every presenter shares
  presenters/design     # the design's rules and text functions
  presenters/shell
  presenters/main
  presenters/editors
  presenters/media
  presenters/picker
  presenters/inspector
  presenters/crop       # the crop sheet over the artwork slots and the picker
  presenters/match
  presenters/settings
  presenters/plextab
  presenters/plexsend
  widgets/design        # the shared controls, painting, logos, shell texts and resources
  widgets/platform      # dialogs, desktop services, sheets, dropped files
  widgets/thumbnails
  widgets/main          # the main window and its file list
  widgets/inspector     # the pane and its cards' slot; never the cards of the folders below
  widgets/editors       # inspector cards
  widgets/media         # inspector cards
  widgets/crop
  widgets/picker
  widgets/match
  widgets/settings
  widgets/plextab       # a page of the settings window
  widgets/plexsend
  widgets/shell         # the program put together: the main window, its inspector cards and sheets
  shell                 # the program's main()
)

if(NOT APP_DIR)
  message(FATAL_ERROR "CheckAppLayers: APP_DIR is not set")
endif()

# The folder of a path under src/app, which an include names the same way.
function(_tessary_app_area path out)
  if(path MATCHES "^(presenters|widgets)/([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    string(REGEX MATCH "^[^/]+" _first "${path}")
    set(${out} "${_first}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE _files RELATIVE ${APP_DIR} ${APP_DIR}/*.hpp ${APP_DIR}/*.cpp)
set(_faults "")
foreach(_file IN LISTS _files)
  _tessary_app_area("${_file}" _area)
  list(FIND TESSARY_APP_LAYERS "${_area}" _rank)
  if(_rank EQUAL -1)
    string(APPEND _faults "  ${_file}: folder ${_area} is not in the layer list\n")
    continue()
  endif()
  # Only the app's own folders: the core's areas ("Model/", "Shell/") differ in case.
  file(STRINGS ${APP_DIR}/${_file} _includes
    REGEX "^[ \t]*#[ \t]*include[ \t]+\"(model|presenters|widgets|shell)/[^\"]+\"")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" _included "${_line}")
    _tessary_app_area("${_included}" _target)
    if(_target STREQUAL _area)
      continue()
    endif()
    list(FIND TESSARY_APP_LAYERS "${_target}" _targetRank)
    string(STRIP "${_line}" _line)
    if(_targetRank EQUAL -1)
      string(APPEND _faults "  ${_file}: includes unknown folder ${_target}: ${_line}\n")
    elseif(NOT _targetRank LESS _rank)
      string(APPEND _faults "  ${_file} (${_area}) reaches up to ${_target}: ${_line}\n")
    endif()
  endforeach()
endforeach()

if(_faults)
  string(REPLACE ";" ", " _order "${TESSARY_APP_LAYERS}")
  message(FATAL_ERROR "Includes against the app's folder order (lowest first: ${_order}):\n${_faults}")
endif()
list(LENGTH _files _count)
message(STATUS "The app's folder order holds over ${_count} files")
