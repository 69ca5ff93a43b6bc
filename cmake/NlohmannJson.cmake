# nlohmann-json, header-only, from Debian's nlohmann-json3-dev. The Windows
# build takes the same headers through a folder that holds them alone: the
# rest of /usr/include is Linux's and must not reach MinGW.
if(CMAKE_CROSSCOMPILING)
    find_path(TQ5520_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(own ${CMAKE_BINARY_DIR}/nlohmann-json)
    file(MAKE_DIRECTORY ${own})
    file(CREATE_LINK ${TQ5520_NLOHMANN_JSON_DIR}/nlohmann ${own}/nlohmann SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${own})
else()
    find_package(nlohmann_json 3.11 REQUIRED)
endif()
