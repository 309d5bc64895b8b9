# Fails when a file of src/core includes a file of an area at its own level or
# above: every area may use only the areas listed before it. Run by CTest as
#   cmake -DCORE_DIR=<src/core> -P CheckLayers.cmake
# A new area must be placed in this list before anything includes it.
set(TESSARY_LAYERS
  Platform     # the only code that calls POSIX or a third-party library
  Model        # the metadata model, file access, folder listings
  EBML         # the byte format: codec, CRC-32, element IDs, byte ranges
  Matroska     # the Matroska model, parser, readers, payload codecs, tag reading
  Parsing      # what names and folders say a file is
  Sidecars     # NFO documents, ownership marks, film folder layout
  Artwork      # picture processing, naming, finding and ranking
  Skip         # skip segments turned into chapters
  Chapters     # chapter files, their import and names
  Edit         # what a save puts into an MKV, as one value
  SafeWrite    # the journaled write, recovery, verification, progress
  Network      # the HTTP transport
  Credentials  # key stores
  TMDB         # the TMDB answers, mapping and client
  SkipDB       # the skip-timing service
  Plex         # Plex servers
  Lookup       # match resolution and the lookup batch
  Tagging      # saving one file end to end, sidecar plans, the preview
  Shell        # the application shell's texts and rules: quit guard, notices, feedback mail
)

if(NOT CORE_DIR)
  message(FATAL_ERROR "CheckLayers: CORE_DIR is not set")
endif()

file(GLOB_RECURSE _files RELATIVE ${CORE_DIR} ${CORE_DIR}/*.hpp ${CORE_DIR}/*.cpp)
set(_faults "")
foreach(_file IN LISTS _files)
  string(REGEX MATCH "^[^/]+" _area "${_file}")
  if(_area STREQUAL _file)
    continue() # files at the top of src/core belong to no area
  endif()
  list(FIND TESSARY_LAYERS ${_area} _rank)
  if(_rank EQUAL -1)
    string(APPEND _faults "  ${_file}: area ${_area} is not in the layer list\n")
    continue()
  endif()
  file(STRINGS ${CORE_DIR}/${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"/]+)/.*$" "\\1" _target "${_line}")
    if(_target STREQUAL _area)
      continue()
    endif()
    list(FIND TESSARY_LAYERS ${_target} _targetRank)
    if(_targetRank EQUAL -1)
      string(APPEND _faults "  ${_file}: includes unknown area ${_target}\n")
    elseif(NOT _targetRank LESS _rank)
      string(STRIP "${_line}" _line)
      string(APPEND _faults "  ${_file} (${_area}) reaches up to ${_target}: ${_line}\n")
    endif()
  endforeach()
endforeach()

if(_faults)
  message(FATAL_ERROR "Includes against the layer order (lowest first: ${TESSARY_LAYERS}):\n${_faults}")
endif()
list(LENGTH _files _count)
message(STATUS "Layer order holds over ${_count} files")
