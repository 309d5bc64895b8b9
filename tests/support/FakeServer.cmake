# The fake web server (FakeServer.cpp) and the fake Plex server over it
# (FakePlexServer.cpp), shared by the tests and the benchmarks, either of which
# may be built without the other.
if(NOT TARGET tessary_fake_server)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
  # zlib for its gzip answers.
  find_package(ZLIB REQUIRED)
  add_library(tessary_fake_server STATIC ${CMAKE_CURRENT_LIST_DIR}/FakeServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FakePlexServer.cpp)
  target_include_directories(tessary_fake_server PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(tessary_fake_server PUBLIC TessaryCore PRIVATE PkgConfig::HTTPLIB ZLIB::ZLIB tessary_warnings)
  # GCC 12 sees a null stream buffer inside std::istreambuf_iterator (a file read whole).
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/FakeServer.cpp PROPERTIES
    COMPILE_OPTIONS "$<${TESSARY_GCC12}:-Wno-null-dereference>")
endif()
