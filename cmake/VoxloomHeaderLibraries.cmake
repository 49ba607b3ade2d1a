# Debian's header-only libraries, which every build uses: CLI11, fast_float, nlohmann-json and
# stb. A cross build takes them from the build machine too, but through a folder that holds
# only them, since the rest of /usr/include belongs to the build machine's C library.
if(CMAKE_CROSSCOMPILING)
  set(headers ${PROJECT_BINARY_DIR}/header-libraries)
  file(MAKE_DIRECTORY ${headers})
  foreach(folder CLI fast_float nlohmann stb)
    file(CREATE_LINK /usr/include/${folder} ${headers}/${folder} SYMBOLIC)
  endforeach()
  foreach(target CLI11::CLI11 FastFloat::fast_float nlohmann_json::nlohmann_json)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${headers}
                                               INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${headers})
  endforeach()
  set(VOXLOOM_STB_INCLUDE_DIR ${headers})
else()
  find_package(CLI11 REQUIRED)
  find_package(FastFloat REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  find_path(VOXLOOM_STB_INCLUDE_DIR stb/stb_image_write.h REQUIRED)
endif()
