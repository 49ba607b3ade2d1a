# Finds OpenVDB for the reader of .vdb files, when VOXLOOM_VDB asks for it, and sets
# VOXLOOM_VDB_BUILT to whether the build has it (the target OpenVDB::openvdb). Debian's
# FindOpenVDB stops the configuration when Boost's iostreams are missing, which
# libopenvdb-dev does not pull in, so both are looked for first and a machine that lacks
# either builds without OpenVDB.
set(VOXLOOM_VDB_BUILT OFF)
if(NOT VOXLOOM_VDB)
  return()
endif()
find_path(VOXLOOM_OPENVDB_MODULES FindOpenVDB.cmake
  PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
  PATH_SUFFIXES lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/OpenVDB lib/cmake/OpenVDB
  NO_DEFAULT_PATH)
find_package(Boost QUIET COMPONENTS iostreams)
if(VOXLOOM_OPENVDB_MODULES AND Boost_FOUND)
  list(APPEND CMAKE_MODULE_PATH ${VOXLOOM_OPENVDB_MODULES})
  find_package(OpenVDB QUIET)
endif()
if(TARGET OpenVDB::openvdb)
  set(VOXLOOM_VDB_BUILT ON)
  message(STATUS "OpenVDB ${OpenVDB_VERSION}: .vdb files are read")
else()
  message(STATUS "OpenVDB not found (libopenvdb-dev, libboost-iostreams-dev): .vdb files are not read")
endif()
